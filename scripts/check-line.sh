#!/usr/bin/env bash
# A line's parallel runs on the real program file: eight batch runs at once on one SQLite archive
# and on one PostgreSQL server (a server of the test's own), each round starting with no spool,
# every entry filed once under its own run key and none marked "Повтор записи"; eight runs with
# one serial into one folder in the same second, every file of every run there and its own; the
# time from the command to the first cycle. A line of figures per case for the closing note.
#   check-line.sh PROGRAM
# KIVMAR_LINE_ROUNDS: rounds of eight runs per archive (default 20); KIVMAR_LINE_FILE_ROUNDS:
# rounds of the folder case (default 3); KIVMAR_LINE_FIRST_CYCLE_LIMIT: seconds the median time to
# the first cycle may take (default 0.5). Exits 77 when everything else passed but no PostgreSQL
# server binaries (or no way to run them as an ordinary user) are there.
set -euo pipefail
export LC_ALL=C.UTF-8
prog=$(realpath "${1:?usage: check-line.sh PROGRAM}")
rounds=${KIVMAR_LINE_ROUNDS:-20}
file_rounds=${KIVMAR_LINE_FILE_ROUNDS:-3}
first_cycle_limit=${KIVMAR_LINE_FIRST_CYCLE_LIMIT:-0.5}
parallel=8
command -v jq > /dev/null || { echo "FAIL: jq is needed (scripts/install-deps.sh installs it)" >&2; exit 1; }

