#!/bin/sh
# A character that code page 437 lacks or holds only among its control codes, typed in the find
# box of the sample book on a UTF-8 terminal (a private tmux server): a message under the box
# says so, the text typed stays, the next keys edit it, and the arrow that as a code is Esc
# leaves the box open.
#   untypable_character_test.sh BOOK
set -eu
book=$1
session_name=untypable-test
. "$(dirname "$0")/tmux_session.sh"
wait_for() { wait_for_text "$@"; }
message="Caractère absent de la page de code 437 : il n'est pas saisi."

t -f /dev/null new-session -d -x 80 -y 25 -s v sh
t set -sg escape-time 10
t send-keys -t v "clear; LC_ALL=C.UTF-8 MARQELOT_STATE=off $book; echo EXIT=\$?" Enter
wait_for "Bienvenue dans le livre d'exemple" 60
sleep 0.7
t send-keys -t v C-f
wait_for "Rechercher ?" 10
t send-keys -t v -l "ro"
sleep 0.3
t send-keys -t v -l "↓"
wait_for "$message" 10
screen | grep -qF " ro " || fail "the text typed before the arrow"
t send-keys -t v -l "←"
sleep 0.3
screen | grep -qF "Rechercher ?" || fail "the left arrow closed the box"
t send-keys -t v -l "se"
wait_for " rose " 10
screen | grep -qF "$message" && fail "the message stayed after the next key"
t send-keys -t v Escape
sleep 0.5
t send-keys -t v M-x
wait_for "Voulez-vous quitter ?" 10
t send-keys -t v O
wait_for_line "EXIT=0" 10
