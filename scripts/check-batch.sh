#!/usr/bin/env bash
# The batch mode and the journal on the real program file, with no display, sound device or
# session bus: verdicts and exit statuses, the outputs, a signal mid-run (also while one read is
# slow), a refused folder, a hostile serial found again in the archive as typed, a standard
# output that takes no JSON.
#   check-batch.sh PROGRAM
set -euo pipefail
prog=$(realpath "${1:?usage: check-batch.sh PROGRAM}")
work=$(mktemp -d)
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
environment=(-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u DBUS_SESSION_BUS_ADDRESS LANG=C.UTF-8 LC_ALL=C.UTF-8
             KIVMAR_ARCHIVE="$work/archive.sqlite3" HOME="$work")
run() { env "${environment[@]}" "$prog" "$@"; }
# The program itself in place of a background subshell, so a signal sent to its process id
# reaches it (a script's background subshell ignores SIGINT).
exec_run() { exec env "${environment[@]}" "$prog" "$@"; }
json() { python3 -c "import json,sys; d=json.load(open(sys.argv[1])); $2" "$1"; }

# The simulated fixture's example settings, the run in the background.
sed '/^\[Settings_CheckBox\]/a CheckBox_Settings_BackGround=1' "$(dirname "$0")/../docs/examples/simulated-fixture.ini" \
  > "$work/settings.ini"
printf '[Device0]\n' > "$work/healthy.ini"
volts=$(awk 'BEGIN { for (c = 0; c < 32; c++) printf "%s%g", (c ? "," : ""), (c == 12 ? 2.5 : 0.15 * (c + 1)) }')
printf '[Device0]\nVolts=%s\n' "$volts" > "$work/broken.ini"
printf '[Device0]\nOpenStatus=4122\nOpenFailsFromCall=2\n' > "$work/no-open.ini"
printf '[Device0]\nScanMicroseconds=100\n' > "$work/slow.ini"
common=(--batch --settings "$work/settings.ini")

# A healthy board: 0 by the figures, while every output says the run was simulated.
status=0
run "${common[@]}" --simulation "$work/healthy.ini" --serial SN-1 --operator "Иванов" --out "$work/out" --json \
  > "$work/healthy.json" 2> "$work/healthy.err" || status=$?
[ "$status" -eq 0 ] || { cat "$work/healthy.err" >&2; fail "healthy board ended with $status"; }
json "$work/healthy.json" '
assert d["format"] == "kivmar-run/1"
assert d["verdict"] == "ИМИТАЦИЯ" and d["judgement"] == "ГОДЕН" and d["simulated"] is True, d["verdict"]
assert d["cycles_stored"] == 32000 and len(d["channels"]) == 32
assert all(c["judged"] and not c["failed"] for c in d["channels"])
assert d["serial"] == "SN-1" and d["operator"] == "Иванов"
import os
kinds = (".summary.csv", ".facts.csv", ".pdf", ".json")
assert all(any(f.endswith(k) for f in d["files"]) for k in kinds + (".csv",)), d["files"]
assert len(set(d["files"])) == len(d["files"]) and all(os.path.getsize(f) > 0 for f in d["files"]), d["files"]
assert d["tolerances"]["inputs"] == 0.17 and d["channels"][0]["expected"] == 0.15, d["tolerances"]
' || fail "healthy board's JSON"
jq -e '.tolerances.inputs == 0.17 and .tolerances.offset_accounts == 0.00114' "$work/healthy.json" > /dev/null \
  || fail "the tolerances do not read as typed: $(jq -c .tolerances "$work/healthy.json")"
# The summary and the facts as a script's CSV reader takes them: each one rectangular table, every
# figure a number written as the shortest text that is its value, texts as typed.
python3 - "$work/healthy.json" <<'PY' || fail "the summary and the facts as tables"
import csv, json, sys
d = json.load(open(sys.argv[1]))
def table(ending):
    path = [f for f in d["files"] if f.endswith(ending)][0]
    with open(path, encoding="utf-8-sig", newline="") as f:
        rows = list(csv.reader(f))
    assert rows and all(len(r) == len(rows[0]) for r in rows), (path, [len(r) for r in rows])
    return [dict(zip(rows[0], r)) for r in rows[1:]]
