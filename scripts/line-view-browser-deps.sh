#!/usr/bin/env bash
# Installs playwright-core for the line view's browser test into FOLDER (under the build tree,
# never committed), unless it is there. Pinned to a version that runs on Debian 12's nodejs 18.
# Without node and npm, or without chromium, it says so and leaves the test to skip or fail.
set -euo pipefail
folder=$1
version=1.49.1
if [ -f "$folder/node_modules/playwright-core/package.json" ] &&
   grep -q "\"version\": \"$version\"" "$folder/node_modules/playwright-core/package.json"; then
  exit 0
fi
if ! command -v npm >/dev/null; then
  echo "npm is missing (scripts/install-deps.sh test installs Debian's nodejs and npm)" >&2
  exit 0
fi
mkdir -p "$folder"
# npm trusts the system's authorities too, as apt and git here do.
[ -n "${NODE_EXTRA_CA_CERTS:-}" ] || [ ! -f /etc/ssl/certs/ca-certificates.crt ] ||
  export NODE_EXTRA_CA_CERTS=/etc/ssl/certs/ca-certificates.crt
npm install --no-audit --no-fund --no-save --no-package-lock --prefix "$folder" "playwright-core@$version" >&2
