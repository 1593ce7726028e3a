#!/usr/bin/env bash
# Runs ctest with the given arguments. LeakSanitizer's tracer sometimes
# faults at exit on a loaded machine ("Tracer caught signal 11", then
# "LeakSanitizer has encountered a fatal error"), after every check passed.
# That is no leak report, so each test that failed only that way runs once
# more, alone; every other test keeps its first result. A leak report
# ("detected memory leaks") or a failed check fails as it is.
set -u
results=$(mktemp)
trap 'rm -f "$results"' EXIT

# The fault's lines come last: keep the end of a long output as well.
ctest --test-output-truncation middle "$@" --output-junit "$results"
status=$?
[[ $status -eq 0 ]] && exit 0

# Failed test cases of the JUnit report, as "tracer" (tracer fault only) or
# "other", one "<kind> <name>" a line.
verdicts=$(awk '
    /<testcase name="/ {
        match($0, /name="[^"]*"/); name = substr($0, RSTART + 6, RLENGTH - 7)
        failed = ($0 ~ /status="fail"/); tracer = 0; other = 0
    }
    /LeakSanitizer has encountered a fatal error/ { tracer = 1 }
    /detected memory leaks|\[  FAILED  \]/ { other = 1 }
    /<\/testcase>/ {
        if (failed) print (tracer && !other ? "tracer" : "other"), name
        failed = 0
    }' "$results")

faulted=$(awk '$1 == "tracer" { print $2 }' <<<"$verdicts")
# No report (ctest itself failed) or a real failure beside: nothing to save.
[[ -z $faulted ]] && exit $status
grep -q '^other ' <<<"$verdicts" && status=1 || status=0

pattern=$(sed 's/[][\.*^$+?(){}|]/\\&/g' <<<"$faulted" | paste -sd'|')
echo "run-tests: LeakSanitizer's own fault at exit, not a leak: running once more:" $faulted >&2
ctest "$@" -R "^($pattern)\$" || status=1
exit $status
