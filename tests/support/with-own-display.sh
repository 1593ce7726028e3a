#!/usr/bin/env bash
# Runs a test program on an X server of its own. Tests that read back what
# they drew, or set properties on the root window, would otherwise see the
# windows of the other tests that share the run's display.
# A test may ask for another screen (ORVANE_OWN_SCREEN, "WxHxD") and a
# resolution in dots per inch (ORVANE_OWN_DPI).
set -u
fd_file=$(mktemp)
screen=${ORVANE_OWN_SCREEN:-1920x1080x24}
dpi=()
[[ -n ${ORVANE_OWN_DPI:-} ]] && dpi=(-dpi "$ORVANE_OWN_DPI")
Xvfb -displayfd 3 -screen 0 "$screen" "${dpi[@]}" -nolisten tcp 3>"$fd_file" >/dev/null 2>&1 &
xvfb=$!
# Xvfb writes its number once it takes connections; a loaded machine may
# take many seconds to get there. Give up early only if it has died.
for _ in $(seq 1200); do
    [[ -n $(head -n1 "$fd_file") ]] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.05
done
number=$(head -n1 "$fd_file")
rm -f "$fd_file"
if [[ -z $number ]]; then
    kill "$xvfb" 2>/dev/null
    echo "with-own-display: Xvfb did not start" >&2
    exit 1
fi
DISPLAY=:$number "$@"
status=$?
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
exit $status
