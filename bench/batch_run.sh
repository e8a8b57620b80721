#!/usr/bin/env bash
# The batch mode's whole run on the simulated board as a station runs it: 32000 cycles, each of a
# voltage read and a code read of 320 us (the board-limited ideal is 32000 x 640 us = 20.48 s),
# in the background, every output written. Prints the wall time against the ideal and the peak
# resident memory.
#   bench/batch_run.sh PROGRAM
set -euo pipefail
prog=$(realpath "${1:?usage: batch_run.sh PROGRAM}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '[Device0]\nScanMicroseconds=320\n' > "$work/board.ini"
printf '[Settings_CheckBox]\nCheckBox_Settings_BackGround=1\n' > "$work/settings.ini"
start=$(date +%s.%N)
/usr/bin/time -f '%M' -o "$work/rss" env -u DISPLAY -u WAYLAND_DISPLAY KIVMAR_ARCHIVE="$work/archive.sqlite3" \
  "$prog" --batch --simulation "$work/board.ini" --settings "$work/settings.ini" --serial BENCH --out "$work" \
  > /dev/null 2>&1 || true
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" -v rss="$(tail -n 1 "$work/rss")" -v load="$(cut -d' ' -f1 /proc/loadavg)" 'BEGIN {
  wall = e - s
  printf "batch_wall_s %.2f  ideal 20.48  ratio %.3f (goal <= 1.03)\n", wall, wall / 20.48
  printf "batch_peak_rss_mb %.1f (goal <= 64)  load %s\n", rss / 1024, load
}'
