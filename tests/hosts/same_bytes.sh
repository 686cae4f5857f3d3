#!/usr/bin/env bash
# The database file is little-endian on every host: the same commands run by the program built
# for this machine and by one built for another host (under its emulator) write the same bytes
# and print the same text. Both demo writers must write the same database, then each program in
# turn runs the commands on a fresh copy of it, in the same directory, and every output and the
# database after each write are compared.
#
# same_bytes.sh NATIVE_PROGRAM NATIVE_MKDEMO OTHER_PROGRAM OTHER_MKDEMO; exits 77 (skipped) when
# the native programs are not built.
set -uo pipefail
native=$(realpath -m "$1") native_mkdemo=$(realpath -m "$2")
other=$(realpath -m "$3") other_mkdemo=$(realpath -m "$4")
if [ ! -x "$native" ] || [ ! -x "$native_mkdemo" ]; then
  echo "same_bytes: no native build at $native (make tolvanik mkdemo)"
  exit 77
fi
work=$(mktemp -d /tmp/tolvanik-same-bytes.XXXXXX)
trap 'rm -rf "$work"' EXIT

"$native_mkdemo" "$work/native-demo" >/dev/null || exit 1
"$other_mkdemo" "$work/other-demo" >/dev/null || exit 1
if ! cmp "$work/native-demo/igm/HALVORNE.DAT" "$work/other-demo/igm/HALVORNE.DAT"; then
  echo "same_bytes: the demo writers wrote different databases"
  exit 1
fi

# run NAME PROGRAM: the commands, each output in $work/out-NAME/<step>; false when a command
# ended with another exit code than the one it should have.
run() {
  local name=$1 program=$2 out=$work/out-$1 n=0 ok=0
  rm -rf "$work/db" && mkdir -p "$out" "$work/db" && cp "$work/native-demo/igm/HALVORNE.DAT" "$work/db/"
  # step EXIT ARGS...: one command, which must exit with EXIT.
  step() {
    local want=$1 got
    shift
    n=$((n + 1))
    (cd "$work/db" && "$program" "$@" --db HALVORNE.DAT >"$out/$n.out" 2>&1)
    got=$?
    echo "exit $got" >>"$out/$n.out"
    cp "$work/db/HALVORNE.DAT" "$out/$n.dat"
    if [ "$got" != "$want" ]; then
      echo "same_bytes: $name: '$*' exited $got, not $want:"
      head -n 5 "$out/$n.out"
      ok=1
    fi
  }
  step 0 list
  step 0 list --raw
  step 0 show 1
  step 0 show 12
  step 0 check --json  # the demo's odd values are notes
  step 0 export
  step 0 export --format csv -o players.csv
  cp "$work/db/players.csv" "$out/"
  step 0 export -o original.json
  cp "$work/db/original.json" "$out/"
  # Values at the edges of every stored width and sign, and names beyond ASCII.
  step 0 set 2 --debug --force RealName=Zoë LordName=Åsa GoldCoins=2000000000 WisdomPoints=305419896 \
    DefensePoints=-32768 StrengthPoints=32767 DrunkMeter=-110 SkillPoints=240 VisitsToday=200
  step 0 set 3 --debug --force MaxHitPoints=-32768 Deleted=1 LordPlayerNumber=255
  step 0 show 2
  step 0 export --format csv
  # An edited export merged back: a count and a name beyond ASCII in record 1.
  sed -e '0,/"Gems": 17,/s//"Gems": 300,/' -e 's/"Sarah Lindqvist"/"Sára Lindqvist"/' \
    "$work/db/original.json" >"$work/db/edited.json"
  step 0 import edited.json --dry-run
  step 0 import edited.json
  step 0 show 1
  step 1 check --strict
  return $ok
}
run native "$native" || exit 1
run other "$other" || exit 1
if ! diff -r "$work/out-native" "$work/out-other" >"$work/diff"; then
  echo "same_bytes: the two hosts differ:"
  head -n 40 "$work/diff"
  exit 1
fi
echo "same_bytes: $(ls "$work/out-native" | wc -l) outputs and databases alike"
