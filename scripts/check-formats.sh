#!/usr/bin/env bash
# What a station's scripts read from the program, against the formats documented in docs/: every
# kivmar-run/1 output (the batch mode's --json, the result file, an archived result through
# --journal --entry) and the journal's JSON validate against their JSON Schemas with Debian's
# python3-jsonschema; the schemas refuse a renamed, missing, extra or mistyped key; and the
# journal's exit statuses on the real program file.
#   check-formats.sh PROGRAM
set -euo pipefail
prog=$(realpath "${1:?usage: check-formats.sh PROGRAM}")
docs=$(cd "$(dirname "$0")/../docs" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
# Debian's own interpreter, the one python3-jsonschema serves (another python3 may come first on
# the PATH).
python=/usr/bin/python3
"$python" -c "import jsonschema" 2> /dev/null ||
  fail "$python with Debian's python3-jsonschema is needed (scripts/install-deps.sh installs both)"
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
environment=(-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u DBUS_SESSION_BUS_ADDRESS LANG=C.UTF-8 LC_ALL=C.UTF-8
             KIVMAR_ARCHIVE="$work/archive.sqlite3" HOME="$work")
run() { env "${environment[@]}" "$prog" "$@"; }

# An archive that is not there is the journal's status 5, and is not made.
status=0
run --journal > /dev/null 2> "$work/missing.err" || status=$?
[ "$status" -eq 5 ] || fail "--journal on an archive that is not there ended with $status"
[ ! -e "$work/archive.sqlite3" ] || fail "--journal made the archive it was to read"
grep -q "^Kivmar_ADC: архив проверок не открыт: " "$work/missing.err" || fail "no reason: $(cat "$work/missing.err")"

# Runs whose outputs fill every part of the format: a good board, a broken divider with the
# self-test's findings, and the bare defaults (no channel judged).
# The simulated fixture's example settings, the run in the background.
sed '/^\[Settings_CheckBox\]/a CheckBox_Settings_BackGround=1' "$(dirname "$0")/../docs/examples/simulated-fixture.ini" \
  > "$work/settings.ini"
printf '[Device0]\n' > "$work/healthy.ini"
volts=$(awk 'BEGIN { for (c = 0; c < 32; c++) printf "%s%g", (c ? "," : ""), (c == 12 ? 2.5 : 0.15 * (c + 1)) }')
printf '[Device0]\nVolts=%s\n' "$volts" > "$work/broken.ini"
: > "$work/bare.ini"
runs=("healthy 0 --settings $work/settings.ini --simulation $work/healthy.ini --serial SN-1 --operator Иванов"
      "broken 1 --settings $work/settings.ini --simulation $work/broken.ini --serial SN-2 --self-test"
      "bare 1 --settings $work/bare.ini --simulation $work/healthy.ini")
for run_case in "${runs[@]}"; do
  read -r name expected options <<<"$run_case"
  status=0
  # shellcheck disable=SC2086  # the options are words without spaces
  run --batch $options --out "$work/out" --json > "$work/run-$name.json" 2> "$work/run-$name.err" || status=$?
  [ "$status" -eq "$expected" ] || fail "the $name run ended with $status: $(tail -n 3 "$work/run-$name.err")"
done

run --journal --json > "$work/journal.json" 2> "$work/journal.err" || fail "--journal --json ended with $?"
[ ! -s "$work/journal.err" ] || fail "--journal printed on standard error: $(cat "$work/journal.err")"
run --journal --simulated --json > "$work/journal-simulated.json" || fail "--journal --simulated --json ended with $?"
for id in $("$python" -c 'import json, sys; print(*(e["id"] for e in json.load(open(sys.argv[1]))))' \
              "$work/journal.json"); do
  run --journal --entry "$id" > "$work/entry-$id.json" || fail "--journal --entry $id ended with $?"
done
status=0
run --journal --entry 999999 > "$work/unknown.out" 2> "$work/unknown.err" || status=$?
[ "$status" -eq 6 ] || fail "--entry of an entry that is not there ended with $status"
[ ! -s "$work/unknown.out" ] || fail "--entry of an entry that is not there printed $(cat "$work/unknown.out")"
run --journal --json --limit 2 > "$work/journal-limit.json" || fail "--journal --json --limit 2 ended with $?"
# A standard output that takes nothing is status 4: a full disk, and a pipe whose reader has gone
# before the first byte (the status, not the broken pipe's signal).
status=0
run --journal --json > /dev/full 2> /dev/null || status=$?
[ "$status" -eq 4 ] || fail "--journal --json into a full disk ended with $status"
status=$("$python" -c '
import os, subprocess, sys
reader, writer = os.pipe()
os.close(reader)
print(subprocess.run(sys.argv[1:], stdout=writer, stderr=subprocess.DEVNULL).returncode)' \
  env "${environment[@]}" "$prog" --journal --json)
[ "$status" -eq 4 ] || fail "--journal --json into a pipe with no reader ended with $status"

"$python" - "$docs" "$work" <<'PY'
import copy, glob, json, os, sys, warnings
import jsonschema

docs, work = sys.argv[1], sys.argv[2]
warnings.simplefilter("ignore", DeprecationWarning)  # RefResolver, the API of Debian 12's jsonschema


def load(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def validator(name):
    path = os.path.join(docs, name)
    schema = load(path)
    jsonschema.Draft202012Validator.check_schema(schema)
    # The journal's schema names the run's parts by their file, beside it.
    store = {"file://" + os.path.join(docs, "kivmar-run-1.schema.json"): load(os.path.join(docs, "kivmar-run-1.schema.json"))}
    resolver = jsonschema.RefResolver(base_uri="file://" + path, referrer=schema, store=store)
    return jsonschema.Draft202012Validator(schema, resolver=resolver)


run_schema = validator("kivmar-run-1.schema.json")
journal_schema = validator("kivmar-journal.schema.json")


def valid(schema, document, what):
    errors = sorted(schema.iter_errors(document), key=lambda e: list(e.absolute_path))
    if errors:
        sys.exit("FAIL: %s: %s at %s" % (what, errors[0].message, "/".join(map(str, errors[0].absolute_path))))


runs = {name: load(os.path.join(work, "run-%s.json" % name)) for name in ("healthy", "broken", "bare")}
results = glob.glob(os.path.join(work, "out", "result-*.json"))
entries = glob.glob(os.path.join(work, "entry-*.json"))
assert len(results) == 3 and len(entries) == 3, (results, entries)
for name, document in runs.items():
    valid(run_schema, document, "the %s run's --json" % name)
for path in results + entries:
    valid(run_schema, load(path), os.path.basename(path))
# Every part of the format was met: a self-test's findings, figures of no channel judged.
assert runs["broken"]["self_test"]["findings"] and runs["healthy"]["self_test"] is None
assert {c["status"] for c in runs["bare"]["channels"]} == {"не проверялся"}
assert {c["status"] for c in runs["broken"]["channels"]} == {"годен", "не годен"}

journal = load(os.path.join(work, "journal.json"))
assert len(journal) == 3, journal
valid(journal_schema, journal, "--journal --json")
valid(journal_schema, load(os.path.join(work, "journal-simulated.json")), "--journal --simulated --json")
# --limit: the newest entries of the whole listing, as many as asked.
limited = load(os.path.join(work, "journal-limit.json"))
valid(journal_schema, limited, "--journal --json --limit 2")
assert limited == journal[:2], limited
# --entry prints the run's whole result, as the batch mode printed it.
by_key = {d["run_key"]: d for d in runs.values()}
for entry in journal:
    printed = load(os.path.join(work, "entry-%d.json" % entry["id"]))
    assert printed == by_key[entry["run_key"]], entry["id"]
    assert entry["identity"] == printed["identity"] and entry["simulated"] is printed["simulated"] is True

# Strict: a key renamed, missing, added or of another type is refused.
def refused(schema, document, change, what):
    changed = copy.deepcopy(document)
    change(changed)
    if not list(schema.iter_errors(changed)):
        sys.exit("FAIL: the schema takes %s" % what)


def rename(d, old, new):
    d[new] = d.pop(old)


good = runs["broken"]
for change, what in [
    (lambda d: rename(d, "judgement", "judgment"), "a renamed key"),
    (lambda d: d["identity"].pop("device_file"), "a missing identity key"),
    (lambda d: d["channels"][3].pop("spread_max"), "a channel without spread_max"),
    (lambda d: d["channels"][0].update(extra=1), "an unknown channel key"),
    (lambda d: rename(d["channels"][0]["out_of_tolerance"], "Uсчит.", "Uсчит"), "a renamed tolerance"),
    (lambda d: d.update(cycles_stored="32000"), "a number as text"),
    (lambda d: d["tolerances"].update(inputs="0.17"), "a tolerance as text"),
    (lambda d: d.update(verdict="PASSED"), "an unknown verdict"),
    (lambda d: d.update(verdict="ГОДЕН"), "a simulated run judged ГОДЕН"),
    (lambda d: d["channels"].pop(), "31 channels"),
    (lambda d: d.update(format="kivmar-run/2"), "another format"),
    (lambda d: d["self_test"]["findings"][0].pop("error"), "a finding without its kind"),
]:
    refused(run_schema, good, change, what)
for change, what in [
    (lambda d: rename(d[0], "simulated", "simulation"), "a renamed entry key"),
    (lambda d: d[0].pop("identity"), "an entry without its identity"),
    (lambda d: d[0]["identity"].pop("library"), "an identity without its library"),
    (lambda d: d[0].update(id=str(d[0]["id"])), "an id as text"),
    (lambda d: d[0].update(extra=True), "an unknown entry key"),
    (lambda d: d[0].update(failed_channels=[32]), "a channel beyond 31"),
]:
    refused(journal_schema, journal, change, what)
PY
echo "formats ok"
