#!/usr/bin/env bash
# Builds the test-station Debian package (build-package/kivmar-adc_<version>-1_<arch>.deb): the
# program, its desktop entries (real boards; the simulated board for practice), the icon, the
# manual page, the guide, and checks it with lintian. It has a build folder of its own,
# configured here as a normal optimised build, so a folder left configured with sanitizers (or
# for debugging) is never what gets packed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIVMAR_SANITIZE=OFF -DKIVMAR_FUZZ=OFF -DKIVMAR_HARDEN=ON \
      -DKIVMAR_BENCH=OFF >/dev/null
cmake --build build-package -j2 --target Kivmar_ADC
(cd build-package && cpack -G DEB >/dev/null)
bash scripts/check-package.sh build-package
ls build-package/kivmar-adc_*.deb
