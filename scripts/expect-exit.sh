#!/usr/bin/env bash
# expect-exit.sh STATUS COMMAND...: runs the command and succeeds only when it exits with STATUS.
expected=$1; shift
"$@"
status=$?
if [ "$status" -ne "$expected" ]; then
  echo "expect-exit: exit status $status, expected $expected" >&2
  exit 1
fi
