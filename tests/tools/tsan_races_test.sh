#!/usr/bin/env bash
# Runs tools/tsan-races on small ThreadSanitizer reports written here, in
# the form TSan prints them, and holds it to its verdict and to the sites and
# counts it prints. The build folder is two levels under the root, as
# build/tsan is, so that "../../src/..." is a file of ours.
set -u
project=$(cd "$(dirname "$0")/../.." && pwd)
races=$project/tools/tsan-races
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/root/src" "$work/root/build/tsan"
failures=0

# A stack taking a mutex: pthread_mutex_lock, called from "function file"
# pairs (the innermost first).
lock_stack() {
    local i=1
    echo "    #0 pthread_mutex_lock ../../../../src/libsanitizer/sanitizer_common/sanitizer_common_interceptors.inc:4324 (libtsan.so.2+0x558e1)"
    while (($#)); do
        echo "    #$i $1 $2 ($3+0x1$i)"
        i=$((i + 1))
        shift 3
    done
    echo
}
# Frames of ours, of the unwinder and of the JIT that calls it.
ours_a=(orvane::A::lock\(\) ../../src/foundation/A.cpp:10 liborvane.so)
ours_b=(orvane::B::lock\(\) ../../src/viewer/B.cpp:20 liborvane.so)
ours_c=(orvane::C::lock\(\) ../../src/ui/C.cpp:30 liborvane.so)
unwinder=(__register_frame_info_bases '<null>' libgcc_s.so.1 '<null>' '<null>' libLLVM-14.so.1)
# inversion <mutexes> then, for each mutex in the cycle's order, the
# frames that take the next one and those that took it.
inversion() {
    local -a mutexes
    read -r -a mutexes <<<"$1"
    shift
    local n=${#mutexes[@]} i cycle=
    for ((i = 0; i < n; ++i)); do cycle+="${mutexes[i]} (0x7b040000${i}0) => "; done
    echo "=================="
    echo "WARNING: ThreadSanitizer: lock-order-inversion (potential deadlock) (pid=4242)"
    echo "  Cycle in lock order graph: $cycle${mutexes[0]}"
    echo
    for ((i = 0; i < n; ++i)); do
        echo "  Mutex ${mutexes[(i + 1) % n]} acquired here while holding mutex ${mutexes[i]} in thread T$((i + 1)):"
        eval "lock_stack \"\${$1[@]}\""
        echo "  Mutex ${mutexes[i]} previously acquired by the same thread here:"
        eval "lock_stack \"\${$2[@]}\""
        shift 2
    done
    echo "SUMMARY: ThreadSanitizer: lock-order-inversion (potential deadlock) (liborvane.so+0x1)"
    echo "=================="
}
race() {
    echo "=================="
    echo "WARNING: ThreadSanitizer: data race (pid=4242)"
    echo "  Write of size 4 at 0x7b0400000000 by thread T1:"
    echo "    #0 $1 $2 ($3+0x10)"
    echo
    echo "  Previous read of size 4 at 0x7b0400000000 by main thread:"
    echo "    #0 $4 $5 ($6+0x20)"
    echo
    echo "SUMMARY: ThreadSanitizer: data race $2 in $1"
    echo "=================="
}

# expect <why> <status> <report file> <text the output must hold>...
expect() {
    local why=$1 want=$2 file=$3
    shift 3
    local out got text
    out=$("$races" "$work/root" "$work/root/build/tsan" "$file" 2>&1)
    got=$?
    if [[ $got != "$want" ]]; then
        echo "FAIL $why: exit $got, expected $want"
        echo "$out" | sed 's/^/    /'
        failures=$((failures + 1))
        return
    fi
    for text; do
        if ! grep -qF -- "$text" <<<"$out"; then
            echo "FAIL $why: output lacks '$text'"
            echo "$out" | sed 's/^/    /'
            failures=$((failures + 1))
            return
        fi
    done
    echo "ok   $why"
}

# The unwinder's lock seen held for good: the lock of ours taken after it
# closes a cycle of the two. Set aside, whichever of the two the cycle names
# first.
inversion "M1 M2" ours_a ours_a unwinder unwinder >"$work/unwinder-pair"
inversion "M7 M3" unwinder unwinder ours_b ours_b >"$work/unwinder-pair-reversed"
cat "$work/unwinder-pair" "$work/unwinder-pair-reversed" >"$work/unwinder-pairs"
expect "a cycle of the unwinder's lock and one of ours is set aside" 0 "$work/unwinder-pairs" \
    "tsan: 0 reports in src/ at 0 distinct places; 0 wholly outside it at 0; 2 cycles of the unwinder's lock and one other lock set aside"

# Through the unwinder's lock, a cycle of three locks more: A, then B, then
# the unwinder's lock, then A again. Ours, with each of our places.
inversion "M1 M2 M3 M4" ours_a ours_a ours_b ours_b ours_c ours_c unwinder unwinder >"$work/unwinder-longer"
expect "a longer cycle through the unwinder's lock is ours" 1 "$work/unwinder-longer" \
    "lock-order-inversion (potential deadlock) (1x, e.g." \
    "    src/foundation/A.cpp:10 orvane::A::lock" "    src/viewer/B.cpp:20 orvane::B::lock" \
    "    src/ui/C.cpp:30 orvane::C::lock" \
    "tsan: 1 reports in src/ at 1 distinct places; 0 wholly outside it at 0; 0 cycles"

# Two locks of ours: an inversion as any other.
inversion "M5 M6" ours_a ours_a ours_b ours_b >"$work/own-pair"
expect "a cycle of two locks of ours is ours" 1 "$work/own-pair" \
    "    src/foundation/A.cpp:10 orvane::A::lock" "    src/viewer/B.cpp:20 orvane::B::lock"

# Races: one with an access in src/, one wholly inside a library; a folder
# of reports is read whole.
mkdir -p "$work/folder"
race "orvane::View::draw()" ../../src/ui/View.cpp:40 liborvane.so "orvane::View::resize(int)" ../../src/ui/View.cpp:50 \
    liborvane.so >"$work/folder/report.1"
race "g_main_context_iteration" '<null>' libglib-2.0.so.0 "g_source_attach" '<null>' libglib-2.0.so.0 >"$work/folder/report.2"
cat "$work/unwinder-pair" >>"$work/folder/report.2"
expect "a race of ours, one outside and a set-aside cycle in a folder" 1 "$work/folder" \
    "data race (1x, e.g." "    src/ui/View.cpp:40 orvane::View::draw" "    src/ui/View.cpp:50 orvane::View::resize" \
    "tsan: 1 reports in src/ at 1 distinct places; 1 wholly outside it at 1; 1 cycles"
expect "a race wholly outside src/ passes" 0 "$work/folder/report.2" \
    "tsan: 0 reports in src/ at 0 distinct places; 1 wholly outside it at 1; 1 cycles"

((failures == 0)) || { echo "$failures failed"; exit 1; }
echo "all passed"
