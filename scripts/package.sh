#!/usr/bin/env bash
# Builds the test-station Debian package (build/kivmar-adc_<version>_<arch>.deb): the program,
# its desktop entry "Кивмар PCI-1713x" on real boards, the icon, and the comedilib dependency.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target Kivmar_ADC
(cd build && cpack -G DEB >/dev/null)
ls build/kivmar-adc_*.deb
