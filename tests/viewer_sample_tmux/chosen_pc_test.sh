#!/bin/sh
# The PC chosen from outside, on the real binaries in tmux: the sample book on the monochrome
# adapter (MARQELOT_PC=video=mda) is drawn with the monochrome card's attributes only, no
# colour; the timer given --pc=video=ega,cpu=486 measures the EGA's frame rate and finds an
# 80486.
#   chosen_pc_test.sh BOOK TIMER
set -eu
book=$1
timer=$2
session_name=chosen-pc
. "$(dirname "$0")/tmux_session.sh"

t -f /dev/null new-session -d -x 80 -y 25 -s v sh
t set -sg escape-time 10

t send-keys -t v "clear; MARQELOT_PC=video=mda LC_ALL=C.UTF-8 $book; echo LIVRE-FINI=\$?" Enter
wait_for_settled "Bienvenue dans le livre d'exemple" 60
# Every attribute the frame sets is one the monochrome card has: bold, underline, reverse,
# hidden, blink; no colour (30-49, 90-107 or 38/48 forms).
colours=$(t capture-pane -p -e -t v | grep -oE '\[[0-9;]*m' | tr -d '[m' | tr ';' '\n' |
  grep -vxE '0|1|4|5|7|8|22|24|25|27|28|39|49|' | sort -u | tr '\n' ' ')
[ -z "$colours" ] || fail "colour attributes on the monochrome adapter: $colours"
t send-keys -t v M-x
wait_for_text "Voulez-vous quitter" 10
t send-keys -t v o
wait_for_line "LIVRE-FINI=0" 20

t send-keys -t v "clear; LC_ALL=C.UTF-8 $timer --pc=video=ega,cpu=486; echo TIMER-FINI=\$?" Enter
wait_for_text "Etat du compteur n°0" 30
t send-keys -t v Space
wait_for_text "Ce programme est executé sur un 80486" 30
# The EGA's 59.866 Hz (the VGA gives 70.086, the CGA 59.923), to within what the phase of
# the raster at the reader's key can move the measure: a tick of the BIOS clock inside it, or
# the host's load at the key, moves the last digits.
frame=$(screen | grep -F "Fréquence image de la carte vidéo" || true)
echo "$frame" | grep -qE ": 59\.8[0-9]* ±0\.001Hz" ||
  fail "the EGA's frame rate is not the one measured: \"$frame\""
echo "PASS: the chosen PCs are the ones the programs run on"
