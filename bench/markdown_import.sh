#!/bin/sh
# marqelot-book import on a Markdown file of HEADINGS headings (10,000 by default), and the
# build of the source it gives: time and peak memory of each (the maximum resident set size
# that /usr/bin/time -v gives), beside the sizes of the Markdown, the source and the book.
# Each heading's section has a paragraph with emphasis, code and a link to the next heading,
# and a list of three items; every hundredth also has a table and a footnote.
#   bench/markdown_import.sh BUILD_DIR [HEADINGS]   (a Release build)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
headings=${2:-10000}
writer=$build/tools/book/marqelot-book

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

awk -v n="$headings" 'BEGIN {
  print "# Grand document\n\nUn document de " n " titres, pour mesurer l'\''import.\n"
  for (i = 1; i <= n; i++) {
    printf "## Section %d\n\n", i
    printf "Le texte de la section %d, avec un *mot en relief*, du `code` et un lien vers ", i
    printf "[la suivante](#section-%d), sur plus d'\''une ligne de la page pour que le texte ", i < n ? i + 1 : 1
    printf "soit mis en forme.\n\n- premier point\n- second point\n- dernier point\n\n"
    if (i % 100 == 0) {
      printf "| colonne | valeur |\n|---|---|\n| a | %d |\n| b | %d |\n\n", i, 2 * i
      printf "Une note[^n%d].\n\n[^n%d]: La note de la section %d.\n\n", i, i, i
    }
  }
}' > "$work/grand.md"

measured_decimals=3
. "$root/bench/measured.sh"
mb() { awk -v b="$1" 'BEGIN { printf "%.2f MB", b / 1e6 }'; }

set -- $(measured "$writer" import "$work/grand.md" -o "$work/grand.book")
import_peak=$1 import_time=$2
set -- $(measured "$writer" build "$work/grand.book" -o "$work/grand" \
  --viewer "$build/viewer/marqelot")
build_peak=$1 build_time=$2
echo "$headings headings: Markdown $(mb "$(wc -c < "$work/grand.md")"), source" \
  "$(mb "$(wc -c < "$work/grand.book")"), book $(mb "$(wc -c < "$work/grand")")," \
  "$(grep -c '^@chapter ' "$work/grand.book") chapters"
awk -v p="$import_peak" -v t="$import_time" 'BEGIN { printf "import: %.3f s, peak %.1f MB\n", t, p * 1024 / 1e6 }'
awk -v p="$build_peak" -v t="$build_time" 'BEGIN { printf "build:  %.3f s, peak %.1f MB\n", t, p * 1024 / 1e6 }'
"$writer" verify "$work/grand" >/dev/null
