#!/usr/bin/env bash
# Proves the README's two commands on a bare Debian 12: makes debootstrap's minbase of bookworm
# from this machine's own Debian mirror, adds only git and ca-certificates, clones the project's
# committed HEAD into it and, as root inside, runs
#   bash scripts/run.sh    with no display: it builds, then says how to start the program;
#   bash scripts/test.sh   every test, the normal and the sanitizer builds;
#   bash scripts/run.sh    once more under a private X server: the window appears, and its
#                          screenshot is saved.
# Run it (as root, on Debian 12; it takes a while) whenever the install or build files change.
#   check-fresh-debian.sh [SCREENSHOT.png]
# KIVMAR_FRESH_DIR names the folder for the chroot (default: a new one under /var/tmp; the chroot
# is deleted at the end, and the logs with a folder of the check's own); KIVMAR_JOBS (default 4)
# caps the builds' parallel jobs inside; KIVMAR_DEBOOTSTRAP_TARBALL and KIVMAR_CHROOT_KEEP: see
# chroot-common.sh.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
shot=$(realpath -m "${1:-${TMPDIR:-/tmp}/kivmar-fresh-window.png}")
fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $(date +%H:%M:%S) $*"; }
[ "$(id -u)" -eq 0 ] || fail "run as root (debootstrap and chroot need it)"
commit=$(git -C "$here" rev-parse HEAD)
git -C "$here" diff --quiet HEAD || echo "note: uncommitted changes are not checked; the chroot gets $commit"

. "$here/scripts/chroot-common.sh"
owned=
work=${KIVMAR_FRESH_DIR:-}
[ -n "$work" ] || { work=$(mktemp -d /var/tmp/kivmar-fresh.XXXXXX); owned=1; }
mkdir -p "$work"
root=$work/root
trap 'chroot_cleanup; [ -z "$owned" ] || [ -n "${KIVMAR_CHROOT_KEEP:-}" ] || rm -rf "$work"' EXIT
step "a bare bookworm with git and ca-certificates"
chroot_make "$root" git,ca-certificates
chroot_mount "$root"

step "clone $commit"
git clone --quiet --no-hardlinks "$here" "$root/root/kivmar-adc"
git -C "$root/root/kivmar-adc" checkout --quiet --detach "$commit"
# As root's login shell would have it (su -): no display, no locale, no runtime folder; the
# builds' parallel jobs capped on a shared machine.
inside() { chroot_inside KIVMAR_JOBS="${KIVMAR_JOBS:-4}" "$@"; }

step "bash scripts/run.sh with no display"
status=0
inside bash -c 'cd /root/kivmar-adc && bash scripts/run.sh' >"$work/run.log" 2>&1 || status=$?
tail -n 5 "$work/run.log"
[ "$status" -eq 1 ] || { tail -n 40 "$work/run.log"; fail "run.sh with no display ended with $status, not 1"; }
grep -q "^Kivmar_ADC: no display available" "$work/run.log" || fail "run.sh did not show the program's own error"
grep -qF "./build/Kivmar_ADC" "$work/run.log" || fail "run.sh did not say how to start the program"
for absent in postgresql clang-14 lintian xvfb; do
  if inside dpkg-query -W -f='${Status}' "$absent" 2>/dev/null | grep -q "install ok installed"; then
    fail "run.sh installed $absent, which only the tests need"
  fi
done
for present in fonts-dejavu-extra libqt6sql6-sqlite; do
  inside dpkg-query -W -f='${Status}' "$present" 2>/dev/null | grep -q "install ok installed" ||
    fail "run.sh did not install $present"
done

step "bash scripts/test.sh (log: $work/test.log)"
started=$(date +%s)
status=0
inside bash -c 'cd /root/kivmar-adc && bash scripts/test.sh' >"$work/test.log" 2>&1 || status=$?
echo "test.sh took $(($(date +%s) - started)) s"
grep -E "tests passed|tests failed|^== |\(Failed\)|\(Not Run\)|\*\*\*Skipped" "$work/test.log" || true
[ "$status" -eq 0 ] || { tail -n 60 "$work/test.log"; fail "test.sh ended with $status"; }
[ "$(grep -c "100% tests passed" "$work/test.log")" -eq 2 ] || fail "both builds' tests did not all pass"

step "bash scripts/run.sh under a private X server"
# The screenshot's tool comes after both commands are proven, so it never helps either of them.
inside bash -c 'DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends imagemagick' >/dev/null
display=:$((100 + $$ % 400))
inside setsid Xvfb "$display" -screen 0 1600x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
inside bash -c "for i in \$(seq 50); do [ -S /tmp/.X11-unix/X${display#:} ] && exit 0; sleep 0.2; done; exit 1" ||
  fail "the X server did not start"
inside setsid bash -c "cd /root/kivmar-adc && DISPLAY=$display exec bash scripts/run.sh" >"$work/window.log" 2>&1 &
inside env DISPLAY="$display" timeout 120 xdotool search --sync --onlyvisible --class Kivmar_ADC >/dev/null ||
  { cat "$work/window.log"; fail "no window of class Kivmar_ADC within 120 s"; }
sleep 2  # the first figures drawn
inside env DISPLAY="$display" import -display "$display" -window root /tmp/window.png
cp "$root/tmp/window.png" "$shot"
inside env DISPLAY="$display" xdotool search --onlyvisible --class Kivmar_ADC getwindowname | head -n 1
echo "fresh Debian ok: both commands succeed; the window: $shot"
