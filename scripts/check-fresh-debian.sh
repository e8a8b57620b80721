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
# KIVMAR_FRESH_DIR names the folder for the chroot (default: a new one under /var/tmp; it is
# deleted at the end); KIVMAR_DEBOOTSTRAP_TARBALL names a tarball of debootstrap's downloads,
# made on the first run and unpacked on the next ones; KIVMAR_JOBS (default 4) caps the builds'
# parallel jobs inside.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
shot=$(realpath -m "${1:-${TMPDIR:-/tmp}/kivmar-fresh-window.png}")
fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $(date +%H:%M:%S) $*"; }
[ "$(id -u)" -eq 0 ] || fail "run as root (debootstrap and chroot need it)"
commit=$(git -C "$here" rev-parse HEAD)
git -C "$here" diff --quiet HEAD || echo "note: uncommitted changes are not checked; the chroot gets $commit"

# The mirror this machine's own apt uses for bookworm (one-line or deb822 sources), and its
# security archive when it has one.
mirror_of() {
  local suite=$1
  {
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
      awk -v s="$suite" '$1 == "deb" { u = ""; for (i = 2; i <= NF; i++) if ($i !~ /^\[/ && $i !~ /\]$/) { if (u == "") u = $i; else if ($i == s) { print u; exit } } }'
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -e "$f" ] || continue
      awk -v s="$suite" 'BEGIN { RS = ""; FS = "\n" }
        { uri = ""; hit = 0
          for (i = 1; i <= NF; i++) {
            if ($i ~ /^URIs:/) { sub(/^URIs:[ \t]*/, "", $i); split($i, u, /[ \t]+/); uri = u[1] }
            if ($i ~ /^Suites:/) { n = split($i, w, /[ \t]+/); for (j = 2; j <= n; j++) if (w[j] == s) hit = 1 }
          }
          if (hit && uri != "") { print uri; exit } }' "$f"
    done
  } | head -n 1
}
mirror=$(mirror_of bookworm)
security=$(mirror_of bookworm-security)
[ -n "$mirror" ] || fail "no bookworm mirror in /etc/apt/sources.list or /etc/apt/sources.list.d"
command -v debootstrap >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap

work=${KIVMAR_FRESH_DIR:-$(mktemp -d /var/tmp/kivmar-fresh.XXXXXX)}
mkdir -p "$work"
root=$work/root
[ ! -e "$root" ] || fail "$root exists: give KIVMAR_FRESH_DIR a new folder"
mounted=()
cleanup() {
  # Whatever still runs inside (a server, the window) ends before its folders are unmounted.
  local link pid
  for link in /proc/[0-9]*/root; do
    [ "$(readlink "$link" 2>/dev/null)" = "$root" ] || continue
    pid=${link#/proc/}; pid=${pid%/root}
    kill -KILL "$pid" 2>/dev/null || true
  done
  sleep 1
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null || true; done
  if [ -z "${KIVMAR_FRESH_KEEP:-}" ]; then rm -rf --one-file-system "$root"; fi
}
trap cleanup EXIT
mount_in() { [ -e "${@: -1}" ] || mkdir -p "${@: -1}"; mount "$@"; mounted+=("${@: -1}"); }

step "debootstrap --variant=minbase bookworm from $mirror"
tarball=${KIVMAR_DEBOOTSTRAP_TARBALL:-}
options=(--variant=minbase --include=git,ca-certificates)
if [ -n "$tarball" ] && [ ! -s "$tarball" ]; then
  debootstrap "${options[@]}" --make-tarball="$tarball" bookworm "$work/tarball" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -n 20 "$work/debootstrap.log"; fail "debootstrap --make-tarball"; }
  rm -rf "$work/tarball"
fi
[ -n "$tarball" ] && options+=(--unpack-tarball="$(realpath "$tarball")")
debootstrap "${options[@]}" bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
  { tail -n 20 "$work/debootstrap.log"; fail "debootstrap"; }
{
  echo "deb $mirror bookworm main"
  echo "deb $mirror bookworm-updates main"
  [ -z "$security" ] || echo "deb $security bookworm-security main"
} >"$root/etc/apt/sources.list"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# Services that packages would start (PostgreSQL's cluster) stay down in the chroot.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"

# A /dev of its own: the few device files, a pseudo-terminal instance and shared memory.
mount_in -t proc proc "$root/proc"
mount_in -t sysfs sysfs "$root/sys"
mount_in -t tmpfs -o mode=755,nosuid dev "$root/dev"
for node in null zero full random urandom tty; do
  touch "$root/dev/$node"
  mount_in --bind "/dev/$node" "$root/dev/$node"
done
mount_in -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts "$root/dev/pts"
ln -s pts/ptmx "$root/dev/ptmx"
mount_in -t tmpfs -o mode=1777,nosuid,nodev shm "$root/dev/shm"
ln -s /proc/self/fd "$root/dev/fd"

step "clone $commit"
git clone --quiet --no-hardlinks "$here" "$root/root/kivmar-adc"
git -C "$root/root/kivmar-adc" checkout --quiet --detach "$commit"
# As root's login shell would have it (su -): no display, no locale, no runtime folder.
inside() {
  chroot "$root" /usr/bin/env -i KIVMAR_JOBS="${KIVMAR_JOBS:-4}" HOME=/root TERM=dumb LOGNAME=root USER=root SHELL=/bin/bash \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}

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
