#!/bin/sh
# Runs a GUI test on a virtual 1024x768 screen under the openbox window manager,
# as a desktop would: exposure, activation and window frames exist there.
# usage: onscreen.sh TEST [ARGUMENTS...]
exec xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
    openbox >/dev/null 2>&1 &
    wm=$!
    # Windows mapped while the window manager starts up are never exposed.
    tries=0
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
        tries=$((tries + 1))
        [ $tries -gt 100 ] && { echo "openbox did not start" >&2; exit 1; }
        sleep 0.1
    done
    QT_QPA_PLATFORM=xcb "$@"
    result=$?
    kill $wm 2>/dev/null
    wait $wm 2>/dev/null
    exit $result' onscreen "$@"
