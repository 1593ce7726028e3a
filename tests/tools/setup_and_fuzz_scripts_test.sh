#!/usr/bin/env bash
# scripts/setup and scripts/fuzz on stand-ins for the system: packages missing
# as root without sudo, as a user with and without sudo; a fuzz build that
# made no targets, and one that made a target.
# Argument: the source tree.
set -u
source_tree=${1:?usage: setup_and_fuzz_scripts_test.sh <source tree>}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "$1" >&2
    failures=$((failures + 1))
}

# A copy of the scripts, with session links that register nothing.
tree=$work/tree
mkdir -p "$tree/scripts"
cp "$source_tree/scripts/setup" "$source_tree/scripts/fuzz" "$tree/scripts/"
printf '#!/bin/sh\nexit 0\n' >"$tree/scripts/register-session-links"
chmod +x "$tree/scripts/"*

# A PATH of its own: the few programs the scripts use, and stand-ins that
# write down how they were called. $1 is the user id `id -u` reports, $2
# whether sudo is there.
make_path() {
    local bin=$work/bin-$1-$2 tool
    rm -rf "$bin"
    mkdir -p "$bin"
    for tool in bash dirname cat mkdir rm find sort cp tail awk mktemp sleep env nproc; do
        ln -s "$(command -v "$tool")" "$bin/$tool"
    done
    printf '#!/bin/sh\n[ "$1" = -u ] && echo %s\n' "$1" >"$bin/id"
    # Every package is missing.
    printf '#!/bin/sh\necho "unknown ok not-installed"\n' >"$bin/dpkg-query"
    printf '#!/bin/sh\necho "apt-get $*" >>%s/calls\n' "$work" >"$bin/apt-get"
    if [[ $2 == yes ]]; then
        printf '#!/bin/sh\necho "sudo $1" >>%s/calls\nexec "$@"\n' "$work" >"$bin/sudo"
    fi
    chmod +x "$bin"/*
    echo "$bin"
}

# setup_case <label> <uid> <sudo: yes|no> <want status: 0|fail> <wanted text in calls or output>
setup_case() {
    local label=$1 bin status out
    bin=$(make_path "$2" "$3")
    rm -f "$work/calls"
    out=$(PATH=$bin "$bin/bash" "$tree/scripts/setup" 2>&1)
    status=$?
    if [[ $4 == 0 && $status -ne 0 || $4 == fail && $status -eq 0 ]]; then
        fail "setup, $label: ended with $status, wanted $4: $out"
    fi
    grep -q -F -- "$5" <<<"$out$(cat "$work/calls" 2>/dev/null)" || fail "setup, $label: no \"$5\" in: $out $(cat "$work/calls" 2>/dev/null)"
}
setup_case "root without sudo" 0 no 0 "apt-get install -y"
setup_case "user with sudo" 1000 yes 0 "sudo apt-get"
setup_case "user without sudo" 1000 no fail "as root, run: apt-get install"
bin=$(make_path 1000 no)
rm -f "$work/calls"
PATH=$bin "$bin/bash" "$tree/scripts/setup" >/dev/null 2>&1
[[ ! -s $work/calls ]] || fail "setup, user without sudo: ran $(cat "$work/calls")"

# scripts/fuzz with a cmake that builds nothing: no targets is a failure.
bin=$(make_path 0 no)
printf '#!/bin/sh\nexit 0\n' >"$bin/cmake"
chmod +x "$bin/cmake"
# Nothing missing, so setup installs nothing.
printf '#!/bin/sh\necho "install ok installed"\n' >"$bin/dpkg-query"
out=$(cd "$tree" && PATH=$bin "$bin/bash" scripts/fuzz 1 2>&1)
status=$?
((status != 0)) || fail "fuzz without targets: ended with 0: $out"
grep -q 'no targets' <<<"$out" || fail "fuzz without targets: said: $out"

# One target that runs and ends well: the run passes.
mkdir -p "$tree/build/fuzz/fuzz"
printf '#!/bin/sh\nexit 0\n' >"$tree/build/fuzz/fuzz/fuzz_sample"
chmod +x "$tree/build/fuzz/fuzz/fuzz_sample"
out=$(cd "$tree" && PATH=$bin "$bin/bash" scripts/fuzz 1 2>&1)
status=$?
((status == 0)) || fail "fuzz with a target: ended with $status: $out"
grep -q 'all targets ran' <<<"$out" || fail "fuzz with a target: said: $out"

((failures == 0)) && echo "setup and fuzz scripts: all cases passed"
exit $((failures > 0))
