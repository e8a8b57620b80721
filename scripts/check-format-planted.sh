#!/usr/bin/env bash
# Proves check-format.sh refuses a file laid out otherwise than .clang-format says and names it,
# and passes the same folder once the file is formatted.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/.clang-format" "$work/"
mkdir -p "$work/util"
printf '%s\n' '#pragma once' '' 'inline int Twice(int value) {' '  return 2 * value;' '}' >"$work/util/twice.h"
bash "$here/check-format.sh" "$work" >/dev/null || { echo "a formatted file was refused" >&2; exit 1; }
printf '%s\n' '#include "util/twice.h"' 'int  Four( ) {return Twice(2);}' >"$work/util/four.cpp"
if out=$(bash "$here/check-format.sh" "$work" 2>&1); then
  echo "an unformatted file passed" >&2
  exit 1
fi
grep -q "not formatted: util/four.cpp" <<<"$out" || { echo "the refusal did not name the file: $out" >&2; exit 1; }
clang-format-14 -i --style=file "$work/util/four.cpp" 2>/dev/null || clang-format -i --style=file "$work/util/four.cpp"
bash "$here/check-format.sh" "$work" >/dev/null || { echo "the file once formatted was still refused" >&2; exit 1; }
echo "check-format-planted.sh: an unformatted file is refused by name, and passes once formatted"
