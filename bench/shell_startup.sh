#!/bin/bash
# Time from process start to the hand-over (less the start-up task's 1 s pause) and the memory of
# the launcher with its web processes after it, beside a bare WebKitGTK window (MiniBrowser) in the
# same run: time to its page's title being shown, and its memory then, at the launcher's size, drawn
# in the rendering mode the launcher chose (it logs "rendering: ..." on its standard error). Run by hand:
#   bench/shell_startup.sh <build folder> [runs]
# It starts its own virtual display, window manager and session bus.
set -euo pipefail
build=$(realpath "${1:?build folder}")
runs=${2:-5}
if [ -z "${LUDORA_BENCH_SESSION:-}" ]; then
  export LUDORA_BENCH_SESSION=1
  exec xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- "$0" "$build" "$runs"
fi
openbox >/dev/null 2>&1 &
sleep 0.5
launcher=$build/src/TevrinLudora.exe
browser=/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser
work=$(mktemp -d)
trap 'rm -rf "$work" 2>/dev/null || true' EXIT
printf '<!doctype html><title>bare-loaded</title><body>bare</body>' > "$work/bare.html"

now() { date +%s.%N; }
descendants() { local p; for p in $(pgrep -P "$1" || true); do echo "$p"; descendants "$p"; done; }
# Proportional set size (shared pages split) and resident size of a process and its descendants, MiB.
memory() {
  local pss=0 rss=0 p
  for p in "$1" $(descendants "$1"); do
    [ -r /proc/$p/smaps_rollup ] || continue
    pss=$((pss + $(awk '/^Pss:/ {print $2}' /proc/$p/smaps_rollup)))
    rss=$((rss + $(awk '/^Rss:/ {print $2}' /proc/$p/smaps_rollup)))
  done
  echo "$((pss / 1024)) $((rss / 1024))"
}
# A new home per run: the web processes of the last run may still be writing into the old one.
fresh_home() {
  local home
  home=$(mktemp -d "$work/home.XXXXXX"); mkdir -p "$home/run"; chmod 700 "$home/run"
  export HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config \
         XDG_CACHE_HOME=$home/cache XDG_RUNTIME_DIR=$home/run
}
main_shown() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$1" --name '^TevrinLudora' 2>/dev/null); do
    xdotool getwindowgeometry "$w" 2>/dev/null | grep -q 'Geometry: 1300x870' && return 0
  done
  return 1
}

echo "run  launcher-handover-less-1s(s)  launcher-PSS/RSS(MiB)  bare-page-shown(s)  bare-PSS/RSS(MiB)  rendering"
for i in $(seq "$runs"); do
  fresh_home
  start=$(now)
  "$launcher" >/dev/null 2>"$work/launcher.err" &
  pid=$!
  until main_shown $pid; do sleep 0.01; done
  handover=$(echo "$(now) - $start - 1" | bc)
  sleep 2
  launcher_memory=$(memory $pid)
  kill $pid; wait $pid 2>/dev/null || true
  mode=$(sed -n 's/^rendering: //p' "$work/launcher.err" | head -n1)
  # The bare page in the same mode: WebKitGTK composites unless told not to.
  case $mode in "not composited"*) bare_env=(WEBKIT_DISABLE_COMPOSITING_MODE=1) ;; *) bare_env=() ;; esac

  fresh_home
  start=$(now)
  env "${bare_env[@]}" "$browser" "file://$work/bare.html" >/dev/null 2>&1 &
  pid=$!
  until window=$(xdotool search --onlyvisible --pid $pid --name 'bare-loaded' 2>/dev/null); do sleep 0.01; done
  bare=$(echo "$(now) - $start" | bc)
  # Its memory at the launcher's window size, so that the two are alike.
  xdotool windowsize "${window%%$'\n'*}" 1300 870
  sleep 2
  bare_memory=$(memory $pid)
  kill $pid; wait $pid 2>/dev/null || true
  printf '%3d  %28.3f  %21s  %18.3f  %17s  %s\n' "$i" "$handover" "${launcher_memory/ //}" "$bare" "${bare_memory/ //}" "$mode"
done
