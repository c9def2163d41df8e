#!/bin/sh
# The sample book's scripted chapter on the real binary in a private tmux server: its box,
# pause and scroll, the note it loads, the "*echo" line's output left on the screen, the
# timing demonstration it starts, the way back to the contents, and the terminal afterwards.
#   script_chapter_test.sh BOOK
set -eu
book=$1
session_name=script-test
. "$(dirname "$0")/tmux_session.sh"
# The script's own lines are never shown as a page.
screen_check() { screen | grep -qF "ECRIT " && fail "the script's lines are on the screen" || true; }
wait_for() { wait_for_settled "$@"; }

# The demonstration is found by its file along PATH.
: > "$work/TIMER.EXE"
t -f /dev/null new-session -d -x 80 -y 25 -s v sh
t set -sg escape-time 10
t send-keys -t v "cd $work; stty -g > $work/before; clear; echo AVANT" Enter
wait_for_line AVANT 10
t send-keys -t v "PATH=$work:\$PATH LC_ALL=C.UTF-8 $book; echo EXIT=\$?; stty -g > $work/after" Enter
wait_for "Bienvenue dans le livre d'exemple" 60
t send-keys -t v Enter
wait_for "Chapitres d'une lettre" 30
t capture-pane -p -t v | grep -qF "Un chapitre scripté" || fail "no link to the scripted chapter"
t send-keys -t v S
wait_for "Un chapitre scripté : chaque ligne est une commande." 30
# The pause holds the script.
sleep 1
t capture-pane -p -t v | grep -qF "Ceci est une note." && fail "the script did not pause"
t send-keys -t v Enter
# The scroll, then the note drawn while it is loaded.
wait_for "Ceci est une note." 30
# The host's shell prints under the cursor; the script goes on after it.
wait_for "Bonjour, ici le shell du systeme hote." 30
wait_for "la démonstration du minuteur" 30
t capture-pane -p -t v > "$work/echo"
head -1 "$work/echo" | grep -qF "Bonjour, ici le shell du systeme hote." ||
  fail "the echo's output is not on the first row"
t send-keys -t v Enter
# The demonstration runs on the same screen; its pauses take a key each. A key sent as it
# ends may wait in the keyboard buffer and answer the script's last pause at once: the
# contents page is then back, which only the script's end leads to.
i=0
while ! t capture-pane -p -t v | grep -qF -e "Fin du script" -e "Chapitres d'une lettre"; do
  i=$((i + 1))
  [ "$i" -gt 60 ] && fail "the demonstration did not hand back to the script"
  t capture-pane -p -t v | grep -qF "Erreur" && fail "an error report"
  t send-keys -t v Enter
  sleep 1
done
# The script's last pause takes a key; one of the demonstration's keys may already have
# reached it when the demonstration ended just after it was sent.
sleep 0.7
t capture-pane -p -t v | grep -qF "Chapitres d'une lettre" || t send-keys -t v Enter
wait_for "Chapitres d'une lettre" 30
t send-keys -t v M-x
wait_for "Voulez-vous quitter ?" 30
t send-keys -t v O
i=0
while ! t capture-pane -p -t v | grep -q "^EXIT="; do
  i=$((i + 1))
  [ "$i" -gt 100 ] && fail "the viewer did not end"
  sleep 0.1
done
t capture-pane -p -t v | grep -q "^EXIT=0" || fail "exit code"
t capture-pane -p -t v | grep -qF "AVANT" || fail "the screen before the viewer is not back"
t capture-pane -p -t v | grep -qF "Bonjour, ici" && fail "the viewer's screen stayed"
i=0
while [ ! -s "$work/after" ] && [ "$i" -lt 50 ]; do i=$((i + 1)); sleep 0.1; done
cmp -s "$work/before" "$work/after" || fail "terminal modes differ after the viewer"
echo "1 passed, 0 failed"
