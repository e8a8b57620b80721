#!/usr/bin/env bash
# Every include between the project's folders runs down the layers: a source file may include its
# own folder's headers and those of the folders its folder's row in HACKING.md's layer table
# names ("Qt" for Qt's headers, "anything" for every folder and Qt), nothing else. A source file in
# a folder the table has no row for, and a row naming a folder the tree lacks, fail as well, so a
# new folder gets its place in the table before it gets code. A folder's CMakeLists.txt links the
# same way: only the libraries (kivmar_<name>, Qt6::...) of the folders its row names. A file
# belongs to the longest folder of the table its path starts with (app/main before app).
#   check-layers.sh [ROOT]   (default: the tree this script is in)
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
table=$root/HACKING.md
[ -f "$table" ] || { echo "FAIL: no $table to read the layer table from" >&2; exit 1; }
cd "$root"
# The C++ sources of the tree; build folders and the repository's own files are not the tree.
sources() {
  find . \( -path ./.git -o -path './build*' \) -prune -o -type f \
         \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) -print | sed 's#^\./##' | sort
}
# One line per source: "FILE" alone, then "FILE:LINE:TEXT" for each include line of the sources.
listing() {
  sources
  sources | xargs -r -d '\n' grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' || true
}
listing | awk -v table="$table" '
  function folder_of(path,    f, best) {
    best = ""
    for (f in may) if (index(path, f "/") == 1 && length(f) > length(best)) best = f
    return best
  }
  BEGIN {
    # The table: the rows after the "## Layers" heading, up to the next heading; a row is
    # "| `folder` ... | `other`, `folder`, Qt ... |".
    in_layers = 0
    while ((getline line < table) > 0) {
      if (line ~ /^## /) { in_layers = (line ~ /^## Layers/); continue }
      if (!in_layers || line !~ /^\| *`/) continue
      split(line, cell, "|")
      if (!match(cell[2], /`[^`]+`/)) continue
      f = substr(cell[2], RSTART + 1, RLENGTH - 2); sub(/\/$/, "", f)
      may[f] = " "
      rest = cell[3]
      while (match(rest, /`[^`]+`/)) {
        g = substr(rest, RSTART + 1, RLENGTH - 2); sub(/\/$/, "", g)
        may[f] = may[f] g " "
        rest = substr(rest, RSTART + RLENGTH)
      }
      if (cell[3] ~ /(^|[^A-Za-z])Qt([^A-Za-z]|$)/) may[f] = may[f] "Qt "
      if (cell[3] ~ /anything/) may[f] = may[f] "* "
      rows++
    }
    close(table)
    if (!rows) { print "FAIL: " table " holds no layer table under \"## Layers\"" > "/dev/stderr"; exit 2 }
    # The folders of the tree, from a fixed command: nothing read from the table reaches a shell.
    folders = "find . -path ./.git -prune -o -path \"./build*\" -prune -o -type d -print"
    while ((folders | getline d) > 0) { sub(/^\.\//, "", d); tree_folder[d] = 1 }
    close(folders)
    for (f in may) if (!(f in tree_folder)) {
      print "HACKING.md: the layer table names " f "/, which the tree does not hold"
      faults++
    }
    # The build links the same way: each folder'"'"'s CMakeLists.txt links only the libraries
    # (kivmar_<name>, and Qt6::) of the folders its row lets it include.
    for (f in may) {
      cmake[f] = ""
      file = f "/CMakeLists.txt"
      while ((getline l < file) > 0) { sub(/#.*/, "", l); cmake[f] = cmake[f] " " l }
      close(file)
      rest = cmake[f]
      while (match(rest, /(kivmar_library|add_library)[(][ ]*kivmar_[a-z_]+/)) {
        name = substr(rest, RSTART, RLENGTH); sub(/.*[( ]/, "", name)
        built[name] = f
        rest = substr(rest, RSTART + RLENGTH)
      }
    }
    for (f in may) {
      if (index(may[f], " * ")) continue
      rest = cmake[f]
      while (match(rest, /target_link_libraries[(][^)]*[)]/)) {
        call = substr(rest, RSTART + 22, RLENGTH - 23)
        rest = substr(rest, RSTART + RLENGTH)
        n = split(call, word, /[ \t]+/)
        for (i = 1; i <= n; i++) {
          w = word[i]
          if (w ~ /^Qt6::/ && !index(may[f], " Qt ")) {
            print f "/CMakeLists.txt: " f "/ links " w ", which its row in HACKING.md does not let it"
            faults++
          }
          if (w !~ /^kivmar_[a-z_]+$/) continue
          if (!(w in built)) {
            print f "/CMakeLists.txt: " f "/ links " w ", which no folder of HACKING.md'"'"'s layer table builds"
            faults++
          } else if (built[w] != f && !index(may[f], " " built[w] " ")) {
            print f "/CMakeLists.txt: " f "/ links " w " of " built[w] "/, which its row in HACKING.md does not let it"
            faults++
          }
        }
      }
    }
  }
  # A source file alone on its line: its folder must have a row.
  index($0, ":") == 0 {
    if (folder_of($0) == "") { print $0 ": its folder has no row in HACKING.md'"'"'s layer table"; faults++ }
    next
  }
  {
    file = $0; sub(/:.*/, "", file)
    at = substr($0, length(file) + 2); line_no = at; sub(/:.*/, "", line_no)
    text = substr(at, length(line_no) + 2)
    home = folder_of(file)
    if (home == "" || index(may[home], " * ")) next
    if (match(text, /<Q[A-Za-z]*[>\/]/)) {
      if (!index(may[home], " Qt ")) {
        print file ":" line_no ": " home "/ includes Qt (" text "), which its row in HACKING.md does not let it"
        faults++
      }
      next
    }
    if (!match(text, /"[^"]+"/)) next
    target = substr(text, RSTART + 1, RLENGTH - 2)
    if (index(target, "/") == 0) next  # beside the file, in its own folder
    there = folder_of(target)
    if (there == "") {
      print file ":" line_no ": " home "/ includes " target ", which is in no folder of HACKING.md'"'"'s layer table"
      faults++
    } else if (there != home && !index(may[home], " " there " ")) {
      print file ":" line_no ": " home "/ includes " target " of " there "/, which its row in HACKING.md does not let it"
      faults++
    }
  }
  END {
    if (faults) { print faults " include(s), link(s) or folder(s) against the layers" > "/dev/stderr"; exit 1 }
  }
'
