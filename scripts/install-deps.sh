#!/usr/bin/env bash
# Installs what a purpose needs on Debian 12 (as root); skips what is there.
#   install-deps.sh run    building the program file and running it (scripts/run.sh)
#   install-deps.sh test   the above, and building and running every test, the benchmarks, the
#                          fuzz targets and the package's check (scripts/test.sh, package.sh, CI)
# Building links libpq itself (the line's view listens on its own server connection for the
# archive's notices of new entries). Running needs, besides the compilers and libraries: Qt's SQLite driver (the archive and the
# spool of every run), Qt's Russian texts and its SVG plug-in (the window's dialogs and icon),
# and the window's faces (DejaVu Sans, its narrow DejaVu Sans Condensed, Liberation).
# Testing needs besides: GoogleTest, PostgreSQL's server and Qt's driver for it (the archive's
# tests start their own server), clang (the fuzz targets, the sanitizers' run-time), poppler's
# tools (the report's text and metadata), lintian, desktop-file-utils and appstream (the
# package's check), an X server with xdotool and xprop (the window's check on real X11), python3
# and jq (the batch and line checks read the JSON), the tools those scripts call (ps, file, xxd),
# the comma-separator locale the number text tests run under, and chromium with node and npm (the
# line view's pages in a real browser).
set -euo pipefail
purpose=${1:-test}
run_packages=(cmake g++ make pkg-config qt6-base-dev qt6-charts-dev libqt6opengl6-dev libasound2-dev
              libxrandr-dev libx11-dev libxcb1-dev libcomedi-dev nlohmann-json3-dev libmicrohttpd-dev
              libpq-dev
              libqt6sql6-sqlite qt6-translations-l10n libqt6svg6
              fonts-dejavu-core fonts-dejavu-extra fonts-liberation2)
test_packages=(ccache clang-format-14 qt6-qpa-plugins libgtest-dev libgmock-dev libbenchmark-dev clang-14 libclang-rt-14-dev
               libqt6sql6-psql postgresql poppler-utils dpkg-dev lintian desktop-file-utils appstream
               xvfb xdotool x11-utils python3 python3-jsonschema jq procps file xxd locales chromium)
case "$purpose" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: install-deps.sh [run|test]" >&2; exit 2 ;;
esac
# The line view's browser test drives chromium from node (playwright-core, which the test puts
# under the build tree): Debian's nodejs and npm, unless a node is there already.
if [ "$purpose" = test ] && ! command -v node >/dev/null; then packages+=(nodejs npm); fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${missing[*]} (run as root to install them)" >&2
    exit 1
  fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
[ "$purpose" = test ] || exit 0
# The comma-separator locale that the number text tests run under.
if ! locale -a 2>/dev/null | grep -qix 'ru_RU.utf8'; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "locale ru_RU.UTF-8 missing (run as root to generate it); its test will be skipped" >&2
  else
    sed -i 's/^# *\(ru_RU.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -qx 'ru_RU.UTF-8 UTF-8' /etc/locale.gen || echo 'ru_RU.UTF-8 UTF-8' >> /etc/locale.gen
    locale-gen >/dev/null
  fi
fi
