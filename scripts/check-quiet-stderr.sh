#!/usr/bin/env bash
# A batch run and a journal run started bare, as a script or a service starts them (no display,
# no runtime folder, no locale): standard error holds the program's own lines only, never Qt's
# words, and no runtime folder is left behind in the temporary folder.
#   check-quiet-stderr.sh PROGRAM
set -euo pipefail
program=$(realpath "${1:?usage: check-quiet-stderr.sh PROGRAM}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
mkdir "$work/tmp" "$work/home"
bare=(env -i PATH=/usr/bin:/bin HOME="$work/home" TMPDIR="$work/tmp")
# The sanitizer build's own settings (its leak suppressions) stay.
for name in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS; do
  [ -z "${!name:-}" ] || bare+=("$name=${!name}")
done

# Qt's own complaints start with a class or a category name ("QStandardPaths: ...",
# "qt.qpa.plugin: ...") or with its warning words; the program's own lines never do.
qt_noise='^(Q[A-Za-z]+(::[A-Za-z]+)?:|qt\.[a-z.]+:|Warning:|This plugin does not support)'
quiet() {
  local what=$1 errors=$2
  if grep -Eq "$qt_noise" "$errors"; then
    cat "$errors" >&2
    fail "$what: Qt's messages on standard error"
  fi
  if [ -n "$(ls -A "$work/tmp")" ]; then
    ls -la "$work/tmp" >&2
    fail "$what left files in the temporary folder"
  fi
}

status=0
"${bare[@]}" "$program" --batch --driver simulated --serial SN-QUIET --out "$work/out" \
  --archive "$work/archive.sqlite3" >"$work/batch.out" 2>"$work/batch.err" || status=$?
[ "$status" -le 1 ] || { cat "$work/batch.err" >&2; fail "the batch run ended with $status"; }
[ -s "$work/batch.err" ] || fail "the batch run printed nothing on standard error (its progress goes there)"
quiet "the batch run" "$work/batch.err"

status=0
"${bare[@]}" "$program" --journal --archive "$work/archive.sqlite3" >"$work/journal.out" 2>"$work/journal.err" || status=$?
[ "$status" -eq 0 ] || { cat "$work/journal.err" >&2; fail "the journal ended with $status"; }
grep -q "SN-QUIET" "$work/journal.out" || fail "the journal does not show the run"
quiet "the journal" "$work/journal.err"
[ ! -s "$work/journal.err" ] || { cat "$work/journal.err" >&2; fail "the journal printed on standard error"; }
echo "quiet ok"
