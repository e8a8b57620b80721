#!/usr/bin/env bash
# Builds the station package from a configured build folder into a scratch folder and checks
# what it installs: the program, the two desktop entries (real boards; the simulated board) with
# the window class the window carries, the icon, the AppStream metainfo (appstreamcli validates
# it), the manual page, the guide and the README, the example archive.conf, the copyright and
# changelog; its Depends (comedilib once, Qt's SQLite driver, the fonts, Qt's Russian texts, the
# SVG plug-in) and Recommends (Qt's PostgreSQL driver); that the packaged program still knows its
# version; that the manual page names every option of --help, each mode's synopsis as --help
# gives it, and only paths the package holds; and that lintian finds no error in it.
#   check-package.sh BUILD_DIR
# A build folder configured with sanitizers is never packed: the check then ends with 77 (skipped).
set -euo pipefail
build=$(cd "${1:?usage: check-package.sh BUILD_DIR}" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

if grep -Eq '^KIVMAR_(SANITIZE|FUZZ):BOOL=(ON|1|TRUE|YES)$' "$build/CMakeCache.txt"; then
  echo "SKIP: $build is a sanitizer build; the package comes from a normal one (scripts/package.sh)"
  exit 77
fi

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack"; }
deb=$(ls "$scratch"/kivmar-adc_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no package built"

contents=$(dpkg-deb -c "$deb")
doc=./usr/share/doc/kivmar-adc
for path in ./usr/bin/Kivmar_ADC ./usr/share/applications/kivmar-adc.desktop \
            ./usr/share/applications/kivmar-adc-simulation.desktop \
            ./usr/share/icons/hicolor/scalable/apps/kivmar-adc.svg ./usr/share/man/man1/Kivmar_ADC.1.gz \
            $doc/copyright $doc/changelog.Debian.gz $doc/README.md $doc/docs/operator-guide.md \
            $doc/docs/images/window.png $doc/examples/archive.conf \
            ./usr/share/metainfo/invalid.kivmar.KivmarADC.metainfo.xml \
            ./usr/bin/kivmar-line-view ./usr/share/man/man1/kivmar-line-view.1.gz \
            ./lib/systemd/system/kivmar-line-view.service ./etc/kivmar/line-view.conf; do
  grep -q " $path\$" <<<"$contents" || fail "package lacks $path"
done
grep -q "^-rwxr-xr-x .* ./usr/bin/Kivmar_ADC\$" <<<"$contents" || fail "program is not executable"
# The line's view: its options kept across upgrades, its service enabled by no one but the administrator.
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles 2>/dev/null | grep -qx /etc/kivmar/line-view.conf ||
  fail "line-view.conf is not a configuration file of the package"
! dpkg-deb --ctrl-tarfile "$deb" | tar -t 2>/dev/null | grep -q postinst || fail "the package runs a script at install"

[ "$(dpkg-deb -f "$deb" Package)" = kivmar-adc ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = 1.3.0.0-1 ] || fail "package version $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
count=$(tr ',' '\n' <<<"$depends" | grep -Ec '^ *libcomedi0( |$)' || true)
[ "$count" -eq 1 ] || fail "Depends names libcomedi0 $count times: $depends"
# libpq5 is linked (the line view's listener), so dpkg-shlibdeps names it; the rest are listed.
for needed in libpq5 libqt6sql6-sqlite qt6-translations-l10n libqt6svg6 fonts-dejavu-core fonts-dejavu-extra; do
  grep -Eq "(^|, )$needed(\$|[ ,])" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
grep -Eq "(^|, )libqt6sql6-psql(\$|[ ,])" <<<"$recommends" || fail "Recommends lacks libqt6sql6-psql: $recommends"
[ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 3 ] || fail "no extended description"

dpkg-deb -x "$deb" "$scratch/root"
program="$scratch/root/usr/bin/Kivmar_ADC"
if grep -aq "__asan_init" "$program"; then fail "the packaged program is a sanitizer build"; fi
# Hardened as Debian's own packages: relocations read-only and bound at start, fortified calls,
# stack protector.
segments=$(readelf -lW "$program")
dynamic=$(readelf -dW "$program")
symbols=$(readelf --dyn-syms -W "$program")
grep -q "GNU_RELRO" <<<"$segments" || fail "the program has no RELRO segment"
grep -Eq "BIND_NOW|FLAGS.*NOW" <<<"$dynamic" || fail "the program is not linked with -z now"
grep -q "__[a-z_]*printf_chk\|__mem[a-z]*_chk\|__str[a-z]*_chk" <<<"$symbols" || fail "the program calls no fortified function"
grep -q "__stack_chk_fail" <<<"$symbols" || fail "the program has no stack protector"
check_entry() {
  local entry="$scratch/root/usr/share/applications/$1"
  shift
  for line in "[Desktop Entry]" "Type=Application" "Icon=kivmar-adc" "StartupWMClass=Kivmar_ADC" "$@"; do
    grep -qxF "$line" "$entry" || fail "$(basename "$entry") lacks '$line'"
  done
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$entry" || fail "$(basename "$entry") invalid"
  fi
}
check_entry kivmar-adc.desktop "Name=Кивмар PCI-1713x" "Exec=/usr/bin/Kivmar_ADC --driver comedi"
check_entry kivmar-adc-simulation.desktop "Name=Кивмар PCI-1713x (имитация)" \
  "Exec=/usr/bin/Kivmar_ADC --driver simulated --settings /usr/share/kivmar-adc/simulated-fixture.ini"
[ -f "$scratch/root/usr/share/kivmar-adc/simulated-fixture.ini" ] || fail "package lacks the simulated fixture's settings"

version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$scratch/root/usr/bin/Kivmar_ADC" --version)
[ "$version" = "Кивмар PCI-1713x v.1.3.0.0" ] || fail "packaged program says '$version'"
man_page=$(zcat "$scratch/root/usr/share/man/man1/Kivmar_ADC.1.gz" | sed 's/\\-/-/g')
help=$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" --help)
for option in $(grep -oE -- '(^|[ [])--[a-z][a-z-]*' <<<"$help" | tr -d ' [' | sort -u) KIVMAR_SIMULATION PGPASSFILE; do
  grep -q -- "$option" <<<"$man_page" || fail "the manual page does not name $option"
done
# Each mode's synopsis, one line per mode: its key (the mode's option, or "window") and its options.
synopses() {
  while read -r line; do
    set -- $line
    key=window
    case "${2:-}" in --*) key=$2 ;; esac
    echo "$key $(grep -oE -- '--[a-z][a-z-]*' <<<"$line" | sort -u | paste -sd' ')"
  done
}
help_synopses=$(awk '/^Usage: / { sub(/^Usage: /, "") }
                     /^ *Kivmar_ADC/ { if (line != "") print line; line = $0; next }
                     /^ +\[/ && line != "" { line = line " " $0; next }
                     { if (line != "") print line; line = "" }
                     END { if (line != "") print line }' <<<"$help" | sed 's/^ *//' | synopses)
man_synopses=$(sed -n '/^\.SH SYNOPSIS/,/^\.SH DESCRIPTION/p' <<<"$man_page" |
               awk '/^\.SH/ { next } /^\.br/ { print line; line = ""; next } { line = line " " $0 }
                    END { if (line != "") print line }' | sed 's/\.[A-Z][A-Z]* //g; s/^ *//' | synopses)
[ -n "$help_synopses" ] || fail "no synopsis read from --help"
while read -r synopsis; do
  grep -qxF -e "$synopsis" <<<"$man_synopses" ||
    fail "the manual page has no synopsis as --help's '$synopsis'; it has: $(grep -e "^${synopsis%% *} " <<<"$man_synopses" | paste -sd';')"
done <<<"$help_synopses"
# Every path of the package the manual page names is in the package.
for path in $(grep -oE '/usr/(share|bin)/[A-Za-z0-9_.+/-]*[A-Za-z0-9_/]' <<<"$man_page" | sort -u); do
  grep -Eq " \.${path%/}/?\$" <<<"$contents" || fail "the manual page names $path, which the package lacks"
done
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$scratch/root/usr/share/metainfo/invalid.kivmar.KivmarADC.metainfo.xml" \
    >"$scratch/appstream.log" 2>&1 || { cat "$scratch/appstream.log" >&2; fail "the AppStream metainfo is invalid"; }
else
  fail "appstreamcli is not installed (scripts/install-deps.sh installs it)"
fi

if command -v lintian >/dev/null; then
  # Errors fail the check; warnings and notes are shown for whoever reads the log.
  status=0
  lintian --fail-on error "$deb" >"$scratch/lintian.log" 2>&1 || status=$?
  cat "$scratch/lintian.log"
  [ "$status" -eq 0 ] || fail "lintian finds errors in $(basename "$deb")"
else
  fail "lintian is not installed (scripts/install-deps.sh installs it)"
fi
echo "package ok: $(basename "$deb")"
