#!/usr/bin/env bash
# Platform headers (Xlib, XRandR, GLX, termios, ...) belong in src/platform/
# only, and only src/browser/ speaks the DevTools protocol's JSON.
set -u
root=${1:-.}
cd "$root" || exit 2
bad=$(grep -rnE '#\s*include\s*[<"](X11/|GL/glx|termios\.h|libudev\.h|linux/hidraw\.h|pty\.h|ftdi\.h|libusb)' src tools 2>/dev/null \
    | grep -v '^src/platform/' || true)
if [[ -n "$bad" ]]; then
    echo "platform headers outside src/platform/:"
    echo "$bad"
    exit 1
fi
exit 0
