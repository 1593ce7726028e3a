#!/usr/bin/env bash
# The project's libraries link one way: each links each dependency once (no
# repeat count on the link interface, no link groups), and the target graph CMake
# draws (cmake --graphviz) has no cycle among the areas' libraries, the ones
# tools/areas.txt names. Configures a build of its own in a temporary folder.
#
# usage: check-link-cycles.sh [source-folder]
set -u
source=$(cd "${1:-.}" && pwd) || exit 2
status=0

repeats=$(grep -rnE 'LINK_INTERFACE_MULTIPLICIT[Y]|LINK_GROUP|start-group' "$source/CMakeLists.txt" "$source/cmake" \
    "$source/src" "$source/tests" "$source/fuzz" "$source/bench" "$source/tools" \
    --include=CMakeLists.txt --include='*.cmake' 2>/dev/null || true)
if [[ -n $repeats ]]; then
    echo "links repeated instead of ordered:"
    echo "$repeats"
    status=1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/graph"
if ! cmake -S "$source" -B "$work/build" -G Ninja -DBUILD_TESTING=OFF -DORVANE_BENCH=OFF \
    --graphviz="$work/graph/targets.dot" >"$work/cmake.log" 2>&1; then
    echo "cmake did not configure:"
    tail -20 "$work/cmake.log"
    exit 1
fi

# The areas' library targets: "calibration/run" builds calibration_run.
libraries=$(awk '!/^#/ && NF >= 3 { t = $1; gsub("/", "_", t); print t }' "$source/tools/areas.txt")

cycles=$(awk -v libraries="$libraries" '
    BEGIN { n = split(libraries, l, "\n"); for (i = 1; i <= n; ++i) isLibrary[l[i]] = 1 }
    /\[ *label *= *"/ {
        match($0, /^ *"[^"]+"/); node = substr($0, RSTART, RLENGTH); gsub(/[ "]/, "", node)
        match($0, /label *= *"[^"]+"/); label = substr($0, RSTART, RLENGTH); sub(/label *= *"/, "", label); sub(/"$/, "", label)
        name[node] = label
        next
    }
    / -> / {
        split($0, side, "->")
        from = side[1]; gsub(/[ "]/, "", from)
        to = side[2]; sub(/\/\/.*/, "", to); gsub(/[ "\t;]/, "", to); sub(/\[.*/, "", to)
        edgeFrom[++edges] = from; edgeTo[edges] = to
    }
    function visit(v,    i, w, k, path) {
        state[v] = 1; stack[++depth] = v
        for (i = 1; i <= out[v]; ++i) {
            w = next_[v, i]
            if (state[w] == 1) {
                path = w
                for (k = depth; k >= 1 && stack[k] != w; --k) path = stack[k] " -> " path
                print w " -> " path
                found = 1
            } else if (state[w] == 0) visit(w)
        }
        --depth; state[v] = 2
    }
    END {
        for (e = 1; e <= edges; ++e) {
            a = name[edgeFrom[e]]; b = name[edgeTo[e]]
            if (!(a in isLibrary) || !(b in isLibrary) || a == b || seen[a, b]++) continue
            next_[a, ++out[a]] = b
        }
        for (v in isLibrary) state[v] = 0
        for (v in isLibrary) if (state[v] == 0) visit(v)
        exit found
    }' "$work/graph/targets.dot")
if [[ -n $cycles ]]; then
    echo "libraries that link each other round in a cycle (cmake --graphviz):"
    echo "$cycles"
    status=1
fi
exit $status