summary = table(".summary.csv")
assert len(summary) == 32, len(summary)
for row, c in zip(summary, d["channels"]):
    for column in ("Канал", "Uрасч.", "Uсчит.ср.", "Uразбр. макс.", "Uразбр.ср.", "Kмасшт.ср.расч."):
        float(row[column])
    assert int(row["Канал"]) == c["index"] and float(row["Uрасч."]) == c["expected"], (row, c["expected"])
    assert float(row["Uсчит.ср."]) == c["average"] and float(row["Kмасшт.ср.расч."]) == c["scale"], row
    assert row["Проверялся"] == "да" and row["Вне допуска"] == "", row
assert summary[0]["Uрасч."] == "0.15" and summary[1]["Uрасч."] == "0.3", summary[0]
facts = table(".facts.csv")
assert len(facts) == 1, facts
f = facts[0]
for column in ("Плата №", "Частота запрошенная (Гц)", "Частота достигнутая (Гц)", "Допуск Uсмещ.расч. (В)",
               "Допуск Uразбр.ср. (В)", "Допуск Uразбр. макс. (В)", "Допуск перепада Uсчит. (В)", "Циклов сохранено"):
    float(f[column])
assert f["Допуск перепада Uсчит. (В)"] == "0.17" and f["Допуск Uсмещ.расч. (В)"] == "0.00114", f
assert f["Имитация"] == "да" and f["Оператор"] == "Иванов" and f["Заводской номер"] == "SN-1", f
assert f["Итог"] == "ИМИТАЦИЯ" and f["Итог по показаниям"] == "ГОДЕН" and f["Циклов сохранено"] == "32000", f
PY
head -c 4 "$work"/out/report-SN-1-*.pdf | grep -q '%PDF' || fail "the report is no PDF"

# The example settings for the simulated fixture, as the README's first batch run uses them, on
# the default simulated board: 0, every channel judged and good, and the self-test finds no fault
# in the fixture (the simulated noise may leave the spread's note, never a step's or a channel's).
example="$(dirname "$(realpath "${BASH_SOURCE[0]}")")/../docs/examples/simulated-fixture.ini"
status=0
env -u KIVMAR_SIMULATION "${environment[@]}" "$prog" --batch --settings "$example" --self-test --out "$work/example" \
  --archive "$work/example.sqlite3" --json > "$work/example.json" 2> "$work/example.err" || status=$?
[ "$status" -eq 0 ] || { cat "$work/example.err" >&2; fail "the example settings ended with $status"; }
json "$work/example.json" '
assert d["judgement"] == "ГОДЕН" and d["cycles_stored"] == 32000, (d["judgement"], d["reasons"])
assert all(c["judged"] and c["status"] == "годен" for c in d["channels"]), [c["status"] for c in d["channels"]]
assert [round(c["expected"], 6) for c in d["channels"]] == [round(0.15 * (n + 1), 6) for n in range(32)]
findings = d["self_test"]["findings"]
assert not any(f["error"] for f in findings), findings
assert all(f["text"].startswith("Разброс девиации напряжений между каналами больше 0.5% ") for f in findings), findings
' || fail "the example settings' run"

# A broken divider: 1, the channel named.
status=0
run "${common[@]}" --simulation "$work/broken.ini" --serial SN-2 --out "$work/out" --json > "$work/broken.json" \
  2> /dev/null || status=$?
[ "$status" -eq 1 ] || fail "broken divider ended with $status"
json "$work/broken.json" 'assert any(r.startswith("Канал 12: вне допуска") for r in d["reasons"]), d["reasons"]' \
  || fail "broken divider's reasons"

