#!/usr/bin/env bash
# Runs tools/check-link-cycles.sh on small CMake projects made here: two
# libraries of a table, linked one way, both ways, or with a repeat count.
set -u
project=$(cd "$(dirname "$0")/../.." && pwd)
check=$project/tools/check-link-cycles.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# tree <name> <cmake lines after the two libraries>
tree() {
    local t=$work/$1
    mkdir -p "$t/tools" "$t/src"
    printf '# area folders may-include\nlow low -\nhigh high low\n' >"$t/tools/areas.txt"
    printf 'int low() { return 1; }\n' >"$t/src/low.cpp"
    printf 'int high() { return 2; }\n' >"$t/src/high.cpp"
    {
        printf 'cmake_minimum_required(VERSION 3.16)\nproject(probe CXX)\n'
        printf 'add_library(low STATIC src/low.cpp)\nadd_library(high STATIC src/high.cpp)\n'
        printf '%s\n' "$2"
    } >"$t/CMakeLists.txt"
    echo "$t"
}

# expect <why> <tree> <status> <text the output must hold>
expect() {
    local out got
    out=$("$check" "$2" 2>&1)
    got=$?
    if [[ $got != "$3" ]]; then
        echo "FAIL $1: exit $got, expected $3"
        echo "$out" | sed 's/^/    /'
        failures=$((failures + 1))
    elif [[ -n $4 ]] && ! grep -qF -- "$4" <<<"$out"; then
        echo "FAIL $1: output lacks '$4'"
        echo "$out" | sed 's/^/    /'
        failures=$((failures + 1))
    else
        echo "ok   $1"
    fi
}

expect "libraries linked one way pass" "$(tree down 'target_link_libraries(high PUBLIC low)')" 0 ""
expect "libraries that link each other fail, naming the cycle" \
    "$(tree both $'target_link_libraries(high PUBLIC low)\ntarget_link_libraries(low PRIVATE high)')" 1 "high -> low"
repeat=LINK_INTERFACE_MULTI; repeat+=PLICITY # spelt apart: the tree holds the word nowhere
expect "a repeat count for a cycle fails, naming its line" \
    "$(tree repeat $'target_link_libraries(high PUBLIC low)\nset_target_properties(low PROPERTIES '"$repeat"' 3)')" 1 \
    "CMakeLists.txt:6:"

exit $((failures > 0))
