#!/usr/bin/env bash
# Start-up and memory of the desktop application, started as a user starts it, on an Xvfb of
# its own (nothing else on the display) with a fresh device root each run:
#   - from starting the program to its first frame painted (the program logs "first frame drawn"
#     once GTK has painted it; the log line also gives the time from main() on);
#   - its resident memory with the launch screen up (VmRSS) and its peak (VmHWM) by then.
#
#   bench/desktop_startup.sh [program] [runs]
#
# The program defaults to build/bench/desktop/corvchime (`make bench` builds it), runs to 10.
set -euo pipefail

program=${1:-build/bench/desktop/corvchime}
runs=${2:-10}
[ -x "$program" ] || { echo "desktop_startup: no program at $program (make bench builds it)" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "desktop_startup: Xvfb is missing (scripts/install-deps)" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
until [ -s "$work/display" ]; do sleep 0.01; done
export DISPLAY=":$(head -n1 "$work/display")"

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
field_kb() { awk -v key="$1:" '$1 == key { print $2 }' "/proc/$2/status"; }

printf "%-4s %12s %12s %10s %10s\n" run "to frame ms" "from main ms" "RSS MiB" "peak MiB"
totals=()
for run in $(seq 1 "$runs"); do
  rm -rf "$work/root" "$work/log"
  mkdir -p "$work/root" "$work/music"
  start=$(now_ms)
  CORVCHIME_AUDIO=null CORVCHIME_MIC=none "$program" --root "$work/root" --music "$work/music" 2>"$work/log" &
  pid=$!
  until grep -q "first frame drawn" "$work/log" 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null || { echo "desktop_startup: the program ended early:" >&2; cat "$work/log" >&2; exit 1; }
    sleep 0.002
  done
  elapsed=$(( $(now_ms) - start ))
  from_main=$(sed -n 's/.*first frame drawn \([0-9]*\) ms.*/\1/p' "$work/log")
  rss=$(field_kb VmRSS "$pid")
  peak=$(field_kb VmHWM "$pid")
  kill -TERM "$pid"
  wait "$pid" || true
  awk -v r="$run" -v e="$elapsed" -v m="$from_main" -v rss="$rss" -v peak="$peak" \
    'BEGIN { printf "%-4s %12s %12s %10.1f %10.1f\n", r, e, m, rss / 1024, peak / 1024 }'
  totals+=("$elapsed")
done
median=$(printf "%s\n" "${totals[@]}" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
echo "median start-up to the first frame: ${median} ms"
