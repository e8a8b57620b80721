#!/usr/bin/env bash
# Installs the built station package into a bare Debian 12 (debootstrap's minbase of bookworm)
# with `apt-get install --no-install-recommends`, as a station's administrator would, and runs it
# as an operator (an unprivileged user with a bare environment): --version, a batch run on the
# simulated board with a settings file that judges every channel against the fixture's ladder
# (status 0 as its figures judge, nothing of Qt's on standard error), its entry in the default
# archive (--journal --json), and --journal.
#   check-package-chroot.sh PACKAGE.deb
# Needs root. KIVMAR_CHROOT_DIR names the folder for the chroot (default: a new one under
# /var/tmp; the chroot is deleted at the end, and the logs with a folder of the check's own);
# KIVMAR_DEBOOTSTRAP_TARBALL and KIVMAR_CHROOT_KEEP: see chroot-common.sh.
set -euo pipefail
deb=$(realpath "${1:?usage: check-package-chroot.sh PACKAGE.deb}")
fail() { echo "FAIL: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "run as root (debootstrap and chroot need it)"
[ -s "$deb" ] || fail "no package $deb"
. "$(dirname "$0")/chroot-common.sh"
started=$(date +%s)
owned=
work=${KIVMAR_CHROOT_DIR:-}
[ -n "$work" ] || { work=$(mktemp -d /var/tmp/kivmar-package.XXXXXX); owned=1; }
mkdir -p "$work"
trap 'chroot_cleanup; [ -z "$owned" ] || [ -n "${KIVMAR_CHROOT_KEEP:-}" ] || rm -rf "$work"' EXIT
chroot_make "$work/root"
chroot_mount "$work/root"
made=$(date +%s)

cp "$deb" "$work/root/tmp/"
chroot_inside apt-get update -qq
chroot_inside bash -c "cd /tmp && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends ./$(basename "$deb")" \
  >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "apt-get install of $(basename "$deb")"; }
installed=$(date +%s)

chroot_inside useradd --create-home --shell /bin/bash tester
as_tester() {
  chroot_inside runuser -u tester -- /usr/bin/env -i HOME=/home/tester USER=tester LOGNAME=tester \
    PATH=/usr/bin:/bin "$@"
}
version=$(as_tester Kivmar_ADC --version)
[ "$version" = "Кивмар PCI-1713x v.1.3.0.0" ] || fail "the installed program says '$version'"

# The installed example settings of the simulated fixture: every channel judged against its
# ladder, 0.15 V x (channel + 1).
status=0
as_tester bash -c 'cd && Kivmar_ADC --batch --driver simulated --settings /usr/share/kivmar-adc/simulated-fixture.ini --serial SN-CHROOT --operator Ivanov \
  >batch.out 2>batch.err' || status=$?
home=$work/root/home/tester
[ "$status" -eq 0 ] || { cat "$home/batch.out" "$home/batch.err" >&2; fail "the batch run ended with $status, not 0"; }
if grep -Eq '^(Q[A-Za-z]+(::[A-Za-z]+)?:|qt\.[a-z.]+:)' "$home/batch.err"; then
  cat "$home/batch.err" >&2
  fail "Qt's messages on the batch run's standard error"
fi
status=0
as_tester bash -c 'cd && Kivmar_ADC --journal --json --serial SN-CHROOT >journal.json 2>journal.err' || status=$?
[ "$status" -eq 0 ] || { cat "$home/journal.err" >&2; fail "--journal --json ended with $status"; }
grep -q '"SN-CHROOT"' "$home/journal.json" || { cat "$home/journal.json" >&2; fail "no archive entry of the run"; }
status=0
as_tester bash -c 'cd && Kivmar_ADC --journal >journal.txt 2>journal.err' || status=$?
[ "$status" -eq 0 ] || { cat "$home/journal.err" >&2; fail "--journal ended with $status"; }
grep -q "SN-CHROOT" "$home/journal.txt" || fail "the journal does not show the run"
[ ! -s "$home/journal.err" ] || { cat "$home/journal.err" >&2; fail "the journal printed on standard error"; }
# The window's narrow face too, though nothing here draws the window.
for needed in libqt6sql6-sqlite fonts-dejavu-extra; do
  chroot_inside dpkg-query -W -f='${Status}' "$needed" | grep -q "install ok installed" || fail "$needed was not installed"
done
ended=$(date +%s)
echo "package in a bare Debian ok: $(basename "$deb") (chroot made in $((made - started)) s," \
     "installed in $((installed - made)) s, checked in $((ended - installed)) s)"
