#!/usr/bin/env bash
# How long a batch run takes from the command to its first cycle on the simulated board, with
# every check made before the board is opened (settings file, output folder, the archive's URL
# and one opening of the archive). The scenario's first read fails, so the process ends at its
# first cycle: its wall time is the start-up, the first cycle and the way out (an upper bound of
# the start-up). Prints the median, min and max of RUNS runs for an SQLite archive already there,
# one made by the run, and a PostgreSQL server that is away (the spool takes the entry).
#   bench/batch_start.sh PROGRAM [RUNS]
set -euo pipefail
prog=$(realpath "${1:?usage: batch_start.sh PROGRAM [RUNS]}")
runs=${2:-11}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '[Device0]\nVoltageStatus=4122\nVoltageFailsFromCall=1\n' > "$work/board.ini"
printf '[Settings_CheckBox]\nCheckBox_Settings_BackGround=1\n' > "$work/settings.ini"
mkdir "$work/no-server"

# One run's wall time in milliseconds; the archive named by $1 ("fresh" makes a new file each time).
one() {
  local archive=$1
  [ "$archive" = fresh ] && archive="$work/fresh-$RANDOM$RANDOM.sqlite3"
  local start end
  start=$(date +%s%N)
  env -u DISPLAY -u WAYLAND_DISPLAY KIVMAR_ARCHIVE="$archive" HOME="$work" "$prog" --batch \
    --simulation "$work/board.ini" --settings "$work/settings.ini" --out "$work/out" > /dev/null 2>&1 || true
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

measure() {
  local name=$1 archive=$2
  one "$archive" > /dev/null  # warm-up: the program file and Qt's plugins in the page cache
  for _ in $(seq "$runs"); do one "$archive"; done | sort -n | awk -v name="$name" -v n="$runs" '
    { t[NR] = $1 }
    END { printf "batch_start_ms %-14s median %d  min %d  max %d  (%d runs, budget 500)\n", name, t[int((n + 1) / 2)], t[1], t[n], n }'
}

measure sqlite "$work/archive.sqlite3"
measure sqlite-new fresh
measure server-away "postgresql://kivmar@/kivmar?host=$work/no-server"
echo "load $(cut -d' ' -f1-3 /proc/loadavg)"
