#!/bin/sh
# The check that ends every test run: no test wrote into its stand-in home (ROOT/NAME, which
# stands in for the home of whoever runs the tests), and every test has one.
#   test_home_check.sh ROOT CTEST BUILD_DIR
set -eu
root=$1
ctest=$2
build=$3
[ -d "$root" ] || {
  echo "FAIL: no stand-in home at $root (tests.home_setup makes it)"
  exit 1
}
status=0

# What the tests left there: each file, link or empty folder, under the test (or the test
# executable) whose home it is.
found=$(cd "$root" && find . -mindepth 2 \( ! -type d -o -type d -empty \) -print | sed 's|^\./||' | sort)
if [ -n "$found" ]; then
  echo "FAIL: tests wrote into their home, which would have been yours (NAME/PATH, NAME the test):"
  printf '%s\n' "$found" | sed 's/^/  /'
  status=1
fi

# The tests that run without a stand-in home: HOME inside ROOT, the XDG base folders unset.
listing=$("$ctest" --test-dir "$build" -N -V)
missing=$(printf '%s\n' "$listing" | awk -v home="HOME=$root/" '
  {
    at = index($0, ":  " home)
    if (at > 0 && at == index($0, ":")) has_home = 1
  }
  /^[0-9]+:  XDG_STATE_HOME=unset:$/ { has_unset = 1 }
  /^ *Test +#[0-9]+: / {
    name = $0
    sub(/^ *Test +#[0-9]+: /, "", name)
    if (name != "tests.home_setup" && name != "tests.home_untouched" && !(has_home && has_unset))
      print name
    has_home = 0
    has_unset = 0
  }')
if [ -n "$missing" ]; then
  echo "FAIL: tests without a stand-in home (register them with marqelot_add_test or"
  echo "marqelot_discover_tests, tests/CMakeLists.txt):"
  printf '%s\n' "$missing" | sed 's/^/  /'
  status=1
fi
printf '%s\n' "$listing" | grep -q "^ *Test *#[0-9]*: tests.home_untouched$" || {
  echo "FAIL: ctest -N lists no test"
  status=1
}

[ "$status" = 0 ] && echo "passed"
exit "$status"
