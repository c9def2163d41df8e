#!/bin/sh
# The reading place survives a killed viewer: the sample book on a private tmux server, the
# long chapter opened and moved a page down, the process killed with SIGKILL as soon as the
# move shows; the state file is there, and F12 in the next run comes back to that page.
#   state_after_kill_test.sh BOOK
set -eu
book=$1
session_name=kill-test
. "$(dirname "$0")/tmux_session.sh"
wait_for() { wait_for_text "$@"; }
# Starts the book from the pane's shell, its process id in $work/pid. A killed viewer cannot
# give the terminal back: the shell makes it sane again before it reads its next line.
start() {
  t send-keys -t v "clear; XDG_STATE_HOME=$work/state LC_ALL=C.UTF-8 sh -c 'echo \$\$ > $work/pid; exec $book'; stty sane; printf '\033[?1049l\033[?1003l\033[?1006l\033[?25h'; clear; echo FINI" Enter
  wait_for "Bienvenue dans le livre d'exemple" 60
  # Keys typed during the short pause after a chapter is drawn are emptied: let it settle.
  sleep 0.7
}

t -f /dev/null new-session -d -x 80 -y 25 -s v sh
t set -sg escape-time 10

start
t send-keys -t v F4
wait_for "Ligne    1 du long chapitre." 10
sleep 0.7
t send-keys -t v PgDn
# The page has moved once the first line is gone; the place is saved before the page waits
# for its next key, and the screen is sent only when it waits.
i=0
while screen | grep -qF "Ligne    1 du long chapitre."; do
  i=$((i + 1))
  [ "$i" -gt 100 ] && fail "PgDn did not move the page"
  sleep 0.05
done
# The page as the frame that tmux may still be taking in leaves it, then the kill, before any
# other key.
moved=$(screen | sed -n 3,22p)
while sleep 0.1; [ "$(screen | sed -n 3,22p)" != "$moved" ]; do moved=$(screen | sed -n 3,22p); done
kill -KILL "$(cat "$work/pid")"

ls "$work"/state/marqelot/*.state >/dev/null 2>&1 || fail "no state file after the kill"
wait_for_line FINI 10

start
t send-keys -t v F12
i=0
until [ "$(screen | sed -n 3,22p)" = "$moved" ]; do
  i=$((i + 1))
  [ "$i" -gt 100 ] && { echo "$moved" | head -3; fail "F12 did not come back to the page left by the killed run"; }
  sleep 0.05
done
t send-keys -t v M-x
wait_for "Voulez-vous quitter" 10
t send-keys -t v o
echo "PASS: the move before SIGKILL is kept"
