# Sourced by the program tests: a failed check is said and counted, so that one run reports
# every check that fails; the test ends by exiting non-zero when `failures` is not 0.
failures=0
fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}
