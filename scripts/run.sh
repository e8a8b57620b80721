#!/usr/bin/env bash
# Installs what building and running need, builds the program and starts it on the simulated
# board, on the simulated fixture's example settings unless told other options. Where it cannot open a display (root through `su -`, a console, an SSH session without
# X forwarding) it says how to start the built program instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIVMAR_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target Kivmar_ADC
# The simulated fixture's example settings, only read: the station's own Settings.ini stays as it is.
[ "$#" -gt 0 ] || set -- --settings docs/examples/simulated-fixture.ini
# The program's standard error is shown as it comes and kept, to tell "no display" apart from
# any other end; tee ignores Ctrl+C, which the program answers by closing its window.
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
exec 3>&1
set +e
./build/Kivmar_ADC "$@" 2>&1 1>&3 3>&- | tee -i "$errors" >&2
status=${PIPESTATUS[0]}
set -e
exec 3>&-
if [ "$status" -eq 1 ] && grep -q '^Kivmar_ADC: no display available' "$errors"; then
  echo "run.sh: the program is built but there is no display here. Start it as yourself, from a" >&2
  echo "terminal of your desktop session (an X11 or XWayland display):" >&2
  echo "  cd $PWD && ./build/Kivmar_ADC $*" >&2
fi
exit "$status"
