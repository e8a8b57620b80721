#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer + UndefinedBehaviorSanitizer) and
# runs each for SECONDS (default 30) from its seeds in fuzz/<name>/seeds. Prints one line per
# target and exits non-zero when any target found something; what it found stays in
# build-fuzz/run/<name>/artifacts, with the log beside it.
set -uo pipefail
seconds=${1:-30}
cd "$(dirname "$0")/.."
targets=(number_rule number_reading profile_reader scenario_reader)

cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DKIVMAR_FUZZ=ON -DKIVMAR_WITH_QT=OFF -DKIVMAR_BENCH=OFF >/dev/null || exit 1
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]/#/fuzz_}" >build-fuzz/build.log 2>&1 || {
  tail -n 40 build-fuzz/build.log
  exit 1
}

failed=0
for name in "${targets[@]}"; do
  run=build-fuzz/run/$name
  rm -rf "$run"
  mkdir -p "$run/corpus" "$run/artifacts"
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "./build-fuzz/fuzz/fuzz_$name" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$run/artifacts/" "$run/corpus" "fuzz/$name/seeds" >"$run/log" 2>&1
  status=$?
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$run/log" | grep -o '[0-9]*$' | tail -n 1)
  findings=$(find "$run/artifacts" -type f | wc -l)
  # A target that died without leaving an input behind still counts as one finding.
  if [ "$status" -ne 0 ] && [ "$findings" -eq 0 ]; then findings=1; fi
  echo "fuzz $name: ${runs:-0} runs, $findings findings"
  if [ "$findings" -ne 0 ]; then
    failed=1
    tail -n 30 "$run/log"
  fi
done
exit $failed
