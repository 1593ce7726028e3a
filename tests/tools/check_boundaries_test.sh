#!/usr/bin/env bash
# Runs tools/check-boundaries.sh on small trees made here, with the project's
# own table and README, and holds it to its verdict and to the file and line
# it names.
set -u
project=$(cd "$(dirname "$0")/../.." && pwd)
check=$project/tools/check-boundaries.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# tree <name>: a copy of the table and README with one allowed include.
tree() {
    local t=$work/$1
    mkdir -p "$t/tools" "$t/src/ui/objects" "$t/src/viewer" "$t/src/shell"
    cp "$project/tools/areas.txt" "$t/tools/"
    cp "$project/README.md" "$t/"
    printf '#pragma once\n' >"$t/src/viewer/Viewer.h"
    printf '#pragma once\n' >"$t/src/shell/ViewerPorts.h"
    printf '#include "ui/objects/Probe.h"\n\n#include "shell/ViewerPorts.h"\n' >"$t/src/ui/objects/Probe.cpp"
    printf '#pragma once\n' >"$t/src/ui/objects/Probe.h"
    echo "$t"
}

# expect <why> <tree> <status> <text the output must hold> [check options]
expect() {
    local why=$1 t=$2 want=$3 text=$4
    shift 4
    local out got
    out=$("$check" "$@" "$t" 2>&1)
    got=$?
    if [[ $got != "$want" ]]; then
        echo "FAIL $why: exit $got, expected $want"
        echo "$out" | sed 's/^/    /'
        failures=$((failures + 1))
    elif [[ -n $text ]] && ! grep -qF -- "$text" <<<"$out"; then
        echo "FAIL $why: output lacks '$text'"
        echo "$out" | sed 's/^/    /'
        failures=$((failures + 1))
    else
        echo "ok   $why"
    fi
}

t=$(tree clean)
expect "an include the table allows passes" "$t" 0 ""
expect "-v prints the rows and the matrix" "$t" 0 "row includes column" -v

t=$(tree upward)
printf '#include "ui/objects/Probe.h"\n\n#include "viewer/Viewer.h"\n' >"$t/src/ui/objects/Probe.cpp"
expect "a ui file that includes a viewer header fails at its line" "$t" 1 \
    "src/ui/objects/Probe.cpp:3: ui includes viewer (viewer/Viewer.h)"
expect "the matrix marks the count against the table" "$t" 1 "1!" -v
expect "report-only prints it and passes" "$t" 0 "src/ui/objects/Probe.cpp:3" --report-only

t=$(tree private)
mkdir -p "$t/src/shell/detail" && printf '#pragma once\n' >"$t/src/shell/detail/Hidden.h"
printf '#include "ui/objects/Probe.h"\n\n#include "shell/detail/Hidden.h"\n' >"$t/src/ui/objects/Probe.cpp"
expect "a private header of an area below fails too" "$t" 1 \
    "src/ui/objects/Probe.cpp:3: ui includes a private header of shell (shell/detail/Hidden.h)"

t=$(tree row)
sed -i 's/^session  .*/session                  session            foundation viewer/' "$t/tools/areas.txt"
expect "a row that names an area above it fails at the table's line" "$t" 1 \
    "session may include viewer, which is not a row above it"

t=$(tree unlisted)
mkdir -p "$t/src/gadgets" && printf '#pragma once\n' >"$t/src/gadgets/Gadget.h"
expect "a folder without a row fails" "$t" 1 "src/gadgets/: no row in tools/areas.txt"

t=$(tree static)
printf 'namespace {\nconst bool theThingInstalled = [] {\n    return true;\n}();\n}\n' >"$t/src/viewer/Thing.cpp"
expect "a registration at static initialisation fails at its line" "$t" 1 \
    "src/viewer/Thing.cpp:2: registration from a static initialiser"

t=$(tree readme)
sed -i '/^- `session\/`/d' "$t/README.md"
expect "a README layout that leaves an area out fails" "$t" 1 "README.md: the layout section"

t=$(tree order)
sed -i 's/^#   browser /#   browsers/' "$t/tools/areas.txt"
expect "an order list that differs from the rows fails" "$t" 1 "the order list has browsers"

t=$(tree platform)
printf '#include <X11/Xlib.h>\n' >"$t/src/viewer/Window.cpp"
expect "an X11 header outside src/platform fails, report-only or not" "$t" 1 "src/viewer/Window.cpp:1" --report-only

exit $((failures > 0))
