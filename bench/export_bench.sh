#!/bin/sh
# marqelot-book export on the benchmark book of CHAPTERS chapters (10,000 by default) of LINES
# lines (4), the text of bench/peers_bench.sh: time and peak memory of the export to a web site
# and to an EPUB, beside makeinfo --html on the same text as a manual (when it is on PATH;
# nothing is installed for it). Peak memory is the maximum resident set size of
# /usr/bin/time -v.
#   bench/export_bench.sh BUILD_DIR [CHAPTERS [LINES]]   (a Release build)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
chapters=${2:-10000}
lines=${3:-4}
tool=$build/tools/book/marqelot-book

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$root/bench/same_text.sh"

. "$root/bench/measured.sh"
row() {
  awk -v what="$1" -v peak="$2" -v t="$3" -v size="$4" 'BEGIN {
    printf "%-28s %7.2f s %8.1f MB %10.1f MB\n", what, t, peak * 1024 / 1e6, size / 1e6 }'
}

generate book "$chapters" "$lines" > "$work/source.book"
"$tool" build "$work/source.book" -o "$work/book" --viewer "$build/viewer/marqelot"
printf '%-28s %9s %11s %13s\n' "$chapters chapters" time peak output
set -- $(measured "$tool" export "$work/book" --html "$work/site")
row "export --html" "$1" "$2" "$(du -sb "$work/site" | cut -f1)"
set -- $(measured "$tool" export "$work/book" --epub "$work/book.epub")
row "export --epub" "$1" "$2" "$(wc -c < "$work/book.epub")"
set -- $(measured "$tool" export "$work/book" --text "$work/book.txt")
row "export --text" "$1" "$2" "$(wc -c < "$work/book.txt")"
if command -v makeinfo >/dev/null; then
  generate texinfo "$chapters" "$lines" > "$work/manual.texi"
  set -- $(cd "$work" && measured makeinfo --html --no-warn --force -o manual-html manual.texi)
  row "makeinfo --html" "$1" "$2" "$(du -sb "$work/manual-html" | cut -f1)"
fi
