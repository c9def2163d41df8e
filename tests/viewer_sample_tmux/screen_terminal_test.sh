#!/bin/sh
# The sample book under GNU screen, itself in a private tmux server: screen holds a lone ESC
# back while the program has mouse tracking on, so the viewer asks for none there. Esc leaves
# a chapter at once, with no other key after it; Esc and then x are Esc and x, not Alt+X;
# Alt+X opens the quit question.
#   screen_terminal_test.sh BOOK
set -eu
book=$1
session_name=screen-test
. "$(dirname "$0")/tmux_session.sh"
command -v screen >/dev/null || fail "GNU screen is not installed (scripts/install-deps test)"
# screen detaches its session when its terminal goes, and would keep the viewer running: the
# session has a name of its own and is ended with the test, whatever way it ends.
screen_name="marqelot-screen-test-$$"
end_screen() {
  command screen -S "$screen_name" -X quit >/dev/null 2>&1 || true
  cleanup
}
trap end_screen EXIT
wait_for() { wait_for_text "$@"; }

t -f /dev/null new-session -d -x 80 -y 25 -s v sh
t set -sg escape-time 10
t send-keys -t v "clear; screen -q -S $screen_name sh -c 'LC_ALL=C.UTF-8 $book; c=\$?; clear; echo EXIT=\$c; sleep 30'" Enter
wait_for_settled "Bienvenue dans le livre d'exemple" 60
[ "$(t display-message -p -t v '#{mouse_any_flag}')" = 0 ] ||
  fail "mouse tracking is on under screen, which then holds Esc back"

# F4 opens the long chapter; Esc alone goes back at once.
t send-keys -t v F4
wait_for_settled "Ligne    1 du long chapitre." 10
t send-keys -t v Escape
wait_for "Bienvenue dans le livre d'exemple" 2
sleep 0.7

# Esc, then x a moment later: back from the chapter, and no quit question. (A key within
# screen's own wait for a key sequence after ESC, its maptimeout of 300 ms, comes with it.)
t send-keys -t v F4
wait_for_settled "Ligne    1 du long chapitre." 10
t send-keys -t v Escape
sleep 0.8
t send-keys -t v x
wait_for "Bienvenue dans le livre d'exemple" 2
sleep 0.5
screen | grep -qF "Voulez-vous quitter ?" && fail "Esc then x was read as Alt+X"

# Alt+X asks; O ends the viewer.
t send-keys -t v M-x
wait_for "Voulez-vous quitter ?" 5
t send-keys -t v O
wait_for "EXIT=0" 10
