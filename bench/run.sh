#!/bin/sh
# Runs every benchmark part and prints their rows as one table. Usage: bench/run.sh BUILD_DIR
set -u
build=${1:-build-bench}
tool=$build/bench/bench_tool
out=$build/bench/rows.tsv
log=$build/bench/run.log
: >"$out"
: >"$log"
start=$(date +%s)

# part NAME FIGURES...: runs one part; when it leaves no rows, its figures get a failure row.
part() {
  name=$1
  shift
  before=$(wc -l <"$out")
  "$tool" "$name" "$build/mkdemo" "$build/tolvanik" >>"$out" 2>>"$log"
  rc=$?
  after=$(wc -l <"$out")
  if [ "$after" -eq "$before" ]; then
    for f in "$@"; do
      printf 'ROW\t%s\tall cases\tn/a (the %s part failed, exit %s: see %s)\t-\t-\t-\tn/a\n' \
        "$f" "$name" "$rc" "$log" >>"$out"
    done
  elif [ "$rc" -ne 0 ]; then
    echo "bench: the $name part exited with $rc (see $log)" >&2
  fi
}

part frames "1 bytes/frame" "2 render time"
part pty "3 key-to-screen" "4 idle CPU" "5 start-up"
part db "6 database"

# Rows sorted by figure (stable), columns padded to their widest cell.
grep '^ROW' "$out" | cut -f2- | sort -s -t '	' -k1,1n | awk -F '\t' -v secs=$(( $(date +%s) - start )) '
BEGIN { split("Figure|Case|Value|Reference|Ratio|Goal|Result", head, "|") }
{ n++; for (i = 1; i <= 7; i++) { cell[n, i] = $i; if (length($i) > w[i]) w[i] = length($i) } }
END {
  for (i = 1; i <= 7; i++) if (length(head[i]) > w[i]) w[i] = length(head[i])
  line = ""; rule = ""
  for (i = 1; i <= 7; i++) {
    line = line sprintf("%-" w[i] "s", head[i]) (i < 7 ? " | " : "")
    r = sprintf("%" w[i] "s", ""); gsub(/ /, "-", r); rule = rule r (i < 7 ? "-+-" : "")
  }
  print line; print rule
  for (k = 1; k <= n; k++) {
    line = ""
    for (i = 1; i <= 7; i++) line = line sprintf("%-" w[i] "s", cell[k, i]) (i < 7 ? " | " : "")
    print line
  }
  printf "Ratio: value / reference, both measured in this run (%d s). Figure 1: vs ncurses / vs the physical limit.\n", secs
}'
