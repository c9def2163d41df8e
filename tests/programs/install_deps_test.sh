#!/bin/sh
# scripts/install-deps as a user who is not root and has no sudo, on a PATH that lacks tmux:
# it installs nothing and tells what to run as root; a build that does not need tmux asks for
# nothing.
#   install_deps_test.sh SOURCE_DIR
set -u
script=$1/scripts/install-deps
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
. "$(dirname "$0")/checks.sh"

# Everything a test build needs except tmux, and no sudo.
mkdir "$work/bin"
for command in cmake ninja g++ clang-format man col readelf screen id find apt-get; do
  found=$(command -v "$command") || {
    echo "skipped: $command is not installed"
    exit 0
  }
  ln -s "$found" "$work/bin/$command"
done
cp "$script" "$work/install-deps"
chmod 755 "$work/install-deps"
# as_user COMMAND...: runs it as a user who is not root (nobody, when this runs as root).
as_user() {
  if [ "$(id -u)" = 0 ]; then
    setpriv --reuid=65534 --regid=65534 --clear-groups "$@"
  else
    "$@"
  fi
}

as_user env PATH="$work/bin" /bin/sh "$work/install-deps" test >"$work/out" 2>"$work/err"
code=$?
[ "$code" = 1 ] || fail "without tmux, not root: exit $code"
grep -qxF "  apt-get update && apt-get install -y tmux" "$work/err" ||
  fail "without tmux, not root: no apt-get line for tmux alone: $(cat "$work/err")"
[ -s "$work/out" ] && fail "without tmux, not root: wrote to standard output"

# tmux is a test build's need only.
as_user env PATH="$work/bin" /bin/sh "$work/install-deps" run >"$work/out" 2>"$work/err"
code=$?
[ "$code" = 0 ] && [ ! -s "$work/err" ] || fail "run build without tmux: exit $code, $(cat "$work/err")"

/bin/sh "$script" tests >/dev/null 2>"$work/err"
code=$?
[ "$code" = 2 ] || fail "an unknown build: exit $code"
grep -qF "usage: scripts/install-deps" "$work/err" || fail "an unknown build: no usage"

[ "$failures" = 0 ] || exit 1
echo "passed"
