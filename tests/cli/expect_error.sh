#!/usr/bin/env bash
# Runs a command that must fail cleanly: exit status 2 and a message on stderr that matches a
# pattern. Usage: expect_error.sh PATTERN COMMAND [ARG...]
set -u
pattern=$1
shift
stderr_file=$(mktemp)
trap 'rm -f "$stderr_file"' EXIT
"$@" >/dev/null 2>"$stderr_file"
status=$?
message=$(cat "$stderr_file")
if [ "$status" -ne 2 ]; then
  echo "expected exit status 2, got $status; stderr: $message" >&2
  exit 1
fi
if ! grep -Eq -- "$pattern" "$stderr_file"; then
  echo "stderr does not match /$pattern/: $message" >&2
  exit 1
fi
echo "ok: $message"
