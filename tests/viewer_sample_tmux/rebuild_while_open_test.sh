#!/bin/sh
# The README's run command run again while the book it built is open: the second run builds
# the book anew and opens it, and the reader of the first copy goes on reading undisturbed.
#   rebuild_while_open_test.sh SOURCE_DIR BUILD_DIR
set -eu
root=$1
build=$2
work=$(mktemp -d)
# The viewers keep their reading places here, never in the home of whoever runs the tests.
export XDG_STATE_HOME="$work/state"
sock="marqelot-rebuild-test-$$"
t() { tmux -L "$sock" "$@"; }
cleanup() { t kill-server 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
trap 'exit 1' HUP INT TERM

fail() {
  echo "FAIL: $1"
  for s in first second; do
    echo "--- screen of the $s session:"
    t capture-pane -p -t "$s" || true
  done
  for log in "$work"/*.log; do
    [ -f "$log" ] && { echo "--- $log:"; cat "$log"; }
  done
  exit 1
}
# Waits until session $1 shows the text $2 (fixed string), for at most $3 seconds; a command
# that ends first (its "EXIT=n" line shows) ends the wait at once.
wait_for() {
  i=0
  while ! t capture-pane -p -t "$1" | grep -qF -- "$2"; do
    [ "$2" != "EXIT=" ] && t capture-pane -p -t "$1" | grep -q "^EXIT=[0-9]" &&
      fail "the $1 session's command ended before \"$2\" showed"
    i=$((i + 1))
    [ "$i" -gt $(($3 * 10)) ] && fail "no \"$2\" on the $1 session's screen"
    sleep 0.1
  done
}
# A chapter is drawn before the viewer's short pause after it, and keys typed during that
# pause are emptied from the keyboard buffer: let it settle.
settle() { sleep 0.7; }
run_sample() {
  t send-keys -t "$1" "clear; BUILD_DIR=$build $root/scripts/run-sample > $work/$1.log 2>&1; echo EXIT=\$?" Enter
}
quit() {
  t send-keys -t "$1" M-x
  wait_for "$1" "Voulez-vous quitter ?" 10
  t send-keys -t "$1" O
  wait_for "$1" "EXIT=" 10
  t capture-pane -p -t "$1" | grep -q "^EXIT=0$" || fail "the $1 viewer's exit code"
}

t -f /dev/null new-session -d -x 80 -y 25 -s first sh
t new-session -d -x 80 -y 25 -s second sh
t set -sg escape-time 10

run_sample first
wait_for first "Bienvenue dans le livre d'exemple" 1100
settle
open_file=$(stat -c %i "$build/livre")

# The book is open (its file is the running program): build it again and open the new one.
run_sample second
wait_for second "Bienvenue dans le livre d'exemple" 300
settle
[ "$(stat -c %i "$build/livre")" != "$open_file" ] || fail "the book was not built anew"
leftovers=$(find "$build" -maxdepth 1 -name 'livre?*')
[ -z "$leftovers" ] || fail "files left beside the book: $leftovers"
"$build/tools/book/marqelot-book" verify "$build/livre" >"$work/verify.log" 2>&1 ||
  fail "the new book does not verify"
quit second

# The first copy still reads its book: F4 opens the long chapter, PgDn its next page.
t send-keys -t first F4
wait_for first "Ligne   10 du long chapitre." 10
settle
t send-keys -t first PgDn
wait_for first "Ligne   19 du long chapitre." 10
settle
quit first
echo "1 passed, 0 failed"
