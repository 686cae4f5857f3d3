#!/usr/bin/env bash
# Runs each test binary given, then prints one closing line: "N passed, N failed".
set -u
passed=0
failed=0
bad=()
for bin in "$@"; do
  out=$("$bin" --gtest_brief=1 2>&1)
  rc=$?
  p=$(printf '%s\n' "$out" | sed -n 's/^\[  PASSED  \] \([0-9]*\) test.*/\1/p' | tail -n 1)
  f=$(printf '%s\n' "$out" | sed -n 's/^\[  FAILED  \] \([0-9]*\) test.*/\1/p' | tail -n 1)
  passed=$((passed + ${p:-0}))
  failed=$((failed + ${f:-0}))
  if [ $rc -ne 0 ]; then
    printf '%s\n' "$out"
    bad+=("$(basename "$bin")")
    [ -z "$f" ] && failed=$((failed + 1))
  fi
  echo "$(basename "$bin"): ${p:-0} passed, ${f:-0} failed"
done
[ ${#bad[@]} -gt 0 ] && echo "failing: ${bad[*]}"
echo "$passed passed, $failed failed"
[ $failed -eq 0 ] && [ ${#bad[@]} -eq 0 ]
