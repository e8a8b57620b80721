#!/usr/bin/env bash
# Sets everything up, builds the program and starts it on the simulated board.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target Kivmar_ADC
exec ./build/Kivmar_ADC