work=$(mktemp -d)
chmod 755 "$work"
pg=""
pg_user=()
# The server's tools as the server's user, from its own folder (one it may read).
pg_as() { (cd "$pg" && "${pg_user[@]}" "$@"); }
cleanup() {
  if [ -n "$pg" ] && [ -f "$pg/data/postmaster.pid" ]; then
    pg_as "$pg_bin/pg_ctl" -D "$pg/data" -m immediate -w stop > /dev/null 2>&1 || true
  fi
  [ -z "$pg" ] || rm -rf "$pg"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT
failures=()
fail() { failures+=("$*"); echo "FAIL: $*" >&2; }

# A copy of the program in a folder of the test's own, with a home of its own: the records folder,
# the local archive and the spool, wherever the program puts them, stay inside the test's folder.
mkdir -p "$work/bin" "$work/home" "$work/cfg" "$work/runtime"
chmod 700 "$work/runtime"
install -m 755 "$prog" "$work/bin/Kivmar_ADC"
environment=(-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u DBUS_SESSION_BUS_ADDRESS -u KIVMAR_ARCHIVE
             -u XDG_DOCUMENTS_DIR LANG=C.UTF-8 LC_ALL=C.UTF-8 HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
             XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/runtime")
run() { env "${environment[@]}" "$work/bin/Kivmar_ADC" "$@"; }

# Every channel judged against the fixture's ladder: a healthy board is ГОДЕН (status 0).
# The simulated fixture's example settings, the run in the background.
sed '/^\[Settings_CheckBox\]/a CheckBox_Settings_BackGround=1' "$(dirname "$0")/../docs/examples/simulated-fixture.ini" \
  > "$work/cfg/settings.ini"
printf '[Device0]\n' > "$work/healthy.ini"
batch=(--batch --settings "$work/cfg/settings.ini" --json)

# Spool files anywhere in the test's folder (its name has "spool" in it wherever it lies).
spools() { find "$work" -name '*spool*' -print; }

# One round: eight runs started together, serials L<round>-1..8, into one folder.
#   round_start ROUND ARCHIVE  -> $work/round/<i>.json, <i>.err, <i>.status
round_start() {
  local round=$1 archive=$2 i
  rm -rf "$work/round" "$work/out"
  mkdir -p "$work/round"
  for i in $(seq 1 "$parallel"); do
    (
      status=0
      run "${batch[@]}" --simulation "$work/healthy.ini" --serial "L$round-$i" --out "$work/out" \
        --archive "$archive" > "$work/round/$i.json" 2> "$work/round/$i.err" || status=$?
      echo "$status" > "$work/round/$i.status"
    ) &
  done
  wait
}

# The round's entries as the journal reads them, checked against the runs; adds to the case's
# figures: expected stored spooled lost duplicate-keys repeats extra-entries bad-statuses.
declare -A figures
round_check() {
  local round=$1 archive=$2 name=$3 journal="$work/round/journal.json" i status keys
  if ! run --journal --json --archive "$archive" > "$journal" 2> "$work/round/journal.err"; then
    fail "$name round $round: --journal failed: $(tail -n 3 "$work/round/journal.err")"
    echo '[]' > "$journal"
  fi
  # The key each run's entry carries in the journal; the run's own JSON says it when the journal
  # does not, so the figures still show which runs share one.
  keys=$(
    for i in $(seq 1 "$parallel"); do
      jq -r --arg s "L$round-$i" --slurpfile run "$work/round/$i.json" '
        [.[] | select(.serial == $s)] as $e
        | if ($e | length) > 0 and ($e[0] | has("run_key")) then $e[0].run_key
          else ($run[0].run_key // "") end' "$journal" 2> /dev/null || echo ""
    done
  )
  local stored spooled repeats extra duplicates missing_key wrong_key bad_status
  stored=$(jq --argjson n "$parallel" --arg r "L$round-" \
    '[range(1; $n + 1) as $i | select(any(.[]; .serial == ($r + ($i | tostring))))] | length' \
    "$journal")
  extra=$(jq --arg r "L$round-" '([.[] | select(.serial | startswith($r))] | length) - ([.[] | select(.serial | startswith($r)) | .serial] | unique | length)' "$journal")
  repeats=$(jq '[.[] | select(.refers_to != 0)] | length' "$journal")
  missing_key=$(jq '[.[] | select((has("run_key") | not) or .run_key == "")] | length' "$journal")
  duplicates=$(( $(printf '%s\n' "$keys" | grep -vc '^$' || true) - $(printf '%s\n' "$keys" | grep -v '^$' | sort -u | wc -l) ))
  spooled=0
  bad_status=0
  wrong_key=0
  for i in $(seq 1 "$parallel"); do
    grep -q "запись сохранена на этой станции" "$work/round/$i.err" && spooled=$((spooled + 1))
    status=$(cat "$work/round/$i.status")
    if [ "$status" -ne 0 ]; then
      bad_status=$((bad_status + 1))
      [ "${figures[$name.first_error]+x}" ] ||
        figures[$name.first_error]="run $i of round $round ended with $status: $(grep -v '^\[' "$work/round/$i.err" | tail -n 3 | tr '\n' ' ' || true)"
    fi
    # The journal's key of the entry is the key of the run that made it.
    jq -e --arg s "L$round-$i" --slurpfile run "$work/round/$i.json" \
      '[.[] | select(.serial == $s and has("run_key") and .run_key != ($run[0].run_key // ""))] | length == 0' \
      "$journal" > /dev/null 2>&1 || wrong_key=$((wrong_key + 1))
  done
  figures[$name.expected]=$(( ${figures[$name.expected]:-0} + parallel ))
  figures[$name.stored]=$(( ${figures[$name.stored]:-0} + stored ))
  figures[$name.spooled]=$(( ${figures[$name.spooled]:-0} + spooled ))
  figures[$name.lost]=$(( ${figures[$name.lost]:-0} + parallel - stored ))
  figures[$name.duplicates]=$(( ${figures[$name.duplicates]:-0} + duplicates ))
  figures[$name.repeats]=$(( ${figures[$name.repeats]:-0} + repeats ))
  figures[$name.extra]=$(( ${figures[$name.extra]:-0} + extra ))
  figures[$name.no_key]=$(( ${figures[$name.no_key]:-0} + missing_key ))
  figures[$name.wrong_key]=$(( ${figures[$name.wrong_key]:-0} + wrong_key ))
  figures[$name.bad_status]=$(( ${figures[$name.bad_status]:-0} + bad_status ))
}

# The case's line of figures, and its failures.
case_report() {
  local name=$1 what=$2 f
  for f in expected stored spooled lost duplicates repeats extra no_key wrong_key bad_status; do
    : "${figures[$name.$f]:=0}"
  done
  echo "line $name: $what: expected ${figures[$name.expected]} stored ${figures[$name.stored]}" \
    "spooled ${figures[$name.spooled]} lost ${figures[$name.lost]} duplicate-keys ${figures[$name.duplicates]}" \
    "repeats ${figures[$name.repeats]} (entries filed twice ${figures[$name.extra]}, without a run key" \
    "${figures[$name.no_key]}, with another run's key ${figures[$name.wrong_key]}, runs not ending 0" \
    "${figures[$name.bad_status]})"
  [ "${figures[$name.lost]}" -eq 0 ] || fail "$name: ${figures[$name.lost]} of ${figures[$name.expected]} entries not in the archive"
  [ "${figures[$name.duplicates]}" -eq 0 ] || fail "$name: ${figures[$name.duplicates]} runs share a run key with another"
  [ "${figures[$name.repeats]}" -eq 0 ] || fail "$name: ${figures[$name.repeats]} entries of their own runs marked \"Повтор записи\""
  [ "${figures[$name.extra]}" -eq 0 ] || fail "$name: ${figures[$name.extra]} entries filed more than once"
  [ "${figures[$name.no_key]}" -eq 0 ] || fail "$name: ${figures[$name.no_key]} journal entries without a run key"
  [ "${figures[$name.wrong_key]}" -eq 0 ] || fail "$name: ${figures[$name.wrong_key]} journal entries with a key not their run's"
  [ "${figures[$name.spooled]}" -eq 0 ] || fail "$name: ${figures[$name.spooled]} entries spooled while the archive was up"
  [ "${figures[$name.bad_status]}" -eq 0 ] || fail "$name: ${figures[$name.bad_status]} runs of a healthy board did not end 0 (first: ${figures[$name.first_error]})"
}

# Each round on a new archive and with no spool: the file (or database) is made by the runs
# themselves, all at once.
round_spool_free() {
  local left
  while IFS= read -r left; do rm -f "$left"; done < <(spools)
}

# a. Eight runs at once on one SQLite archive.
for round in $(seq 1 "$rounds"); do
  round_spool_free
  rm -f "$work"/line.sqlite3*
  round_start "$round" "$work/line.sqlite3"
  round_check "$round" "$work/line.sqlite3" sqlite
done
case_report sqlite "$rounds rounds of $parallel runs at once on one SQLite archive"

# c. Eight runs with one serial into one folder, started together: every run's five files there,
# each its own. The runs differ in their operator and in the voltage of channel 0 (so in the data
# file's codes), which is how a file is told to be of its run.
files_lost=0
files_foreign=0
files_total=0
files_present=0
same_second=0
volts_of() { awk -v i="$1" 'BEGIN { for (c = 0; c < 32; c++) printf "%s%g", (c ? "," : ""), (c ? 0.15 * (c + 1) : 0.5 + 0.25 * i) }'; }
for i in $(seq 1 "$parallel"); do printf '[Device0]\nNoise=0\nVolts=%s\n' "$(volts_of "$i")" > "$work/files-$i.ini"; done
for round in $(seq 1 "$file_rounds"); do
  rm -rf "$work/files" "$work/out" "$work"/files-*.sqlite3*
  mkdir -p "$work/files"
  for i in $(seq 1 "$parallel"); do
    (
      status=0
      run "${batch[@]}" --simulation "$work/files-$i.ini" --serial "SN-LINE" --operator "OP-$i" --out "$work/out" \
        --archive "$work/files-$i.sqlite3" > "$work/files/$i.json" 2> "$work/files/$i.err" || status=$?
      echo "$status" > "$work/files/$i.status"
    ) &
  done
  wait
  group=$(for i in $(seq 1 "$parallel"); do jq -r '.identity.end_unix // empty' "$work/files/$i.json" 2> /dev/null; done |
          sort | uniq -c | sort -rn | awk 'NR == 1 { print $1 }')
  [ "${group:-0}" -lt 2 ] || same_second=$((same_second + 1))
  # A run's set is every output of the list (five today); all runs write the same set.
  set_size=$(jq '.files | length' "$work/files/1.json" 2> /dev/null || echo 0)
  [ "$set_size" -ge 5 ] || fail "files round $round: run 1 lists $(jq -c '.files' "$work/files/1.json" 2> /dev/null)"
  for i in $(seq 1 "$parallel"); do
    files_total=$((files_total + set_size))
    status=$(cat "$work/files/$i.status")
    case "$status" in 0 | 1) ;; *) fail "files round $round: run $i ended with $status: $(grep -m 1 'Kivmar_ADC:' "$work/files/$i.err" || true)" ;; esac
    own="$work/files/$i.json"
    jq -e --argjson n "$set_size" '.files | length == $n' "$own" > /dev/null 2>&1 || fail "files round $round: run $i lists $(jq -c '.files' "$own" 2> /dev/null)"
    code=$(jq -r '.channels[0].last_code // empty' "$own" 2> /dev/null || true)
    average=$(jq -r '.channels[0].average // empty' "$own" 2> /dev/null || true)
    while IFS= read -r file; do
      if [ ! -s "$file" ]; then
        files_lost=$((files_lost + 1))
        continue
      fi
      mine=0
      case "$file" in
        # Channel 0 reads its own voltage in each run: its average, as the JSON writes it.
        *.summary.csv) [ -n "$average" ] && [ "$(sed -n '2{p;q}' "$file" | cut -d, -f4)" = "$average" ] && mine=1 ;;
        *.facts.csv) sed -n '2{p;q}' "$file" | grep -q ",OP-$i," && mine=1 ;;
        *.csv) [ -n "$code" ] && [ "$(sed -n '2{p;q}' "$file" | cut -d, -f3)" = "$code" ] && mine=1 ;;
        *.pdf)
          if command -v pdftotext > /dev/null; then
            pdftotext "$file" - 2> /dev/null | grep -x "OP-$i" > /dev/null && mine=1
          else
            head -c 4 "$file" | grep -q '%PDF' && mine=1
          fi
          ;;
        */result-*.json) jq -e --slurpfile run "$own" '.operator == $run[0].operator and .run_key == $run[0].run_key and
                  .identity == $run[0].identity and .channels[0].last_code == $run[0].channels[0].last_code' "$file" \
                  > /dev/null 2>&1 && mine=1 ;;
        # Another output: under the stem of the run's own set (its JSON's name).
        *) stem=$(jq -r '.files[] | select(test("/result-[^/]*[.]json$"))' "$own" 2> /dev/null | sed 's|.*/result-||; s|[.]json$||')
           [ -n "$stem" ] && case "$file" in *"-$stem".*) mine=1 ;; esac ;;
      esac
      [ "$mine" -eq 1 ] || { files_foreign=$((files_foreign + 1)); echo "  round $round run $i: $file is another run's" >&2; }
    done < <(jq -r '.files[]?' "$own" 2> /dev/null)
    files_lost=$((files_lost + set_size - $(jq '.files | length' "$own" 2> /dev/null || echo 0)))
  done
  # Every run's files are files of their own: no two runs list one path.
  listed=$(for i in $(seq 1 "$parallel"); do jq -r '.files[]?' "$work/files/$i.json" 2> /dev/null; done | sort -u |
           while IFS= read -r file; do [ -s "$file" ] && echo "$file"; done | wc -l)
  files_present=$((files_present + listed))
  [ "$listed" -eq $((set_size * parallel)) ] ||
    fail "files round $round: $listed different files there for $parallel runs of $set_size ($(find "$work/out" -type f | wc -l) in the folder)"
