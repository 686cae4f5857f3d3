#!/usr/bin/env bash
# Runs the real program under valgrind's memcheck through one pseudo-terminal scenario (record
# screen, a prompt cancelled, quit); fails when memcheck reports an error or a definite leak.
# Usage: tests/reliability/valgrind.sh [build dir, default build]
set -eu
cd "$(dirname "$0")/../.."
build=${1:-build}
make -s "$build/tolvanik" "$build/tests/reliability"
command -v valgrind >/dev/null || { echo "valgrind is not installed"; exit 2; }
start=$(date +%s.%N)
rc=0
TOLVANIK_BIN="$(pwd)/$build/tolvanik" TOLVANIK_VALGRIND=1 \
  "$build/tests/reliability" --gtest_filter='Session.RecordScreenPromptQuit' --gtest_brief=1 || rc=$?
end=$(date +%s.%N)
printf 'valgrind scenario: %.1f s\n' "$(echo "$end - $start" | bc)"
exit $rc