# The board refuses to open at the run's start: 3, the driver's message on standard error.
status=0
run "${common[@]}" --simulation "$work/no-open.ini" --out "$work/out" > /dev/null 2> "$work/no-open.err" || status=$?
[ "$status" -eq 3 ] || fail "a board that does not open ended with $status"
grep -q "DRV_DeviceOpen" "$work/no-open.err" || fail "no driver message: $(cat "$work/no-open.err")"

# Bad usage: 2.
status=0
run --batch --board x > /dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "--board x ended with $status"

# What cannot be right is refused before the board is opened: 2, the reason on standard error,
# a password never printed, nothing written.
printf '[Device0]\nVoltageStatus=4122\nVoltageFailsFromCall=3\n' > "$work/short.ini"
mkfifo "$work/pipe"
for archive in ":memory:" "$work" /dev/null "$work/pipe" "postgresql://kivmar:Sekr3t@archive-host/kivmar" \
               "postgresql://kivmar%3ASekr3t@archive-host/kivmar" "postgresql://archive-host/kivmar?PASSWORD=Sekr3t" \
               "postgresql:///kivmar"; do
  status=0
  run "${common[@]}" --simulation "$work/short.ini" --archive "$archive" --out "$work/refused" > "$work/refused.out" \
    2> "$work/refused.err" || status=$?
  [ "$status" -eq 2 ] || fail "--archive '$archive' ended with $status"
  grep -q "^Kivmar_ADC: архив проверок не принят: " "$work/refused.err" || fail "no reason for '$archive'"
  grep -q "Sekr3t" "$work/refused.out" "$work/refused.err" && fail "the password of '$archive' was printed"
  [ ! -e "$work/refused" ] || [ -z "$(ls -A "$work/refused")" ] || fail "'$archive' let the run write"
  status=0
  run --journal --archive "$archive" > /dev/null 2> "$work/refused.err" || status=$?
  [ "$status" -eq 2 ] || fail "--journal --archive '$archive' ended with $status"
  grep -q "Sekr3t" "$work/refused.err" && fail "the journal printed the password of '$archive'"
done
truncate -s 17M "$work/big.ini"
status=0
run --batch --settings "$work/big.ini" --simulation "$work/short.ini" --out "$work/refused" > /dev/null \
  2> "$work/refused.err" || status=$?
[ "$status" -eq 2 ] || fail "a settings file over the limit ended with $status"
grep -q "не читается: файл больше 16 МБ" "$work/refused.err" || fail "no reason: $(cat "$work/refused.err")"

# A bare settings name is the file in the current folder: the records go there, not to /; the
# default archive stays the station's, beside the program's own settings (a copy of the program
# here, so the build folder gets none).
mkdir "$work/bare" "$work/bin"
cp "$prog" "$work/bin/Kivmar_ADC"
cp "$work/settings.ini" "$work/bare/station.ini"
status=0
(cd "$work/bare" && env "${environment[@]}" env -u KIVMAR_ARCHIVE "$work/bin/Kivmar_ADC" --batch \
  --settings station.ini --simulation "$work/short.ini" > /dev/null 2> "$work/bare.err") || status=$?
[ "$status" -eq 1 ] || fail "a bare settings name ended with $status: $(cat "$work/bare.err")"
[ -s "$work/bin/archive.sqlite3" ] || fail "the archive is not the station's, beside the program's settings"
[ ! -e "$work/bare/archive.sqlite3" ] || fail "the archive followed the bare settings file"
ls "$work"/bare/run-*.csv > /dev/null || fail "the records are not beside the bare settings file"

# SIGINT during the run: stopped as "СТОП", the cycles stored written, 1.
(exec_run "${common[@]}" --simulation "$work/slow.ini" --serial SN-3 --out "$work/int" --json > "$work/int.json" \
  2> /dev/null) &
