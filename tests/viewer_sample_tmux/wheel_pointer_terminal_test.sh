#!/bin/sh
# The sample book on a private tmux server, as a reader's terminal drives it: a terminal that
# cannot place the cursor is refused and left alone; the wheel scrolls the long chapter three
# lines a notch; the driver's pointer follows motion reports with no button held.
#   wheel_pointer_terminal_test.sh BOOK
set -eu
book=$1
session_name=wheel-test
. "$(dirname "$0")/tmux_session.sh"
# Row N (1-based) with its colours as tmux holds them.
row_with_colours() { t capture-pane -p -e -t v | sed -n "$1p"; }
wait_for() { wait_for_text "$@"; }
# Waits until a command's "EXIT=n" line shows (the command line itself shows "EXIT=$?").
wait_for_exit() {
  i=0
  while ! screen | grep -q "^EXIT=[0-9]"; do
    i=$((i + 1))
    [ "$i" -gt $(($1 * 10)) ] && fail "no exit code on the screen"
    sleep 0.1
  done
}
# Sends SGR mouse reports, each given as "code;column;row" (1-based) with its final byte.
mouse() { t send-keys -t v -l "$(printf '\033[<%s' "$1")"; }

t -f /dev/null new-session -d -x 80 -y 25 -s v sh
t set -sg escape-time 10
t send-keys -t v "stty -g > $work/before; clear; echo AVANT" Enter
wait_for_line AVANT 10

# TERM=dumb: one line on standard error, exit code 1, and the terminal as it was.
t send-keys -t v "TERM=dumb LC_ALL=C.UTF-8 $book 2>$work/err; echo EXIT=\$?; stty -g > $work/after" Enter
wait_for_exit 20
screen | grep -q "^EXIT=1$" || fail "the exit code on a dumb terminal"
[ "$(cat "$work/err")" = "Terminal indisponible : le terminal « dumb » ne sait pas placer le curseur" ] ||
  fail "the message on a dumb terminal: \"$(cat "$work/err")\""
screen | grep -qF AVANT || fail "the screen was cleared on a dumb terminal"
[ "$(t display-message -p -t v '#{alternate_on}#{mouse_any_flag}#{mouse_button_flag}')" = 000 ] ||
  fail "a dumb terminal was given modes"
i=0
while [ ! -s "$work/after" ] && [ "$i" -lt 50 ]; do i=$((i + 1)); sleep 0.1; done
cmp -s "$work/before" "$work/after" || fail "terminal modes differ after the refusal"

t send-keys -t v "clear; LC_ALL=C.UTF-8 $book; echo EXIT=\$?" Enter
wait_for "Bienvenue dans le livre d'exemple" 60
# Every motion reported (1003: tmux's "all" flag), in SGR form. tmux passes the reports sent
# below whatever the mode; this is what makes a real mouse send them.
[ "$(t display-message -p -t v '#{mouse_all_flag}#{mouse_sgr_flag}')" = 11 ] ||
  fail "the viewer does not ask for every mouse motion in SGR form"
# A chapter is drawn before the viewer's short pause after it, and keys typed during that pause
# are emptied from the keyboard buffer: let it settle.
sleep 0.7

# F4 opens the long chapter at its first line; each wheel notch down scrolls three lines, each
# notch up three back.
t send-keys -t v F4
wait_for "Ligne    1 du long chapitre." 10
sleep 0.7
screen | sed -n 7p | grep -qF "Ligne    1 du long chapitre." || fail "the long chapter's first page"
mouse "65;40;12M"
i=0
until screen | sed -n 4p | grep -qF "Ligne    1 du long chapitre."; do
  i=$((i + 1))
  [ "$i" -gt 50 ] && fail "one notch down did not scroll three lines"
  sleep 0.1
done
mouse "65;40;12M"
mouse "65;40;12M"
i=0
until screen | sed -n 4p | grep -qF "Ligne    7 du long chapitre."; do
  i=$((i + 1))
  [ "$i" -gt 50 ] && fail "two more notches down did not scroll six lines"
  sleep 0.1
done
mouse "64;40;12M"
i=0
until screen | sed -n 4p | grep -qF "Ligne    4 du long chapitre."; do
  i=$((i + 1))
  [ "$i" -gt 50 ] && fail "a notch up did not scroll three lines back"
  sleep 0.1
done

# Motion with no button held (code 35) moves the pointer: its cell changes colour, and the
# cell it left gets its own back. A burst of motion leaves it at the burst's last cell.
plain12=$(row_with_colours 12)
plain20=$(row_with_colours 20)
mouse "35;30;12M"
i=0
while [ "$(row_with_colours 12)" = "$plain12" ]; do
  i=$((i + 1))
  [ "$i" -gt 50 ] && fail "the pointer did not come to row 12"
  sleep 0.1
done
at12=$(row_with_colours 12)
for column in 31 32 33 34 35 36; do mouse "35;$column;20M"; done
mouse "35;30;20M"
i=0
while [ "$(row_with_colours 12)" != "$plain12" ] || [ "$(row_with_colours 20)" = "$plain20" ]; do
  i=$((i + 1))
  [ "$i" -gt 50 ] && fail "the pointer did not follow to row 20"
  sleep 0.1
done
# Back to row 12 column 30: the same cell marked as before.
mouse "35;30;12M"
i=0
while [ "$(row_with_colours 12)" != "$at12" ] || [ "$(row_with_colours 20)" != "$plain20" ]; do
  i=$((i + 1))
  [ "$i" -gt 50 ] && fail "the pointer did not come back to row 12, column 30"
  sleep 0.1
done
# The page did not move for any of it.
screen | sed -n 4p | grep -qF "Ligne    4 du long chapitre." || fail "motion scrolled the page"

# Alt+X asks; O ends the viewer.
t send-keys -t v M-x
wait_for "Voulez-vous quitter ?" 10
t send-keys -t v O
wait_for_exit 10
screen | grep -q "^EXIT=0$" || fail "exit code"
[ "$(t display-message -p -t v '#{alternate_on}#{mouse_any_flag}')" = 00 ] ||
  fail "the viewer left the terminal in its modes"
echo "1 passed, 0 failed"