done
echo "line files: $file_rounds rounds of $parallel runs with one serial into one folder ($same_second with runs ending" \
  "in one second): files expected $files_total, different files there $files_present, listed but missing $files_lost," \
  "listed but another run's $files_foreign"
[ "$same_second" -gt 0 ] || fail "files: no round had two runs ending in one second; the case proved nothing"
[ "$files_lost" -eq 0 ] || fail "files: $files_lost of $files_total files of the runs missing"
[ "$files_foreign" -eq 0 ] || fail "files: $files_foreign of $files_total files listed by a run hold another run's records"

# The time from the command to the first cycle, with every check before the board is opened: a
# run alone, five times. The first progress line comes at a tenth of the cycles; the cycles before
# it took that tenth over the rate the line prints.
#   first_cycle_measure NAME ARCHIVE
first_cycle_measure() {
  local name=$1 archive=$2 attempt start seen median times=()
  rm -rf "$work/out"
  for attempt in 1 2 3 4 5; do
    start=$EPOCHREALTIME
    seen=$(
      { run "${batch[@]}" --simulation "$work/healthy.ini" --serial "T-$attempt" --out "$work/out" \
          --archive "$archive" 2>&1 > /dev/null || true; } |
        while IFS= read -r line; do
          case "$line" in 10%:*) echo "$EPOCHREALTIME $line" ;; esac
        done
    )
    [ -n "$seen" ] || { fail "first cycle ($name): no progress line from run $attempt"; continue; }
    times+=("$(awk -v s="$start" -v l="$seen" 'BEGIN {
      n = split(l, w, " "); cycles = 0; rate = 0
      for (k = 1; k <= n; k++) { if (w[k] == "цикл") cycles = w[k + 1]; if (w[k] == "Гц,") rate = w[k - 1] }
      printf "%.3f", w[1] - s - (rate > 0 ? cycles / rate : 0) }')")
  done
  [ "${#times[@]}" -gt 0 ] || return 0
  median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
  echo "line first cycle ($name): command to first cycle ${times[*]} s, median $median s (limit $first_cycle_limit s)"
  awk -v m="$median" -v l="$first_cycle_limit" 'BEGIN { exit !(m < l) }' ||
    fail "first cycle ($name): the median $median s is over $first_cycle_limit s"
}
first_cycle_measure sqlite "$work/time.sqlite3"