pid=$!
sleep 1.5
kill -INT "$pid"
status=0
wait "$pid" || status=$?
[ "$status" -eq 1 ] || fail "an interrupted run ended with $status"
json "$work/int.json" '
assert d["interrupted"] is True and 0 < d["cycles_stored"] < 32000, d["cycles_stored"]
rows = sum(1 for _ in open([f for f in d["files"] if f.endswith(".csv") and not f.endswith((".summary.csv", ".facts.csv"))][0])) - 1
assert rows == d["cycles_stored"], (rows, d["cycles_stored"])
assert "Прогон прерван сигналом завершения." in d["reasons"]
' || fail "interrupted run's outputs"

# A folder the operator may not write: 4, and nothing there is touched.
if [ "$(id -u)" -eq 0 ] && command -v runuser > /dev/null; then
  mkdir "$work/locked"
  echo "KEEP" > "$work/locked/keep.txt"
  chmod 755 "$work/locked"
  # A copy the operator may run wherever the build lies (a clone in root's own folder, say).
  install -m 755 "$prog" "$work/Kivmar_ADC"
  status=0
  runuser -u nobody -- env -u DISPLAY -u WAYLAND_DISPLAY LANG=C.UTF-8 HOME="$work" \
    KIVMAR_ARCHIVE="$work/nobody.sqlite3" "$work/Kivmar_ADC" "${common[@]}" --simulation "$work/healthy.ini" \
    --out "$work/locked" > /dev/null 2> "$work/locked.err" || status=$?
  [ "$status" -eq 4 ] || fail "a folder that refuses ended with $status: $(cat "$work/locked.err")"
  [ "$(ls "$work/locked")" = "keep.txt" ] && [ "$(cat "$work/locked/keep.txt")" = "KEEP" ] || fail "the folder changed"
fi

# A hostile serial is stored and found as typed.
hostile="'); DROP TABLE runs; --"
run "${common[@]}" --simulation "$work/healthy.ini" --serial "$hostile" --out "$work/out" > /dev/null 2>&1 \
  || fail "the hostile serial's run failed"
run --journal --serial "DROP TABLE" --json > "$work/journal.json" || fail "--journal ended with $?"
json "$work/journal.json" '
assert len(d) == 1 and d[0]["serial"] == "'"'"'); DROP TABLE runs; --", d
assert {"id", "time", "serial", "operator", "station", "board", "verdict", "reasons"} <= set(d[0])
' || fail "the journal's entry of the hostile serial"
run --journal --json > "$work/all.json" || fail "--journal ended with $?"
json "$work/all.json" 'assert len(d) == 4, len(d)' || fail "every batch run is one entry"
# --json to a standard output that cannot be written: 4, whether it is full or closed.
for target in /dev/full closed; do
  status=0
  if [ "$target" = closed ]; then
    run "${common[@]}" --simulation "$work/healthy.ini" --out "$work/out" --json >&- 2> "$work/stdout.err" || status=$?
  else
    run "${common[@]}" --simulation "$work/healthy.ini" --out "$work/out" --json > "$target" 2> "$work/stdout.err" \
      || status=$?
  fi
  [ "$status" -eq 4 ] || fail "--json to a $target standard output ended with $status: $(cat "$work/stdout.err")"
  grep -q "JSON" "$work/stdout.err" || fail "no word of the lost JSON: $(cat "$work/stdout.err")"
done

# SIGTERM while one read takes a minute: the run ends within about a second, as "СТОП", with its
# result. A read longer than a minute is refused as a bad scenario value, its file and line named.
printf '[Device0]\nScanMicroseconds=60000000\n' > "$work/minute.ini"
(exec_run "${common[@]}" --simulation "$work/minute.ini" --out "$work/minute" --json > "$work/minute.json" \
  2> /dev/null) &
pid=$!
sleep 1
kill -TERM "$pid"
signalled=$(date +%s%N)
status=0
wait "$pid" || status=$?
took_ms=$(( ($(date +%s%N) - signalled) / 1000000 ))
[ "$status" -eq 1 ] || fail "a run signalled during a slow read ended with $status"
[ "$took_ms" -lt 2000 ] || fail "a run signalled during a slow read took $took_ms ms to end"
json "$work/minute.json" 'assert d["interrupted"] is True and d["cycles_stored"] >= 1, d["cycles_stored"]' \
  || fail "the slow run's result"
