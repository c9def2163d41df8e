#!/bin/sh
# The MARQELOT_ port variables on the real viewer: a value that cannot be used is reported on
# standard error, one line per variable, and stops the start with exit code 2 before the
# terminal is looked at; usable values let the start go on.
#   port_variables_test.sh MARQELOT
set -u
marqelot=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/checks.sh"
export LC_ALL=C.UTF-8
# The viewers started here keep no reading place.
export MARQELOT_STATE=off
# The bare viewer needs a file to read; the ports are checked before it is opened as a book.
printf 'pas un livre\n' >"$work/fichier"

env MARQELOT_LPT2= MARQELOT_COM1=/no/such/dir/sortie.txt MARQELOT_COM3=/dev/null \
  setsid "$marqelot" "$work/fichier" >"$work/bad.out" 2>"$work/bad.err" </dev/null
code=$?
[ "$code" = 2 ] || fail "bad values: exit $code"
[ -s "$work/bad.out" ] && fail "bad values: something on standard output"
grep -qxF "marqelot : MARQELOT_LPT2 : la valeur est vide (un fichier, un périphérique ou |commande)" \
  "$work/bad.err" || fail "no line for MARQELOT_LPT2: $(cat "$work/bad.err")"
grep -qxF "marqelot : MARQELOT_COM1 : le dossier de « /no/such/dir/sortie.txt » n'existe pas" \
  "$work/bad.err" || fail "no line for MARQELOT_COM1: $(cat "$work/bad.err")"
grep -q "COM3" "$work/bad.err" && fail "the usable MARQELOT_COM3 was reported"
[ "$(wc -l <"$work/bad.err")" = 2 ] || fail "not one line per bad variable: $(cat "$work/bad.err")"
grep -q "Terminal" "$work/bad.err" && fail "the terminal was looked at before the ports"

# Usable values: the start goes on to the terminal, which is missing here.
env MARQELOT_LPT1="|cat >/dev/null" MARQELOT_COM1="$work/com1.txt" TERM=dumb \
  setsid "$marqelot" "$work/fichier" >"$work/good.out" 2>"$work/good.err" </dev/null
code=$?
[ "$code" = 1 ] || fail "usable values: exit $code"
grep -q "MARQELOT_" "$work/good.err" && fail "usable values reported: $(cat "$work/good.err")"
grep -q "Terminal indisponible" "$work/good.err" || fail "usable values: $(cat "$work/good.err")"

[ "$failures" = 0 ] && echo "port variables: all checks passed"
exit "$failures"
