#!/usr/bin/env bash
# The test runner's second go: fake test trees whose tests count their runs,
# one of them failing at exit as LeakSanitizer's tracer does. Arguments: the
# runner and the arguments it is given before ctest's own.
set -u
runner=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# fake <tree> <name> <first run's output> <first run's status> [later status]
# A test that prints the output and ends with the status on its first run,
# and ends with the later status (0) on every other run.
fake() {
    local tree=$work/$1
    mkdir -p "$tree"
    printf '%s\n' "$3" >"$tree/$2.out"
    cat >>"$tree/CTestTestfile.cmake" <<EOF
add_test($2 "/bin/sh" "-c" "echo x >> '$tree/$2.runs'; if [ \$(wc -l < '$tree/$2.runs') -eq 1 ]; then cat '$tree/$2.out' >&2; exit $4; fi; exit ${5:-0}")
EOF
}

# expect <tree> <runner status: 0 or fail> <name>=<runs> ...
expect() {
    local label=$1 tree=$work/$1 want=$2 status
    shift 2
    "${runner[@]}" --test-dir "$tree" --output-on-failure -j 3 >"$tree/log" 2>&1
    status=$?
    if [[ $want == 0 && $status -ne 0 || $want == fail && $status -eq 0 ]]; then
        echo "$label: runner ended with $status, wanted $want" >&2
        failures=$((failures + 1))
    fi
    for pair in "$@"; do
        local name=${pair%=*} runs=0
        [[ -f $tree/$name.runs ]] && runs=$(wc -l <"$tree/$name.runs")
        if [[ $runs -ne ${pair#*=} ]]; then
            echo "$label: $name ran $runs times, wanted ${pair#*=}" >&2
            failures=$((failures + 1))
        fi
    done
    [[ $failures -eq 0 ]] || cat "$tree/log" >&2
}

tracer='[  PASSED  ] 3 tests.
Tracer caught signal 11: addr=0x0 pc=0x7f00 sp=0x7f10
==42==LeakSanitizer has encountered a fatal error.
==42==HINT: For debugging, try setting environment variable LSAN_OPTIONS=verbosity=1:log_threads=1'

# Only the faulted test runs again, and its second run decides.
fake once passes "" 0
fake once faults "$tracer" 134
expect once 0 passes=1 faults=2

# A fault that comes back fails the run.
fake again faults "$tracer" 134 134
expect again fail faults=2

# A leak report or a failed check is a real failure even with the tracer's
# lines; the faulted test beside them still gets its second run.
fake real faults "$tracer" 134
fake real leaks "==7==ERROR: LeakSanitizer: detected memory leaks
$tracer" 1
fake real checks "[  FAILED  ] A.b
$tracer" 1
fake real plain "boom" 1
expect real fail faults=2 leaks=1 checks=1 plain=1

exit $((failures > 0))
