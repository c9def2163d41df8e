#!/bin/sh
# Compiles one file per header, each holding only that header's include, with a library's own
# include path, and checks what the library sees.
#   include_trial.sh CXX FLAGS_FILE sees|blind HEADER...
# sees: every header compiles. blind: every include fails because the header is not there (any
# other error fails the trial: it would prove nothing about the include path).
set -eu
cxx=$1
flags=$2
expect=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
for header in "$@"; do
  printf '#include "%s"\n' "$header" > "$work/trial.cpp"
  if "$cxx" -std=c++20 -fsyntax-only "@$flags" "$work/trial.cpp" > "$work/out" 2>&1; then
    if [ "$expect" = blind ]; then
      echo "FAIL: $header compiles, but is not to be seen here"
      failed=1
    fi
  elif [ "$expect" = sees ]; then
    echo "FAIL: $header does not compile:"
    cat "$work/out"
    failed=1
  elif ! grep -q -e "$header: No such file" -e "'$header' file not found" "$work/out"; then
    echo "FAIL: $header fails for another reason than its absence:"
    cat "$work/out"
    failed=1
  fi
done
[ "$failed" = 0 ] && echo "passed"
exit "$failed"
