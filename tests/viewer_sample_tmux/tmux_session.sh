# What the sample book's tmux tests share, sourced after `set -eu`: a private tmux server
# named after the test, a work directory, both removed at the end, and the screen checks.
# The viewers the server runs keep their reading places in the work directory, never in the
# home of whoever runs the tests.
#   session_name=NAME; . "$(dirname "$0")/tmux_session.sh"   (NAME unique per test)
work=$(mktemp -d)
export XDG_STATE_HOME="$work/state"
sock="marqelot-$session_name-$$"
t() { tmux -L "$sock" "$@"; }
cleanup() { t kill-server 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

# The one-window session "v" the tests drive, as a reader's 80 x 25 terminal.
screen() { t capture-pane -p -t v; }

fail() {
  echo "FAIL: $1"
  echo "--- screen:"
  screen || true
  exit 1
}

# Waits until the screen shows the text (fixed string), for at most $2 seconds. A test may
# define screen_check to look at each screen while it waits (and fail on it).
wait_for_text() {
  i=0
  while ! screen | grep -qF -- "$1"; do
    if command -v screen_check >/dev/null 2>&1; then screen_check; fi
    i=$((i + 1))
    [ "$i" -gt $(($2 * 10)) ] && fail "no \"$1\" on the screen"
    sleep 0.1
  done
}

# Waits until one row of the screen is exactly the text, for at most $2 seconds: the output of
# `echo TEXT`, never the typed command line that holds it (the shell may still be before the
# `clear` that erases that line).
wait_for_line() {
  i=0
  while ! screen | grep -qxF -- "$1"; do
    i=$((i + 1))
    [ "$i" -gt $(($2 * 10)) ] && fail "no line \"$1\" on the screen"
    sleep 0.1
  done
}

# As wait_for_text, then lets the viewer settle: a chapter is drawn before the viewer's short
# pause after it, and keys typed during that pause are emptied from the keyboard buffer as
# the viewer always does.
wait_for_settled() {
  wait_for_text "$@"
  sleep 0.7
}
