#!/usr/bin/env bash
# The house rules of src/, checked on the include lines:
# - platform headers (Xlib, XRandR, GLX, termios, ...) belong in src/platform/
#   only, and only src/browser/ speaks the DevTools protocol's JSON;
# - an area includes only the areas its row of tools/areas.txt names, and a
#   row names only areas of earlier rows (so includes point one way); no
#   area includes another's private headers (detail/);
# - every folder of src/ has a row, and the table's order list, its rows and
#   the README's layout section name the areas in one order;
# - nothing registers itself from a static initialiser: the program's
#   start-up installs every service.
#
# usage: check-boundaries.sh [-v] [--report-only] [root]
#   -v             also print the table's rows and a matrix of today's
#                  include counts between areas (a '!' marks counts against
#                  the table)
#   --report-only  print what breaks the table but exit 0 for it (the
#                  platform headers still fail)
set -u
verbose=0
report_only=0
root=.
for arg in "$@"; do
    case $arg in
    -v) verbose=1 ;;
    --report-only) report_only=1 ;;
    -*) echo "usage: $0 [-v] [--report-only] [root]" >&2; exit 2 ;;
    *) root=$arg ;;
    esac
done
cd "$root" || exit 2
status=0

bad=$(grep -rnE '#\s*include\s*[<"](X11/|GL/glx|termios\.h|libudev\.h|linux/hidraw\.h|pty\.h|ftdi\.h|libusb)' src tools 2>/dev/null \
    | grep -v '^src/platform/' || true)
if [[ -n "$bad" ]]; then
    echo "platform headers outside src/platform/:"
    echo "$bad"
    status=1
fi

table=tools/areas.txt
if [[ ! -f $table ]]; then
    echo "$table: missing"
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Namespace-scope flags whose initialiser calls something: the idiom of a
# registration at static initialisation ("const bool theXInstalled = [] {").
grep -rnE '^(\[\[maybe_unused\]\] )?(static )?(const )?(bool|int|auto) [A-Za-z_][A-Za-z0-9_]* *= *[[(]' src \
    --include='*.cpp' --include='*.h' >"$work/statics" 2>/dev/null
find src -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.c' \) 2>/dev/null | sort >"$work/sources"
xargs -r grep -nE '^\s*#\s*include\s*"[^"]+"' /dev/null <"$work/sources" >"$work/includes" 2>/dev/null
awk '/^## Layout/{on=1; next} /^## /{on=0} on && /^- `/{sub(/^- `/, ""); sub(/\/?`.*/, ""); print}' README.md \
    >"$work/layout" 2>/dev/null

report=$(awk -v verbose="$verbose" -v table="$table" -v work="$work" '
function areaOf(path,    best, len, f) {
    best = ""; len = 0
    for (f in folderArea)
        if ((path == f || index(path, f "/") == 1) && length(f) > len) { best = folderArea[f]; len = length(f) }
    return best
}
function fail(text) { print text; failed = 1 }
BEGIN {
    # The rows, and the order list at the top of the table.
    while ((getline line < table) > 0) {
        ++lineNo
        if (line ~ /^# Order, bottom to top:/) { inOrder = 1; continue }
        if (inOrder && line ~ /^#   [^ ]/) { split(line, w, " "); orderList[++orderCount] = w[2]; continue }
        if (inOrder && line ~ /^#/) inOrder = 0
        if (line ~ /^#/ || line ~ /^[ \t]*$/) continue
        n = split(line, w, " ")
        if (n < 3) { fail(table ":" lineNo ": a row is: area folders may-include (\"-\" for none)"); continue }
        area = w[1]
        if (area in rank) { fail(table ":" lineNo ": " area " has a second row"); continue }
        rank[area] = ++areaCount
        name[areaCount] = area
        nf = split(w[2], fs, ",")
        for (i = 1; i <= nf; ++i) folderArea[fs[i]] = area
        for (i = 3; i <= n; ++i) {
            if (w[i] == "-") continue
            if (!(w[i] in rank) || w[i] == area)
                fail(table ":" lineNo ": " area " may include " w[i] ", which is not a row above it")
            else
                allowed[area, w[i]] = 1
            allowedText[area] = allowedText[area] " " w[i]
        }
    }
    if (orderCount != areaCount) fail(table ": the order list names " orderCount " areas, the rows " areaCount)
    for (i = 1; i <= orderCount && i <= areaCount; ++i)
        if (orderList[i] != name[i]) fail(table ": the order list has " orderList[i] " where the rows have " name[i])
    nl = 0
    while ((getline line < (work "/layout")) > 0) shown[++nl] = line
    if (nl > 0) {
        if (nl != areaCount) fail("README.md: the layout section shows " nl " areas, the table " areaCount)
        for (i = 1; i <= nl && i <= areaCount; ++i)
            if (shown[i] != name[i]) fail("README.md: the layout section has " shown[i] " where the table has " name[i])
    } else {
        fail("README.md: no layout section (\"## Layout\", one \"- `area/`\" line per area)")
    }

    while ((getline path < (work "/sources")) > 0) {
        rel = substr(path, 5)
        if (areaOf(rel) == "") {
            split(rel, part, "/")
            if (!(part[1] in unknown)) fail("src/" part[1] "/: no row in " table " (" path ")")
            unknown[part[1]] = 1
        }
    }

    while ((getline line < (work "/includes")) > 0) {
        # path:line:#include "x/y.h"
        c1 = index(line, ":"); path = substr(line, 1, c1 - 1); rest = substr(line, c1 + 1)
        c2 = index(rest, ":"); lineText = substr(rest, 1, c2 - 1); text = substr(rest, c2 + 1)
        q = index(text, "\""); target = substr(text, q + 1); target = substr(target, 1, index(target, "\"") - 1)
        from = areaOf(substr(path, 5))
        to = areaOf(target)
        if (from == "" || to == "" || from == to) continue
        ++count[from, to]
        if (target ~ /(^|\/)detail\//) {
            fail(path ":" lineText ": " from " includes a private header of " to " (" target ")")
            against[from, to] = 1
        } else if (!((from, to) in allowed)) {
            fail(path ":" lineText ": " from " includes " to " (" target ")")
            against[from, to] = 1
        }
    }

    while ((getline line < (work "/statics")) > 0) {
        c1 = index(line, ":"); rest = substr(line, c1 + 1); c2 = index(rest, ":")
        fail(substr(line, 1, c1 + c2 - 1) ": registration from a static initialiser (" substr(rest, c2 + 1, 40) "...): the area'"'"'s start-up function installs it")
    }

    if (verbose) {
        print ""
        print "areas, bottom to top, and what each may include:"
        for (i = 1; i <= areaCount; ++i) printf "%3d %-24s%s\n", i, name[i], allowedText[name[i]] == "" ? " -" : allowedText[name[i]]
        print ""
        print "include lines between areas today (row includes column; ! against the table):"
        printf "%28s", ""
        for (j = 1; j <= areaCount; ++j) printf "%5d", j
        print ""
        for (i = 1; i <= areaCount; ++i) {
            printf "%3d %-24s", i, name[i]
            for (j = 1; j <= areaCount; ++j) {
                k = count[name[i], name[j]] + 0
                if (i == j) cell = "-"
                else if (k == 0) cell = "."
                else cell = k ((name[i], name[j]) in against ? "!" : "")
                printf "%5s", cell
            }
            print ""
        }
    }
    exit failed
}')
table_status=$?
[[ -n "$report" ]] && echo "$report"
if (( table_status != 0 && report_only == 0 )); then
    status=1
fi
exit $status
