#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12 (as root); skips what is there.
# Besides the compilers and libraries: Qt's Russian texts and its SVG plug-in (the window's
# dialogs and icon), lintian and desktop-file-utils (the package's check), an X server with
# xdotool and xprop (the window's check on real X11), and jq (the line's check reads the JSON).
set -euo pipefail
packages=(cmake g++ make pkg-config ccache qt6-base-dev qt6-qpa-plugins qt6-charts-dev libqt6opengl6-dev poppler-utils libasound2-dev libxrandr-dev libx11-dev libxcb1-dev
          libgtest-dev libgmock-dev libbenchmark-dev fonts-dejavu-core fonts-liberation2
          libcomedi-dev dpkg-dev clang-14 libclang-rt-14-dev locales
          libqt6sql6-sqlite libqt6sql6-psql postgresql nlohmann-json3-dev
          qt6-translations-l10n libqt6svg6 lintian desktop-file-utils xvfb xdotool x11-utils jq python3 python3-jsonschema)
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
