# Sourced by the benchmark scripts that time a program and read its peak memory, after they
# set $work (a scratch folder): measured COMMAND... runs it under /usr/bin/time -v, its output
# dropped, and prints "PEAK_KB SECONDS" (the maximum resident set size, the wall-clock time
# with $measured_decimals decimals, 2 unless set). A failing command stops the script.
measured() {
  /usr/bin/time -v "$@" >/dev/null 2>"$work/time" || { cat "$work/time" >&2; exit 1; }
  awk -F': ' -v decimals="${measured_decimals:-2}" \
      '/Maximum resident set size/ { peak = $2 }
       /Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0
                                  for (i = 1; i <= n; i++) s = s * 60 + t[i] }
       END { printf "%d %." decimals "f\n", peak, s }' "$work/time"
}
