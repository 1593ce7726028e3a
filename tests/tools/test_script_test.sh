#!/usr/bin/env bash
# scripts/test on stand-ins for its stages and for cmake and ctest: the
# ThreadSanitizer stage runs the tests labelled "threads", fails when the
# label matches none, and keeps its own TSan options (suppressions,
# halt_on_error) when the caller's environment brings options of its own.
# Argument: the source tree.
set -u
source_tree=${1:?usage: test_script_test.sh <source tree>}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL $1" >&2
    failures=$((failures + 1))
}

# A copy of the script in a tree of stand-ins that pass.
tree=$work/tree
mkdir -p "$tree/scripts" "$tree/tools" "$tree/tests/support" "$work/bin"
cp "$source_tree/scripts/test" "$tree/scripts/"
for stage in scripts/setup scripts/build-release scripts/fuzz tests/support/run-tests.sh; do
    printf '#!/bin/sh\nexit 0\n' >"$tree/$stage"
done
printf '#!/bin/sh\necho "flat patch at (1, 2): shown 1 2 3, lcms2 1 2 3 (within 3/255)"\n' >"$tree/tools/run-demo"
printf '#!/bin/sh\nexec "$@"\n' >"$tree/tests/support/with-own-display.sh"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/cmake"
# ctest writes down how it was called and with which TSan options.
printf '#!/bin/sh\nprintf "ctest %%s\\nTSAN_OPTIONS=%%s\\n" "$*" "$TSAN_OPTIONS" >>%s/calls\n' "$work" >"$work/bin/ctest"
chmod +x "$tree/scripts/"* "$tree/tools/run-demo" "$tree/tests/support/"* "$work/bin/"*

# run_case <label> [NAME=value of the caller's environment]...
run_case() {
    local label=$1 out
    shift
    rm -f "$work/calls"
    out=$(env "$@" PATH="$work/bin:$PATH" bash "$tree/scripts/test" 2>&1) || fail "$label: ended with $?: $out"
    calls=$(cat "$work/calls" 2>/dev/null)
    grep -q -- '-L threads --no-tests=error' <<<"$calls" || fail "$label: no threads run that fails without tests: $calls"
    options=$(grep '^TSAN_OPTIONS=' <<<"$calls")
    for want in "suppressions=$tree/tools/tsan/suppressions.txt" halt_on_error=1 second_deadlock_stack=1; do
        grep -q -F -- "$want" <<<"$options" || fail "$label: $want not in $options"
    done
}
run_case "no TSan options from the environment" -u TSAN_OPTIONS
grep -q -F 'TSAN_OPTIONS=suppressions=' <<<"$options" || fail "no TSan options: $options"
run_case "TSan options from the environment" TSAN_OPTIONS=history_size=4:verbosity=1
grep -q -F ':history_size=4:verbosity=1' <<<"$options" || fail "the environment's options are not added: $options"

((failures == 0)) || { echo "$failures failed"; exit 1; }
echo "all passed"