# b. Eight runs at once on one PostgreSQL server of the test's own, a new database each round.
pg_bin=${KIVMAR_PG_BINDIR:-}
if [ -z "$pg_bin" ]; then
  for version in 15 16 17 14 13; do
    if [ -x "/usr/lib/postgresql/$version/bin/initdb" ] && [ -x "/usr/lib/postgresql/$version/bin/pg_ctl" ]; then
      pg_bin=/usr/lib/postgresql/$version/bin
      break
    fi
  done
fi
skip=""
if [ -z "$pg_bin" ] || [ ! -x "$pg_bin/psql" ]; then
  skip="no PostgreSQL server binaries under /usr/lib/postgresql/*/bin (install postgresql or set KIVMAR_PG_BINDIR)"
elif [ "$(id -u)" -eq 0 ] && ! { command -v runuser > /dev/null && getent passwd nobody > /dev/null; }; then
  skip="running as root with no runuser or no user nobody to run the server as"
fi
if [ -z "$skip" ]; then
  # The server refuses to run as root: then it runs as nobody, in a folder that user owns, on a
  # Unix socket in that folder and no TCP.
  pg=$(mktemp -d /tmp/kivmar-pg-XXXXXX)
  chmod 755 "$pg"
  if [ "$(id -u)" -eq 0 ]; then
    chown nobody: "$pg"
    pg_user=(runuser -u nobody --)
  fi
  pg_as "$pg_bin/initdb" -D "$pg/data" -U postgres -A trust -E UTF8 --locale=C --no-sync \
    > "$work/initdb.out" 2>&1 || { cat "$work/initdb.out" >&2; echo "FAIL: initdb" >&2; exit 1; }
  printf "listen_addresses = ''\nunix_socket_directories = '%s'\nmax_connections = 40\nshared_buffers = 32MB\n" "$pg" |
    pg_as tee -a "$pg/data/postgresql.conf" > /dev/null
  printf 'fsync = off\nsynchronous_commit = off\nfull_page_writes = off\n' | pg_as tee -a "$pg/data/postgresql.conf" > /dev/null
  pg_as "$pg_bin/pg_ctl" -D "$pg/data" -l "$pg/server.log" -w -t 60 start > "$work/pg_ctl.out" 2>&1 ||
    { cat "$work/pg_ctl.out" "$pg/server.log" >&2; echo "FAIL: the server did not start" >&2; exit 1; }
  psql_admin() { "$pg_bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$pg" -U postgres -d postgres -c "$1"; }
  psql_admin "CREATE ROLE kivmar_line LOGIN" > /dev/null
  psql_admin "CREATE DATABASE line_time OWNER kivmar_line" > /dev/null
  first_cycle_measure postgresql "postgresql://kivmar_line@/line_time?host=$pg"
  for round in $(seq 1 "$rounds"); do
    psql_admin "CREATE DATABASE line_$round OWNER kivmar_line" > /dev/null
    url="postgresql://kivmar_line@/line_$round?host=$pg"
    round_spool_free
    round_start "$round" "$url"
    round_check "$round" "$url" postgresql
  done
  case_report postgresql "$rounds rounds of $parallel runs at once on one PostgreSQL server"
  pg_as "$pg_bin/pg_ctl" -D "$pg/data" -m fast -w -t 60 stop > /dev/null 2>&1 || true
fi

if [ "${#failures[@]}" -gt 0 ]; then
  echo "line: ${#failures[@]} failures" >&2
  exit 1
fi
if [ -n "$skip" ]; then
  echo "line: PostgreSQL case skipped: $skip"
  exit 77
fi
echo "line ok"
