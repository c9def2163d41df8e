#!/bin/sh
# What the programs answer on the host: --help and --version; the bare viewer's command line
# (a book's name first, refused in one line when it names none); a book's arguments, which
# are its own; output that cannot be written.
#   host_arguments_test.sh MARQELOT TIMER MARQELOT_BOOK SOURCE VERSION
set -u
marqelot=$1
timer=$2
writer=$3
source=$4
version=$5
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
for text in "marqelot LIVRE [/NB | /CGA]" "Dans la page" "Maj+Tab      le lien précédent" \
  "Alt+X        quitter, puis O" "Ctrl+F       chercher un texte dans le chapitre" "F12          revenir" \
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
[ "$code" = 0 ] && [ "$(head -n 1 "$work/version.out")" = "marqelot $version" ] ||
  fail "marqelot --version: exit $code, \"$(cat "$work/version.out")\""
has version.out "licence MIT" || fail "marqelot --version names no licence"

# In a locale that is not UTF-8 the help is plain ASCII.
LC_ALL=C run help_c "$marqelot" --help
LC_ALL=C grep -q '[^ -~]' "$work/help_c.out" && fail "marqelot --help in the C locale is not ASCII"
has help_c.out "le lien precedent" || fail "marqelot --help in the C locale: no \"le lien precedent\""

"$writer" build "$source" -o "$work/livre" --viewer "$marqelot" >/dev/null 2>&1 ||
  fail "the test book could not be built"
mkdir "$work/dossier"
printf 'rien\n' >"$work/secret"
chmod 000 "$work/secret"
printf 'pas un livre\n' >"$work/texte"

# The bare viewer's command line, one case a row: what it is, the command, the exit code, and
# the start of the first line of standard error ("-" when nothing may be written there).
# Standard output stays empty but for the help. TERM=dumb stops a start that gets as far as
# the terminal there, with exit code 1, before anything is sent to it.
while IFS='|' read -r what command expected_code first_line; do
  # shellcheck disable=SC2086 # the command is words
  TERM=dumb run case $command
  [ "$code" = "$expected_code" ] || fail "marqelot $what: exit $code, not $expected_code"
  [ "$expected_code" != 0 ] && [ -s "$work/case.out" ] && fail "marqelot $what wrote to standard output"
  if [ "$first_line" = "-" ]; then
    [ -s "$work/case.err" ] && fail "marqelot $what wrote \"$(cat "$work/case.err")\""
  else
    case "$(head -n 1 "$work/case.err")" in
      "$first_line"*) ;;
      *) fail "marqelot $what: \"$(head -n 1 "$work/case.err")\", not \"$first_line\"" ;;
    esac
  fi
done <<CASES
no argument|$marqelot|2|Usage : marqelot [--pc=CHOIX] LIVRE [/NB | /CGA]
--pc and no book|$marqelot --pc=video=mda|2|Usage : marqelot [--pc=CHOIX] LIVRE
--pc before a book|$marqelot --pc=cpu=686 --pc=video=mda $work/livre /NB|1|Terminal indisponible
a bad --pc|$marqelot --pc=video=mda --pc=cpu=686 $work/livre|2|marqelot : --pc : « cpu=686 » : cpu vaut
--pc over MARQELOT_PC|env MARQELOT_PC=cpu=686 $marqelot --pc=cpu=486 $work/livre|1|Terminal indisponible
MARQELOT_PC for the bare viewer|env MARQELOT_PC=cpu=686 $marqelot $work/livre|2|marqelot : MARQELOT_PC : « cpu=686 »
the book itself, --pc is its own|$work/livre --pc=cpu=686|1|Terminal indisponible
-h|$marqelot -h|0|-
--helpx|$marqelot --helpx|2|marqelot : option inconnue « --helpx »
-x before a book|$marqelot -x $work/livre|2|marqelot : option inconnue « -x »
a missing file|$marqelot /nonexistent|101|marqelot : « /nonexistent » : introuvable
an option alone|$marqelot /NB --help|101|marqelot : « /NB » : introuvable
a directory|$marqelot $work/dossier|101|marqelot : « $work/dossier » : illisible, c'est un dossier
a book's source|$marqelot $source|2|marqelot : « $source » est la source d'un livre
a book|$marqelot $work/livre /NB|1|Terminal indisponible
a file without a document|$marqelot $work/texte|1|Terminal indisponible
the book itself, --help not first|$work/livre /NB --help|1|Terminal indisponible
the book itself, what the bare viewer refuses|$work/livre --helpx /nonexistent|1|Terminal indisponible
CASES
# A file that cannot be read (root reads every file: then there is nothing to see).
if ! cat "$work/secret" >/dev/null 2>&1; then
  run secret "$marqelot" "$work/secret"
  [ "$code" = 101 ] && has secret.err "marqelot : « $work/secret » : illisible" ||
    fail "marqelot on an unreadable file: exit $code, \"$(cat "$work/secret.err")\""
fi
# -h answers as --help does.
run help_h "$marqelot" -h
cmp -s "$work/help.out" "$work/help_h.out" || fail "marqelot -h is not marqelot --help"

# Output that cannot be written, or not closed, is a failure, as for cat: each program's
# --help and --version to a full disk, with a line on standard error that says so.
for program in "$marqelot" "$timer" "$writer"; do
  for option in --help --version; do
    setsid "$program" $option >/dev/full 2>"$work/full.err" </dev/null
    code=$?
    [ "$code" = 1 ] || fail "$(basename "$program") $option >/dev/full: exit $code"
    [ -s "$work/full.err" ] || fail "$(basename "$program") $option >/dev/full said nothing"
  done
done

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
pc_viewer_memory|2|marqelot : MARQELOT_PC : « memory=32 » : memory vaut un nombre de Ko de 64 à 640|MARQELOT_PC=memory=32 $marqelot $work/texte
pc_viewer_mode|2|marqelot : MARQELOT_PC : mode=7 : l'adaptateur cga n'a pas le mode 7|MARQELOT_PC=video=cga,mode=7 $marqelot $work/texte
CASES

run timer_help "$timer" --help
[ "$code" = 0 ] || fail "timer --help: exit $code"
has timer_help.out "Usage : timer [--pc=CHOIX | --help | --version]" || fail "timer --help: no usage"
has timer_help.out "--pc=CHOIX    le PC émulé" || fail "timer --help: no --pc"
run timer_version "$timer" --version
[ "$code" = 0 ] && [ "$(head -n 1 "$work/timer_version.out")" = "timer $version" ] ||
  fail "timer --version: exit $code, \"$(cat "$work/timer_version.out")\""
run timer_bad "$timer" /x
[ "$code" = 2 ] || fail "timer /x: exit $code"
has timer_bad.err "timer : argument inconnu « /x »" || fail "timer /x: \"$(cat "$work/timer_bad.err")\""
[ -s "$work/timer_bad.out" ] && fail "timer /x wrote to standard output"

[ "$failures" = 0 ] || exit 1
echo "passed"
