#!/bin/sh
# Opens the sample book with the README's run command in a private tmux server, reads the
# screen after each key or click, and checks the exit code and the terminal afterwards.
#   sample_book_test.sh SOURCE_DIR BUILD_DIR
set -eu
root=$1
build=$2
session_name=viewer-test
. "$(dirname "$0")/tmux_session.sh"
wait_for() { wait_for_settled "$@"; }

t -f /dev/null new-session -d -x 80 -y 25 -s v sh
t set -sg escape-time 10
t send-keys -t v "stty -g > $work/before; clear; echo AVANT" Enter
wait_for_line AVANT 10
t send-keys -t v "BUILD_DIR=$build $root/scripts/run-sample > $work/build.log 2>&1; echo EXIT=\$?; stty -g > $work/after" Enter
wait_for "Bienvenue dans le livre d'exemple" 1100

# Tab moves the selection from Sommaire to the help link; Enter follows it.
t send-keys -t v Tab
sleep 0.3
t send-keys -t v Enter
wait_for "Les touches de la page" 10
# Esc goes back.
t send-keys -t v Escape
wait_for "Bienvenue dans le livre d'exemple" 10
# F4 opens the long chapter; PgDn shows its next page.
t send-keys -t v F4
wait_for "Ligne   10 du long chapitre." 10
t send-keys -t v PgDn
wait_for "Ligne   19 du long chapitre." 10
t capture-pane -p -t v | grep -qF "42/  3004" || fail "the status line after PgDn"
# Alt+F1 switches to monochrome: the page text loses its colours.
before=$(t capture-pane -p -e -t v | md5sum)
t send-keys -t v M-F1
sleep 0.5
after=$(t capture-pane -p -e -t v | md5sum)
[ "$before" != "$after" ] || fail "Alt+F1 changed nothing"
t send-keys -t v M-F1
sleep 0.3
# Back to the introduction; a click on its Sommaire link (row 9, column 27) follows it.
t send-keys -t v Escape
wait_for "Bienvenue dans le livre d'exemple" 10
t send-keys -t v -l "$(printf '\033[<0;27;9M')"
sleep 0.05
t send-keys -t v -l "$(printf '\033[<0;27;9m')"
wait_for "Chapitres d'une lettre" 10
# Alt+X asks; O ends the viewer.
t send-keys -t v M-x
wait_for "Voulez-vous quitter ?" 10
t send-keys -t v O
wait_for "EXIT=" 10
t capture-pane -p -t v | grep -qF "EXIT=0" || fail "exit code"
t capture-pane -p -t v | grep -qF "AVANT" || fail "the screen before the viewer is not back"
t capture-pane -p -t v | grep -qF "Bienvenue" && fail "the viewer's screen stayed"
i=0
while [ ! -s "$work/after" ] && [ "$i" -lt 50 ]; do i=$((i + 1)); sleep 0.1; done
cmp -s "$work/before" "$work/after" || fail "terminal modes differ after the viewer"

# The bare viewer reads the book it is given, without running it.
t send-keys -t v "clear; $build/viewer/marqelot $build/livre; echo EXIT=\$?" Enter
wait_for "Bienvenue dans le livre d'exemple" 20
t send-keys -t v M-x
wait_for "Voulez-vous quitter ?" 10
t send-keys -t v O
wait_for "EXIT=" 10
t capture-pane -p -t v | grep -qF "EXIT=0" || fail "exit code of the bare viewer on the book"
# A file without a document gets the damaged-document screen and its exit code.
printf 'pas un livre' > "$work/texte"
t send-keys -t v "clear; $build/viewer/marqelot $work/texte; echo EXIT=\$?" Enter
wait_for "Attention !!!  Ce fichier a" 20
t send-keys -t v Enter
wait_for "EXIT=" 10
t capture-pane -p -t v | grep -qF "EXIT=102" || fail "exit code of the bare viewer on a text file"
# The book is one static executable: no program interpreter, no shared library needed.
readelf -lW "$build/livre" | grep -q "program interpreter" && fail "the book needs a dynamic loader"
readelf -dW "$build/livre" | grep -q "(NEEDED)" && fail "the book needs shared libraries"
echo "1 passed, 0 failed"
