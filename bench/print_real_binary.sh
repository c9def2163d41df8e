#!/bin/sh
# The real marqelot binary in tmux: wall time from the key that starts the job until a chapter
# of LINES_TO_PRINT lines (8,000 by default: 10,000 do not fit in the viewer's DOS memory) is
# printed into a file. PRINT_TO=file (the default) prints to a file named in the "[D]isque"
# box, from Enter on its name; PRINT_TO=command prints to the printer, LPT1 plugged into
# `|cat > file`, from the "i" of "[I]mprimante". The file is looked at every 5 ms, so figures
# are good to about that, and the start includes tmux's own delivery of the key. The job tests
# the keyboard after every piece it sends; the write before each test keeps those tests from
# counting as a wait for input, so the job never sleeps until the machine's next event.
#   bench/print_real_binary.sh BUILD_DIR   (a build with the marqelot and marqelot-book targets)
set -eu
build=$1
work=$(mktemp -d)
# The books keep their reading places in the work folder, never in the home of whoever runs
# the benchmark.
export XDG_STATE_HOME="$work/state"
sock="marqelot-bench-print-$$"
t() { tmux -L "$sock" "$@"; }
trap 't kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

lines=${LINES_TO_PRINT:-8000}
to=${PRINT_TO:-file}
case "$to" in
  file) ports="" ;;
  command) ports="MARQELOT_LPT1='|cat > $work/SORTIE.TXT'" ;;
  *) echo "PRINT_TO is file or command" >&2; exit 2 ;;
esac
awk -v lines="$lines" 'BEGIN {
  print "@chapter Sommaire\n|x\n@chapter Introduction\n\xe2\x89\xa1TIT Un long chapitre"
  for (i = 1; i <= lines; i++) printf "|Ligne %05d\n", i
}' > "$work/long.book"
"$build/tools/book/marqelot-book" build "$work/long.book" -o "$work/long" \
  --viewer "$build/viewer/marqelot" >/dev/null

now_ms() { date +%s%3N; }
# Done when the file ends with the last line, the form feed and CR LF.
printed() { [ -f "$work/SORTIE.TXT" ] && tail -c 16 "$work/SORTIE.TXT" | grep -q "$(printf "Ligne %05d" "$lines")"; }

total=""
for i in 1 2 3; do
  rm -f "$work/SORTIE.TXT"
  t -f /dev/null new-session -d -x 80 -y 25 -s b "cd $work && LANG=C.UTF-8 XDG_STATE_HOME=$work $ports ./long; sleep 60"
  n=0
  while ! t capture-pane -p -t b | grep -qF "Ligne 00001"; do
    n=$((n + 1)); [ "$n" -gt 2000 ] && { t capture-pane -p -t b >&2; echo "the chapter did not open" >&2; exit 1; }
    sleep 0.005
  done
  sleep 1  # the pause after a chapter empties the keyboard
  t send-keys -t b M-p
  sleep 0.3
  if [ "$to" = file ]; then
    t send-keys -t b d
    sleep 0.3
    t send-keys -t b SORTIE.TXT
    sleep 0.2
    start=$(now_ms)
    t send-keys -t b Enter
  else
    start=$(now_ms)
    t send-keys -t b i
  fi
  n=0
  while ! printed; do
    n=$((n + 1)); [ "$n" -gt 12000 ] && { echo "the job did not end" >&2; exit 1; }
    sleep 0.005
  done
  end=$(now_ms)
  total="$total $((end - start))"
  t kill-session -t b
done
bytes=$(wc -c < "$work/SORTIE.TXT")
echo "$total" | tr ' ' '\n' | grep . | sort -n | awk -v bytes="$bytes" -v lines="$lines" -v to="$to" \
  '{ v[NR] = $1 } END { printf "%d lines printed to " to " on the terminal in %d ms (median of %d; min %d, max %d), %d bytes\n", lines, v[int((NR + 1) / 2)], NR, v[1], v[NR], bytes }'
