#!/usr/bin/env bash
# nearsight-sim --check on a level directory: the exit status it must give, and one line on
# stderr for each pattern, in that order, and no other line.
#   check_levels.sh STATUS RUNNER DIR [PATTERN...]
set -u
expected_status=$1
runner=$2
dir=$3
shift 3
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
"$runner" --check "$dir" --budget 10000000 >"$out" 2>"$err"
status=$?
fail() {
  echo "$*" >&2
  echo "stdout: $(cat "$out")" >&2
  echo "stderr: $(cat "$err")" >&2
  exit 1
}
[ "$status" -eq "$expected_status" ] || fail "expected exit status $expected_status, got $status"
[ "$(wc -l <"$err")" -eq $# ] || fail "expected $# lines on stderr"
line=0
for pattern in "$@"; do
  line=$((line + 1))
  sed -n "${line}p" "$err" | grep -Eq -- "$pattern" || fail "line $line does not match /$pattern/"
done
grep -Eq "rooms loaded" "$out" || fail "no summary on stdout"
cat "$out"
