#!/bin/sh
# Makes the tests' stand-in homes fresh and empty for this run: ROOT/NAME for each NAME.
#   test_home_setup.sh ROOT NAME...
set -eu
root=$1
shift
if [ -e "$root" ]; then
  chmod -R u+rwx "$root"
  rm -rf "$root"
fi
mkdir -p "$root"
for name in "$@"; do
  mkdir "$root/$name"
done
echo "passed"
