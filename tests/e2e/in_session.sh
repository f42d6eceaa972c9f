#!/bin/bash
# Runs a command on a fresh virtual display with a window manager and a session bus of its own.
set -e
if [ -z "$LUDORA_IN_SESSION" ]; then
  export LUDORA_IN_SESSION=1
  exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" dbus-run-session -- "$0" "$@"
fi
openbox >/dev/null 2>&1 &
wm=$!
sleep 0.5
set +e
"$@"
status=$?
kill $wm 2>/dev/null
exit $status
