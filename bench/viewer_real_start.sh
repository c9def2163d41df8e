#!/bin/sh
# The real marqelot binary in tmux: wall time from the process start until the first
# chapter's text is on the terminal, for the sample book and for a book of 10,000 chapters.
# The screen is read every 5 ms, so figures are good to about that.
#   bench/viewer_real_start.sh BUILD_DIR   (a build with the marqelot and marqelot-book targets)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
work=$(mktemp -d)
# The books keep their reading places in the work folder, never in the home of whoever runs
# the benchmark.
export XDG_STATE_HOME="$work/state"
sock="marqelot-bench-$$"
t() { tmux -L "$sock" "$@"; }
trap 't kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

"$build/tools/book/marqelot-book" build "$root/examples/livre" -o "$work/livre" \
  --viewer "$build/viewer/marqelot" >/dev/null
awk 'BEGIN {
  print "@chapter Introduction\n|Premier chapitre du grand livre \\(Sommaire\\)\n@chapter Sommaire\n|x"
  for (i = 1; i <= 10000; i++) {
    printf "@chapter C%05d\n", i
    for (k = 1; k <= 60; k++) printf "|C%05d ligne %d : texte de remplissage.\n", i, k
  }
}' > "$work/grand.book"
"$build/tools/book/marqelot-book" build "$work/grand.book" -o "$work/grand" \
  --viewer "$build/viewer/marqelot" >/dev/null

now_ms() { date +%s%3N; }

# A session that stays for the whole run: without it the server exits with each measured
# session, and the next one may reach a server that is going away.
t -f /dev/null new-session -d -s keep sh

measure() {  # book, title text, runs
  total=""
  for i in $(seq 1 "$3"); do
    t -f /dev/null new-session -d -x 80 -y 25 -s b sh
    start=$(now_ms)
    t send-keys -t b "exec $1" Enter
    n=0
    while ! t capture-pane -p -t b | grep -qF -- "$2"; do
      n=$((n + 1))
      [ "$n" -gt 4000 ] && { echo "no \"$2\" on the screen" >&2; exit 1; }
      sleep 0.005
    done
    end=$(now_ms)
    total="$total $((end - start))"
    t kill-session -t b
  done
  echo "$total" | tr ' ' '\n' | grep . | sort -n | awk -v name="$(basename "$1")" \
    '{ v[NR] = $1 } END { printf "%s: first chapter on the terminal after %d ms (median of %d; min %d, max %d)\n", name, v[int((NR + 1) / 2)], NR, v[1], v[NR] }'
}

measure "$work/livre" "Bienvenue ! Ce livre" 7
measure "$work/grand" "Premier chapitre du grand livre" 7
