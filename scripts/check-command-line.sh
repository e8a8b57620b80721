#!/usr/bin/env bash
# The program's options on the real program file, with no display at all: help and version
# print and end with 0, a refused option ends with 2 before any window is tried.
#   check-command-line.sh PROGRAM
set -euo pipefail
prog=${1:?usage: check-command-line.sh PROGRAM}
fail() { echo "FAIL: $*" >&2; exit 1; }
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prog" "$@"; }

out=$(run --help) || fail "--help ended with $?"
grep -q -- "--driver NAME" <<<"$out" || fail "--help does not name --driver"
grep -q -- "--simulation FILE" <<<"$out" || fail "--help does not name --simulation"
out=$(run --version) || fail "--version ended with $?"
[ "$out" = "Кивмар PCI-1713x v.1.3.0.0" ] || fail "--version printed '$out'"
for bad in "--bogus" "--driver advantech" "--driver comedi --simulation /tmp/x.ini" "--driver" \
           "--driver simulated --driver comedi" "--simulation /tmp/a.ini --simulation=/tmp/b.ini" \
           "--batch --json --json" "--journal --journal" "-h --help" \
           "--journal --since 2026-13-45" "--journal --since yesterday" \
           "--journal --limit 0" "--journal --limit many" "--limit 5"; do
  status=0
  err=$(run $bad 2>&1 >/dev/null) || status=$?
  [ "$status" -eq 2 ] || fail "'$bad' ended with $status"
  grep -q "^Kivmar_ADC: " <<<"$err" || fail "'$bad' gave no reason"
  grep -qi "display" <<<"$err" && fail "'$bad' went as far as the display"
done
echo "command line ok"
