#!/bin/sh
# Every ctest name is readable: no parameter printed as bytes, no table row known only by its
# number, no line a terminal has to wrap several times.
#   readable_names_test.sh CTEST BUILD_DIR
set -eu
ctest=$1
build=$2
names=$("$ctest" --test-dir "$build" -N | sed -n 's/^ *Test *#[0-9]*: //p')
[ -n "$names" ] || {
  echo "FAIL: ctest lists no test"
  exit 1
}
bad=$(printf '%s\n' "$names" | grep -E 'byte object|GetParam|/[0-9]+$|^.{121,}' || true)
if [ -n "$bad" ]; then
  echo "FAIL: unreadable test names (give the table a name generator):"
  printf '%s\n' "$bad"
  exit 1
fi
echo "passed"
