#!/usr/bin/env bash
# Runs each test binary given, then prints one closing line: "N passed, N failed".
set -u
passed=0
failed=0
bad=()
for bin in "$@"; do
  out=$("$bin" --gtest_brief=1 2>&1)
  rc=$?
  ran=$(printf '%s\n' "$out" | sed -n 's/^\[==========\] \([0-9]*\) tests\? from.*ran.*/\1/p' | tail -n 1)
  p=$(printf '%s\n' "$out" | sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\..*/\1/p' | tail -n 1)
  sk=$(printf '%s\n' "$out" | sed -n 's/^\[  SKIPPED \] \([0-9]*\) tests\?,.*/\1/p' | tail -n 1)
  p=${p:-0}
  f=$(( ${ran:-0} - p - ${sk:-0} ))
  if [ $rc -ne 0 ]; then
    printf '%s\n' "$out" | grep -v '^\[       OK \]' | tail -n 60
    bad+=("$(basename "$bin")")
    [ $f -le 0 ] && f=1  # a crash or an exit before the summary counts as a failure
  fi
  passed=$((passed + p))
  failed=$((failed + f))
  echo "$(basename "$bin"): $p passed, $f failed"
done
[ ${#bad[@]} -gt 0 ] && echo "failing: ${bad[*]}"
echo "$passed passed, $failed failed"
[ $failed -eq 0 ] && [ ${#bad[@]} -eq 0 ]
