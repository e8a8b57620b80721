#!/usr/bin/env bash
# The program's window on a real X server (a private Xvfb): its window class is the one the
# desktop entries name (StartupWMClass) and it carries the icon; a window destroyed from outside
# (xdotool windowclose: no close event) ends the program with its settings saved. Without X11,
# where only Wayland is offered, the program says it needs X11 instead of Qt aborting.
#   check-window-x11.sh PROGRAM
# Ends with 77 (skipped) when Xvfb, xdotool or xprop is missing.
set -euo pipefail
prog=$(readlink -f "${1:?usage: check-window-x11.sh PROGRAM}")
here=$(cd "$(dirname "$0")/.." && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
scratch=$(mktemp -d)
xpid=
ppid=
cleanup() {
  [ -n "$ppid" ] && kill "$ppid" 2>/dev/null || true
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# Only Wayland: a clear line and status 1, not Qt's abort (134).
for case in "WAYLAND_DISPLAY=wayland-0 XDG_SESSION_TYPE=wayland" "WAYLAND_DISPLAY=wayland-0 QT_QPA_PLATFORM=wayland"; do
  status=0
  err=$(env -u DISPLAY -u QT_QPA_PLATFORM $case "$prog" 2>&1 >/dev/null) || status=$?
  [ "$status" -eq 1 ] || fail "with $case the program ended with $status: $err"
  grep -q "^Kivmar_ADC: .*X11" <<<"$err" || fail "with $case the program did not say it needs X11: $err"
done

for tool in Xvfb xdotool xprop; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/install-deps.sh installs it)"; exit 77; }
done

# A portable copy in a folder of its own keeps Settings.ini beside it.
cp "$prog" "$scratch/Kivmar_ADC"
# The server picks a free display number itself and writes it once it accepts clients.
Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
xpid=$!
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
[ -s "$scratch/display" ] || fail "Xvfb did not start: $(cat "$scratch/xvfb.log")"
display=":$(head -n 1 "$scratch/display")"
env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY=$display "$scratch/Kivmar_ADC" >"$scratch/out.log" 2>&1 &
ppid=$!

window=$(DISPLAY=$display timeout 30 xdotool search --sync --onlyvisible --class Kivmar_ADC | sed -n 1p) ||
  fail "no window of class Kivmar_ADC appeared: $(cat "$scratch/out.log")"
class=$(DISPLAY=$display xprop -id "$window" WM_CLASS)
for entry in "$here"/packaging/kivmar-adc*.desktop; do
  wanted=$(sed -n 's/^StartupWMClass=//p' "$entry")
  [ -n "$wanted" ] || fail "$(basename "$entry") names no StartupWMClass"
  grep -q ", \"$wanted\"\$" <<<"$class" || fail "window class is $class, $(basename "$entry") names $wanted"
done
# Qt may set the icon a moment after the window is mapped.
icon=
for _ in $(seq 50); do
  icon=$(DISPLAY=$display xprop -id "$window" _NET_WM_ICON 2>&1 || true)
  grep -q "^_NET_WM_ICON(CARDINAL) = " <<<"$icon" && break
  sleep 0.1
done
grep -q "^_NET_WM_ICON(CARDINAL) = " <<<"$icon" || fail "the window carries no icon: ${icon:0:200}"

# Board discovery has run once the start button is ready; then the window is destroyed.
sleep 2
DISPLAY=$display xdotool windowclose "$window"
status=0
for _ in $(seq 100); do kill -0 "$ppid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$ppid" 2>/dev/null; then
  fail "the program runs on with its window destroyed"
fi
wait "$ppid" || status=$?
ppid=
[ "$status" -eq 0 ] || fail "the program ended with $status: $(cat "$scratch/out.log")"
grep -q "^\[Settings_CheckBox\]" "$scratch/Settings.ini" 2>/dev/null || fail "Settings.ini was not saved"
echo "window on X11 ok: class $class, icon, destroyed window saves and ends"
