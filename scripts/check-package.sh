#!/usr/bin/env bash
# Builds the station package from a configured build folder into a scratch folder and checks
# what it installs: the program, the desktop entry starting it on real boards, the icon, the
# comedilib dependency; and that the packaged program still knows its version.
#   check-package.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: check-package.sh BUILD_DIR}" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack"; }
deb=$(ls "$scratch"/kivmar-adc_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no package built"

contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/Kivmar_ADC ./usr/share/applications/kivmar-adc.desktop \
            ./usr/share/icons/hicolor/scalable/apps/kivmar-adc.svg; do
  grep -q " $path\$" <<<"$contents" || fail "package lacks $path"
done
grep -q "^-rwxr-xr-x .* ./usr/bin/Kivmar_ADC\$" <<<"$contents" || fail "program is not executable"

[ "$(dpkg-deb -f "$deb" Package)" = kivmar-adc ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = 1.3.0.0 ] || fail "package version"
depends=$(dpkg-deb -f "$deb" Depends)
grep -Eq '(^|, )libcomedi0($|[ ,])' <<<"$depends" || fail "Depends lacks libcomedi0: $depends"

dpkg-deb -x "$deb" "$scratch/root"
entry="$scratch/root/usr/share/applications/kivmar-adc.desktop"
expect_line() { grep -qxF "$1" "$entry" || fail "desktop entry lacks '$1'"; }
expect_line "[Desktop Entry]"
expect_line "Type=Application"
expect_line "Name=Кивмар PCI-1713x"
expect_line "Exec=/usr/bin/Kivmar_ADC --driver comedi"
expect_line "Icon=kivmar-adc"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$entry" || fail "desktop entry invalid"; fi

version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$scratch/root/usr/bin/Kivmar_ADC" --version)
[ "$version" = "Кивмар PCI-1713x v.1.3.0.0" ] || fail "packaged program says '$version'"
echo "package ok: $(basename "$deb")"
