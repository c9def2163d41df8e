#!/bin/sh
# --help and --version as the first argument are the host's; anything else is the book's.
#   host_arguments_test.sh MARQELOT TIMER VERSION
set -u
marqelot=$1
timer=$2
version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/checks.sh"
# run NAME COMMAND...: runs it without a controlling terminal, its output in $work/NAME.out
# and .err, its exit code in $code.
run() {
  name=$1
  shift
  setsid "$@" >"$work/$name.out" 2>"$work/$name.err" </dev/null
  code=$?
}
has() { grep -qF -- "$2" "$work/$1"; }

export LC_ALL=C.UTF-8
# The viewers started here keep no reading place.
export MARQELOT_STATE=off
run help "$marqelot" --help
[ "$code" = 0 ] || fail "marqelot --help: exit $code"
for text in "marqelot LIVRE [/NB | /CGA]" "Lire " "Se déplacer " "Suivre " "Revenir " \
  "Quitter       Alt+X, puis O" "Chercher      Ctrl+F dans le chapitre" "Reprendre     F12" \
  "Les textes du livre sont ceux de son auteur."; do
  has help.out "$text" || fail "marqelot --help lacks \"$text\""
done
[ -s "$work/help.err" ] && fail "marqelot --help wrote to standard error"
# On the Linux console the help says which keys the console cannot send, and what does instead.
TERM=xterm-256color run help_xterm "$marqelot" --help
has help_xterm.out "Sur la console Linux" && fail "marqelot --help speaks of the Linux console elsewhere"
TERM=linux run help_linux "$marqelot" --help
has help_linux.out "Sur la console Linux : Échap Tab est Maj+Tab." ||
  fail "marqelot --help under TERM=linux lacks the console's keys"
has help_linux.out "/NB au lancement donne le noir et blanc." ||
  fail "marqelot --help under TERM=linux lacks Alt+F1's stand-in"

run version "$marqelot" --version
[ "$code" = 0 ] && [ "$(cat "$work/version.out")" = "marqelot $version" ] ||
  fail "marqelot --version: exit $code, \"$(cat "$work/version.out")\""

# In a locale that is not UTF-8 the help is plain ASCII.
LC_ALL=C run help_c "$marqelot" --help
LC_ALL=C grep -q '[^ -~]' "$work/help_c.out" && fail "marqelot --help in the C locale is not ASCII"
has help_c.out "Se deplacer " || fail "marqelot --help in the C locale: no \"Se deplacer\""

# Not first, --help is the book's DOS argument: the viewer starts, and here finds no terminal
# it can use.
TERM=dumb run tail "$marqelot" /NB --help
[ "$code" = 1 ] || fail "marqelot /NB --help: exit $code"
[ -s "$work/tail.out" ] && fail "marqelot /NB --help wrote to standard output"
has tail.err "Terminal indisponible" || fail "marqelot /NB --help: \"$(cat "$work/tail.err")\""

# A PC that cannot be chosen stops the start, before any terminal is looked at, with the
# setting and the values it takes; so does a PC the demonstration cannot run on.
# case: NAME|EXIT|STDERR LINE|COMMAND...
while IFS='|' read -r name expected line command; do
  # shellcheck disable=SC2086
  run "$name" env $command
  [ "$code" = "$expected" ] || fail "$name: exit $code"
  has "$name.err" "$line" || fail "$name: \"$(cat "$work/$name.err")\""
  [ -s "$work/$name.out" ] && fail "$name wrote to standard output"
done <<CASES
pc_bad_cpu|2|timer : --pc : « cpu=686 » : cpu vaut 8086, 286, 386, 486, pentium ou host|$timer --pc=cpu=686
pc_env_key|2|timer : MARQELOT_PC : « colour » n'est pas un réglage (video, mode, dos, cpu, memory)|MARQELOT_PC=colour=1 $timer
pc_timer_mda|2|timer : MARQELOT_PC : la démonstration a besoin d'un adaptateur couleur|MARQELOT_PC=video=mda $timer
pc_timer_extra|2|timer : argument en trop « x »|$timer --pc=cpu=486 x
pc_viewer_memory|2|marqelot : MARQELOT_PC : « memory=32 » : memory vaut un nombre de Ko de 64 à 640|MARQELOT_PC=memory=32 $marqelot
pc_viewer_mode|2|marqelot : MARQELOT_PC : mode=7 : l'adaptateur cga n'a pas le mode 7|MARQELOT_PC=video=cga,mode=7 $marqelot
CASES

# Help that cannot be written is a failure.
setsid "$marqelot" --help >/dev/full 2>/dev/null </dev/null && fail "marqelot --help >/dev/full: exit 0"

run timer_help "$timer" --help
[ "$code" = 0 ] || fail "timer --help: exit $code"
has timer_help.out "Usage : timer [--pc=CHOIX | --help | --version]" || fail "timer --help: no usage"
has timer_help.out "--pc=CHOIX    le PC émulé" || fail "timer --help: no --pc"
run timer_version "$timer" --version
[ "$code" = 0 ] && [ "$(cat "$work/timer_version.out")" = "timer $version" ] ||
  fail "timer --version: exit $code, \"$(cat "$work/timer_version.out")\""
run timer_bad "$timer" /x
[ "$code" = 2 ] || fail "timer /x: exit $code"
has timer_bad.err "timer : argument inconnu « /x »" || fail "timer /x: \"$(cat "$work/timer_bad.err")\""
[ -s "$work/timer_bad.out" ] && fail "timer /x wrote to standard output"

[ "$failures" = 0 ] || exit 1
echo "passed"