printf '[Device0]\nScanMicroseconds=60000001\n' > "$work/too-slow.ini"
status=0
run "${common[@]}" --simulation "$work/too-slow.ini" --out "$work/out" > /dev/null 2> "$work/too-slow.err" || status=$?
[ "$status" -eq 3 ] || fail "a scan over a minute ended with $status"
grep -q "too-slow.ini, line 2: ScanMicroseconds above 60000000" "$work/too-slow.err" \
  || fail "the bad scan time is not named: $(cat "$work/too-slow.err")"

# A read failing at cycle 25000 (paced at 100 kHz so the run stays short): 1 with the result of
# the 25000 cycles stored, not 3 as a board that never ran.
{ cat "$work/settings.ini"; echo "Edit_Settings_Board_Frequency=100000"; } > "$work/fast.ini"
printf '[Device0]\nVoltageStatus=5001\nVoltageFailsFromCall=25001\n' > "$work/late-failure.ini"
status=0
run --batch --settings "$work/fast.ini" --simulation "$work/late-failure.ini" --out "$work/late" --json \
  > "$work/late.json" 2> "$work/late.err" || status=$?
[ "$status" -eq 1 ] || fail "a read failing at cycle 25000 ended with $status: $(tail -3 "$work/late.err")"
json "$work/late.json" '
assert d["cycles_stored"] == 25000 and not d["interrupted"], d["cycles_stored"]
assert any(r.startswith("Отказ при работе с платой: ") for r in d["reasons"]), d["reasons"]
' || fail "the late failure's result"


# A relative --out: the JSON keeps the files' absolute paths.
(cd "$work" && run "${common[@]}" --simulation healthy.ini --serial SN-R --out rel --archive "$work/rel.sqlite3" \
  --json > "$work/rel.json" 2> /dev/null) || fail "the run into a relative folder ended with $?"
json "$work/rel.json" '
import os
assert len(d["files"]) >= 5 and all(f.startswith("'"$work"'/rel/") for f in d["files"]), d["files"]
assert all(os.path.isfile(f) for f in d["files"])
' || fail "the paths of a run into a relative folder"

# Eight runs at once into one folder, one serial, started at the turn of a second so that they end
# in the same one: every file of every run is there, each set its own run's.
sleep "$(python3 -c 'import time; print(1 - time.time() % 1)')"
pids=()
for i in $(seq 1 8); do
  run "${common[@]}" --simulation "$work/healthy.ini" --serial "ПЛ-0007" --operator "op-$i" --out "$work/same" \
    --archive "$work/same-$i.sqlite3" > /dev/null 2> "$work/same-$i.err" &
  pids+=($!)
done
for i in $(seq 1 8); do
  wait "${pids[$((i - 1))]}" || fail "parallel run $i ended with $?: $(cat "$work/same-$i.err")"
done
python3 - "$work/same" <<'PY' || fail "the files of eight runs of one serial"
import csv, glob, json, os, sys
sets = [json.load(open(f)) for f in sorted(glob.glob(os.path.join(sys.argv[1], "result-*.json")))]
assert len(sets) == 8, len(sets)
files = [f for d in sets for f in d["files"]]
assert len(files) == 8 * len(sets[0]["files"]) >= 40 and len(set(files)) == len(files), files
assert sorted(os.listdir(sys.argv[1])) == sorted(os.path.basename(f) for f in files), os.listdir(sys.argv[1])
for d in sets:
    assert all(os.path.isabs(f) and "ПЛ-0007" in f for f in d["files"]), d["files"]
    facts = [f for f in d["files"] if f.endswith(".facts.csv")][0]
    with open(facts, encoding="utf-8-sig", newline="") as f:
        header, values = csv.reader(f)
    assert dict(zip(header, values))["Оператор"] == d["operator"], facts
assert sorted(d["operator"] for d in sets) == sorted("op-%d" % i for i in range(1, 9))
PY
echo "batch ok"
