#!/bin/sh
# Installs the build as a user would (cmake --install --prefix P), as a package build does
# (DESTDIR=D, --prefix /usr), and stripped, and looks at what came out: the programs, only under bin/; the
# manual pages as man reads them, naming the files where that install put them, with every
# key of the viewer's key table; the sample book; the licence and the author's documents.
#   install_test.sh CMAKE BUILD_DIR VERSION MAN_KEY_TABLE
set -u
cmake=$1
build=$2
version=$3
key_table=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/checks.sh"

# install NAME PREFIX [DESTDIR]: cmake --install into $work/NAME, so that PREFIX/... is
# under $root.
install() {
  if [ -n "${3:-}" ]; then
    root="$work/$1$2"
    DESTDIR="$work/$1" "$cmake" --install "$build" --prefix "$2" >"$work/$1.log" 2>&1
  else
    root="$work/$1"
    "$cmake" --install "$build" --prefix "$root" >"$work/$1.log" 2>&1
  fi || {
    cat "$work/$1.log"
    fail "cmake --install ($1)"
  }
}

# check_install ROOT PREFIX: what an install under PREFIX, found at ROOT, holds.
check_install() {
  root=$1
  prefix=$2
  for program in marqelot marqelot-book timer marqelot-livre; do
    [ -x "$root/bin/$program" ] || fail "bin/$program is not installed as a program"
  done
  # Executables go to bin/ and nowhere else.
  strays=$(find "$root" -type f -perm -u+x ! -path "$root/bin/*")
  [ -z "$strays" ] || fail "programs outside bin/: $strays"
  for file in share/doc/marqelot/README.md share/doc/marqelot/LICENSE \
    share/doc/marqelot/book-source.md share/doc/marqelot/examples/livre/README \
    share/doc/marqelot/examples/livre/10-livre.book share/doc/marqelot/examples/livre/50-long.book; do
    [ -f "$root/$file" ] || fail "$file is not installed"
  done
  for page in marqelot:NOM timer:NOM marqelot-book:NAME; do
    name=${page%%:*}
    heading=${page#*:}
    file="$root/share/man/man1/$name.1"
    [ -f "$file" ] || {
      fail "man1/$name.1 is not installed"
      continue
    }
    # Each page renders without a warning, from man and from groff's strictest check.
    MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$file" 2>"$work/warnings" | col -bx >"$work/$name.txt"
    [ -s "$work/warnings" ] && fail "man -l $name.1: $(cat "$work/warnings")"
    preconv "$file" | groff -ww -z -man 2>"$work/warnings"
    [ -s "$work/warnings" ] && fail "groff -ww -z $name.1: $(cat "$work/warnings")"
    grep -q "^$heading" "$work/$name.txt" || fail "man -l $name.1 has no $heading section"
    grep -q "^ *$name[[:space:]]*- " "$work/$name.txt" || fail "man -l $name.1 has no name line"
    grep -qF "marqelot $version" "$work/$name.txt" || fail "man -l $name.1 has no version"
    grep -q '@[A-Z_]*@' "$file" && fail "$name.1 still holds a placeholder"
    # The pages name the files where this install put them, and no other prefix's.
    grep -qF "$prefix/bin/marqelot-livre" "$work/$name.txt" ||
      [ "$name" = timer ] || fail "$name.1 does not name $prefix/bin/marqelot-livre"
    grep -qF "$prefix/share/doc/marqelot/examples/livre" "$work/$name.txt" ||
      [ "$name" = timer ] || fail "$name.1 does not name the sample's source under $prefix"
    [ "$prefix" = /usr/local ] || ! grep -qF /usr/local "$work/$name.txt" ||
      fail "$name.1 names /usr/local"
  done
  [ -L "$root/share/man/man1/marqelot-livre.1" ] || fail "marqelot-livre.1 is not a link to marqelot.1"
  for section in SYNOPSIS TOUCHES SÉCURITÉ TERMINAL ENVIRONNEMENT FICHIERS "CODES DE SORTIE" BOGUES; do
    grep -q "^$section" "$work/marqelot.txt" || fail "marqelot(1) has no section $section"
  done
  for text in "marqelot LIVRE [/NB | /CGA]" MARQELOT_STATE XDG_STATE_HOME MARQELOT_LPT1 \
    MARQELOT_COM4 "~/.local/state/marqelot/" "Agrandissez le terminal"; do
    grep -qF -- "$text" "$work/marqelot.txt" || fail "marqelot(1) does not say \"$text\""
  done
  for code in 0 1 2 100 101 102; do
    sed -n '/^CODES DE SORTIE/,/^[A-Z]/p' "$work/marqelot.txt" | grep -q "^ *$code " ||
      fail "marqelot(1) lists no exit code $code"
  done
  # Every key of the viewer's table is in the page's key table, and in --help.
  sed -n '/^TOUCHES/,/^SÉCURITÉ/p' "$work/marqelot.txt" | tr -s ' \n' '  ' >"$work/keys.txt"
  LC_ALL=C.UTF-8 "$root/bin/marqelot" --help | tr -s ' \n' '  ' >"$work/help.txt"
  "$key_table" --keys >"$work/table" || fail "man_key_table --keys"
  [ -s "$work/table" ] || fail "the key table is empty"
  while IFS= read -r keys; do
    grep -qF -- " $keys " "$work/keys.txt" || fail "marqelot(1) lacks the keys \"$keys\""
    grep -qF -- " $keys " "$work/help.txt" || fail "marqelot --help lacks the keys \"$keys\""
  done <"$work/table"

  [ "$("$root/bin/marqelot" --version | head -n 1)" = "marqelot $version" ] ||
    fail "installed marqelot --version"
  [ "$("$root/bin/timer" --version | head -n 1)" = "timer $version" ] || fail "installed timer --version"
  "$root/bin/marqelot-book" --help >/dev/null || fail "installed marqelot-book --help"
  # The installed sample book is a sound book and the viewer itself.
  "$root/bin/marqelot-book" verify "$root/bin/marqelot-livre" >/dev/null ||
    fail "the installed sample book does not verify"
  [ "$("$root/bin/marqelot-livre" --version | head -n 1)" = "marqelot $version" ] ||
    fail "the installed sample book is no viewer"
}

install user "$work/user"
check_install "$work/user" "$work/user"
install package /usr staged
check_install "$work/package/usr" /usr

# cmake --install --strip, as a package build installs: the programs and the sample book lose
# their symbols, and the book keeps its document.
"$cmake" --install "$build" --strip --prefix "$work/stripped" >"$work/stripped.log" 2>&1 ||
  fail "cmake --install --strip: $(cat "$work/stripped.log")"
for program in marqelot marqelot-livre; do
  readelf -S "$work/stripped/bin/$program" | grep -q '\.symtab' &&
    fail "cmake --install --strip left bin/$program unstripped"
done
"$work/stripped/bin/marqelot-book" verify "$work/stripped/bin/marqelot-livre" >"$work/verify" 2>&1 ||
  fail "the stripped sample book does not verify: $(cat "$work/verify")"

[ "$failures" = 0 ] || exit 1
echo "passed"
