#!/usr/bin/env bash
# check-layers.sh refuses what runs against the layers and lets the rest be: on a copy of the
# tree it passes untouched, then one file is planted at a time (or one row added to the table),
# and each must fail with the planted file's line named, or pass where the include runs down.
#   check-layers-planted.sh
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
check=$here/scripts/check-layers.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
tree=$work/tree
mkdir "$tree"
tar -C "$here" --exclude=./.git --exclude='./build*' -cf - . | tar -C "$tree" -xf -
cp "$tree/HACKING.md" "$work/HACKING.md.orig"

out=$(bash "$check" "$tree" 2>&1) || fail "the untouched copy of the tree is refused: $out"

# expected result; planted file (HACKING.md: a row added to the layer table); its line; what
# the refusal must say
cases=(
  'fail;board/planted.cpp;#include "measure/read_cycle.h";board/planted.cpp:1: board/ includes measure/read_cycle.h of measure/'
  'fail;board/planted.h;  #  include "app/form_main.h";board/planted.h:1: board/ includes app/form_main.h of app/'
  'fail;store/planted.h;#include "util/numeric_text.h";store/planted.h:1: store/ includes util/numeric_text.h of util/'
  'fail;tolerance/planted.h;#include "store/measurement_store.h";tolerance/planted.h:1: tolerance/ includes store/measurement_store.h of store/'
  'fail;measure/planted.cpp;#include "records/run_result.h";measure/planted.cpp:1: measure/ includes records/run_result.h of records/'
  'fail;selftest/planted.cpp;#include "measure/run_control.h";selftest/planted.cpp:1: selftest/ includes measure/run_control.h of measure/'
  'fail;records/sinks/planted.cpp;#include "app/form_main.h";records/sinks/planted.cpp:1: records/ includes app/form_main.h of app/'
  'fail;util/planted.cpp;#include "board/driver_calls.h";util/planted.cpp:1: util/ includes board/driver_calls.h of board/'
  'fail;platform/os/planted.cpp;#include "records/verdict.h";platform/os/planted.cpp:1: platform/os/ includes records/verdict.h of records/'
  'fail;platform/forms/planted.cpp;#include "platform/archive/archive.h";platform/forms/planted.cpp:1: platform/forms/ includes platform/archive/archive.h of platform/archive/'
  'fail;app/batch/planted.cpp;#include "platform/forms_qt/qt_view.h";app/batch/planted.cpp:1: app/ includes platform/forms_qt/qt_view.h of platform/forms_qt/'
  'fail;records/planted.cpp;#include <QString>;records/planted.cpp:1: records/ includes Qt'
  'fail;app/planted.cpp;#include <QtWidgets/QWidget>;app/planted.cpp:1: app/ includes Qt'
  'fail;board/planted.cpp;#include "nowhere/thing.h";board/planted.cpp:1: board/ includes nowhere/thing.h, which is in no folder'
  'fail;gadgets/planted.cpp;#include <vector>;gadgets/planted.cpp: its folder has no row'
  'fail;board/CMakeLists.txt;target_link_libraries(kivmar_board PUBLIC kivmar_measure);board/CMakeLists.txt: board/ links kivmar_measure of measure/'
  'fail;store/CMakeLists.txt;target_link_libraries(kivmar_store\n  PUBLIC kivmar_util);store/CMakeLists.txt: store/ links kivmar_util of util/'
  'fail;records/CMakeLists.txt;target_link_libraries(kivmar_records PRIVATE Qt6::Widgets);records/CMakeLists.txt: records/ links Qt6::Widgets'
  'fail;util/CMakeLists.txt;target_link_libraries(kivmar_util PUBLIC kivmar_gadgets);util/CMakeLists.txt: util/ links kivmar_gadgets, which no folder'
  'fail;HACKING.md;| `gauges` | `store` |;the layer table names gauges/, which the tree does not hold'
  'pass;measure/planted.cpp;#include "store/run_loop.h";'
  'pass;store/planted.cpp;#include "tolerance/tolerance_rules.h";'
  'pass;records/sinks/planted.cpp;#include "records/run_result.h";'
  'pass;board/planted.cpp;#include "discovery.h";'
  'pass;app/main/planted.cpp;#include "platform/forms_qt/qt_view.h";'
  'pass;platform/forms_qt/planted.cpp;#include <QWidget>;'
  'pass;tests/records/planted.cpp;#include "app/form_main.h";'
  'pass;measure/CMakeLists.txt;target_link_libraries(kivmar_measure PUBLIC kivmar_store) # not kivmar_app;'
)
for case in "${cases[@]}"; do
  IFS=';' read -r expected file line message <<<"$case"
  if [ "$file" = HACKING.md ]; then
    # The row goes into the table, after the tolerance rule's own.
    awk -v row="$line" '{ print } /^\| `tolerance`/ { print row }' "$work/HACKING.md.orig" > "$tree/HACKING.md"
    grep -qxF -- "$line" "$tree/HACKING.md" || fail "the row '$line' did not go into the table"
    made=
  elif [ -f "$tree/$file" ]; then
    # A line added to a file the tree holds (a folder's CMakeLists.txt), taken back after.
    cp "$tree/$file" "$work/planted.orig"
    printf '%b\n' "$line" >> "$tree/$file"
    made=
  else
    made=$(dirname "$tree/$file")
    [ -d "$made" ] && made= || mkdir -p "$made"
    printf '%b\n' "$line" > "$tree/$file"
  fi
  status=0
  out=$(bash "$check" "$tree" 2>&1) || status=$?
  if [ "$expected" = pass ]; then
    [ "$status" -eq 0 ] || fail "'$line' in $file is refused: $out"
  else
    [ "$status" -eq 1 ] || fail "'$line' in $file ended with $status, not 1: $out"
    grep -qF -- "$message" <<<"$out" || fail "'$line' in $file: the refusal does not say '$message': $out"
  fi
  if [ "$file" = HACKING.md ]; then
    cp "$work/HACKING.md.orig" "$tree/HACKING.md"
  elif [ -f "$work/planted.orig" ]; then
    mv "$work/planted.orig" "$tree/$file"
  else
    rm "$tree/$file"
    [ -z "$made" ] || rmdir "$made"
  fi
done
# A table that is not there refuses everything rather than letting everything pass.
rm "$tree/HACKING.md"
status=0
out=$(bash "$check" "$tree" 2>&1) || status=$?
[ "$status" -ne 0 ] || fail "a tree without HACKING.md passes"
awk '/^## Layers/ { skip = 1; next } /^## / { skip = 0 } !skip' "$work/HACKING.md.orig" > "$tree/HACKING.md"
status=0
out=$(bash "$check" "$tree" 2>&1) || status=$?
[ "$status" -ne 0 ] || fail "a HACKING.md without its layer table passes"
grep -qF 'holds no layer table' <<<"$out" || fail "a HACKING.md without its layer table: $out"
echo "check-layers.sh: the tree passes; ${#cases[@]} planted cases answered as expected"
