#!/bin/sh
# The writer's peak memory and time on books of 1,000, 10,000 and 100,000 chapters of LINES
# lines each (4 by default: about 250 bytes of text a chapter), beside the source's and the
# book's sizes; and makeinfo on the same text as a manual, when it is on PATH (nothing is
# installed for it). Peak memory is the maximum resident set size that /usr/bin/time -v gives.
#   bench/writer_memory.sh BUILD_DIR [LINES [WRITER]]   (a Release build; WRITER: another
#                                                        marqelot-book to measure instead)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
lines=${2:-4}
writer=${3:-$build/tools/book/marqelot-book}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$root/bench/same_text.sh"

. "$root/bench/measured.sh"

printf '%-9s %13s %13s %10s %8s  %s\n' chapters source book peak time 'peak/(source+book)'
for n in 1000 10000 100000; do
  generate book "$n" "$lines" > "$work/source.book"
  set -- $(measured "$writer" build "$work/source.book" -o "$work/book" \
    --viewer "$build/viewer/marqelot")
  source=$(wc -c < "$work/source.book")
  book=$(wc -c < "$work/book")
  awk -v n="$n" -v s="$source" -v b="$book" -v peak="$1" -v t="$2" 'BEGIN {
    printf "%-9d %10.2f MB %10.2f MB %7.1f MB %6.2f s %7.2f\n", n, s / 1e6, b / 1e6,
           peak * 1024 / 1e6, t, peak * 1024 / (s + b) }'
  rm -f "$work/source.book" "$work/book"
  if command -v makeinfo >/dev/null; then
    generate texinfo "$n" "$lines" > "$work/manual.texi"
    set -- $(cd "$work" && measured makeinfo --no-split --no-warn --force -o manual.info \
      manual.texi)
    echo "          makeinfo on the same text: $(awk -v k="$1" 'BEGIN { printf "%.1f", k * 1024 / 1e6 }') MB, $2 s"
    rm -f "$work/manual.texi" "$work/manual.info"
  fi
done
