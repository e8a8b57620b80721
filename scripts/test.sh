#!/usr/bin/env bash
# Sets everything up and runs every test: the normal build, then the sanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test
# KIVMAR_JOBS caps the parallel jobs on a shared machine.
jobs=${KIVMAR_JOBS:-$(nproc)}
export QT_QPA_PLATFORM=offscreen
# The line view's browser test runs here, never skipped for want of chromium.
export KIVMAR_REQUIRE_BROWSER=1

echo "== layout of the code =="
bash scripts/check-format.sh

echo "== build and tests =="
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIVMAR_TESTS=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build and tests =="
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DKIVMAR_SANITIZE=ON -DKIVMAR_BENCH=OFF -DKIVMAR_TESTS=ON >/dev/null
cmake --build build-sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure -j"$jobs"
