#!/bin/sh
# The real book beside its peers on pseudo-terminals (bench/pty_peers.cpp): start against
# `less` on the same text, following a link against `info` on the same text as a manual of
# 10,000 nodes, the pseudo-terminal's own round trip, the bytes of one PgDn and the floor of
# a start; 30 s idle at the first screen; then start and link for books of 10, 1,000, 10,000
# and 100,000 chapters.
# Then the first PgDn of a run, the PgDns after it and the first Ctrl+F, on a book of about
# 32 MB whose first chapter has 400 lines, against `less` and `info` on the same text; with
# BEFORE_BUILD_DIR (another build, an earlier version), its book too, in the same runs.
# Last, a chapter of 4,000 lines printed to a file, to LPT1 plugged into a FIFO and to LPT1
# plugged into `|cat > file`, each against `cat` of the same bytes to a file.
#   bench/peers_bench.sh BUILD_DIR [RUNS [BEFORE_BUILD_DIR]]   (builds with -DMARQELOT_BENCH=ON)
# Installs `less` and `info`/`texinfo` when missing (as root; otherwise says what to install).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
runs=${2:-11}
before=${3:-}

missing=""
command -v less >/dev/null || missing="$missing less"
command -v info >/dev/null || missing="$missing info"
command -v makeinfo >/dev/null || missing="$missing texinfo"
if [ -n "$missing" ]; then
  if [ "$(id -u)" = 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y $missing >/dev/null
  else
    echo "install these Debian packages first: apt-get install$missing" >&2
    exit 1
  fi
fi

work=$(mktemp -d)
# The books keep their reading places in the work folder, never in the home of whoever runs
# the benchmark.
export XDG_STATE_HOME="$work/state"
trap 'rm -rf "$work"' EXIT

. "$root/bench/same_text.sh"

book() {  # CHAPTERS LINES OUTPUT [INTRO [BUILD]]
  generate book "$1" "$2" "${4:-60}" > "$work/source.book"
  "${5:-$build}/tools/book/marqelot-book" build "$work/source.book" -o "$3" \
    --viewer "${5:-$build}/viewer/marqelot" >/dev/null
  rm -f "$work/source.book"
}

book 10000 40 "$work/grand"
generate text 10000 40 > "$work/grand.txt"
generate texinfo 10000 40 > "$work/grand.texi"
(cd "$work" && makeinfo --no-split --no-warn --force -o grand.info grand.texi)
echo "book, text and manual of 10,000 chapters of 40 lines (text $(wc -c < "$work/grand.txt") bytes)"
"$build/bench/pty_peers" compare "$runs" "$work/grand" "$work/grand.txt" "$work/grand.info"
"$build/bench/pty_peers" idle 30 "$work/grand" "$work/grand.txt"
rm -f "$work/grand" "$work/grand.txt" "$work/grand.texi" "$work/grand.info"

# Growth: chapters of 10 lines, so that the largest book stays near 50 MB.
for n in 10 1000 10000 100000; do book "$n" 10 "$work/book-$n"; done
"$build/bench/pty_peers" growth "$runs" "$work/book-10" "$work/book-1000" \
  "$work/book-10000" "$work/book-100000"
rm -f "$work"/book-*

# Paging on a book of about 32 MB (11,000 chapters of 40 lines, the first one 400 lines).
book 11000 40 "$work/apres" 400
set -- "$work/apres"
if [ -n "$before" ]; then
  book 11000 40 "$work/avant" 400 "$before"
  set -- "$work/avant" "$work/apres"
fi
generate text 11000 40 400 > "$work/grand.txt"
generate texinfo 11000 40 400 > "$work/grand.texi"
(cd "$work" && makeinfo --no-split --no-warn --force -o grand.info grand.texi)
echo "paging: book of $(wc -c < "$work/apres") bytes"
"$build/bench/pty_peers" paging "$runs" "$work/grand.txt" "$work/grand.info" "$@"
rm -f "$work"/apres "$work"/avant "$work"/grand.*

# Printing: a chapter of 4,000 lines to a file, to a device (a FIFO) and through a command.
awk 'BEGIN {
  print "@chapter Sommaire\n|x\n@chapter Introduction\n\xe2\x89\xa1TIT Un long chapitre"
  for (i = 1; i <= 4000; i++) printf "|Ligne %05d\n", i
}' > "$work/long.book"
"$build/tools/book/marqelot-book" build "$work/long.book" -o "$work/long" \
  --viewer "$build/viewer/marqelot" >/dev/null
for to in file fifo command; do
  "$build/bench/pty_peers" print "$runs" "$work/long" "$work" "$to"
done
