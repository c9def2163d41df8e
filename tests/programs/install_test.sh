#!/bin/sh
# Installs the build into a temporary prefix and looks at what came out: the programs, their
# manual pages as man reads them, the sample book and the author's documents.
#   install_test.sh CMAKE BUILD_DIR VERSION
set -u
cmake=$1
build=$2
version=$3
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
. "$(dirname "$0")/checks.sh"

"$cmake" --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 || {
  cat "$prefix.log"
  rm -f "$prefix.log"
  echo "FAIL: cmake --install"
  exit 1
}
rm -f "$prefix.log"

for program in bin/marqelot bin/marqelot-book bin/timer share/marqelot/livre; do
  [ -x "$prefix/$program" ] || fail "$program is not installed as a program"
done
for file in share/doc/marqelot/README.md share/doc/marqelot/book-source.md \
  share/doc/marqelot/examples/livre/10-livre.book share/doc/marqelot/examples/livre/50-long.book; do
  [ -f "$prefix/$file" ] || fail "$file is not installed"
done

# Each page renders without a warning, under its name, with the version put in.
for page in marqelot:NOM timer:NOM marqelot-book:NAME; do
  name=${page%%:*}
  heading=${page#*:}
  file="$prefix/share/man/man1/$name.1"
  [ -f "$file" ] || {
    fail "man1/$name.1 is not installed"
    continue
  }
  text=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$file" 2>"$prefix/warnings" | col -b)
  [ -s "$prefix/warnings" ] && fail "man -l $name.1: $(cat "$prefix/warnings")"
  printf '%s\n' "$text" | grep -q "^$heading" || fail "man -l $name.1 has no $heading section"
  printf '%s\n' "$text" | grep -q "^ *$name[[:space:]]*- " || fail "man -l $name.1 has no name line"
  printf '%s\n' "$text" | grep -qF "marqelot $version" || fail "man -l $name.1 has no version"
  grep -q '@[A-Z_]*@' "$file" && fail "$name.1 still holds a placeholder"
done
# The paths in the pages are the configured prefix's.
grep -qF "/share/marqelot/livre" "$prefix/share/man/man1/marqelot.1" ||
  fail "marqelot.1 does not name the sample book"

[ "$("$prefix/bin/marqelot" --version)" = "marqelot $version" ] || fail "installed marqelot --version"
[ "$("$prefix/bin/timer" --version)" = "timer $version" ] || fail "installed timer --version"
"$prefix/bin/marqelot-book" --help >/dev/null || fail "installed marqelot-book --help"
# The installed sample book is a sound book and the viewer itself.
"$prefix/bin/marqelot-book" verify "$prefix/share/marqelot/livre" >/dev/null ||
  fail "the installed sample book does not verify"
[ "$("$prefix/share/marqelot/livre" --version)" = "marqelot $version" ] ||
  fail "the installed sample book is no viewer"

[ "$failures" = 0 ] || exit 1
echo "passed"
