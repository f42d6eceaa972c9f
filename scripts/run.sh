#!/usr/bin/env bash
# Builds what is needed, starts the substitute member service, and runs the launcher against it.
# The service stops when the launcher ends. While another run goes on, this one uses its service,
# and the launcher hands over to the running one (which brings its window up).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
member_port=8787

echo "== Setting up (packages, npm trees)"
"$root/scripts/setup.sh"
echo "== Building the launcher and the release signer into $build"
# Only what runs here: the launcher (with the interface inside it) and the signer the service's
# update server signs its releases with; a launcher as it ships, which can never be driven.
# scripts/test.sh builds the rest.
BUILD_TARGETS="TevrinLudora ludora-sign" "$root/scripts/build.sh" -DLUDORA_AUTOMATION=OFF

service_ready() { curl -fsS --max-time 2 "http://127.0.0.1:$member_port/__control/ready" 2>/dev/null | grep -q '"ready":true'; }

if service_ready; then
  echo "== The substitute member service runs already on 127.0.0.1:$member_port: using it"
else
  service_log=$(mktemp -t ludora-dev-service.XXXXXX.log)
  echo "== Starting the substitute member service (ports 8787, 64999, 9000, 8788; log $service_log)"
  node "$root/tools/dev-service/src/main.mjs" \
    --signer "$build/tools/release-signer/ludora-sign" --signing-key "$build/keys/publisher.pem" \
    >"$service_log" 2>&1 &
  service=$!
  trap 'kill "$service" 2>/dev/null || true; wait "$service" 2>/dev/null || true' EXIT

  for _ in $(seq 100); do
    grep -q '^ready' "$service_log" && break
    kill -0 "$service" 2>/dev/null || { cat "$service_log" >&2; exit 1; }
    sleep 0.1
  done
  grep -q '^ready' "$service_log" || { echo "the member service did not start" >&2; cat "$service_log" >&2; exit 1; }
fi

# The launcher removes older copies from its working directory: run it in the build's program folder.
cd "$build/src"
if pgrep -u "$(id -u)" -f "/TevrinLudora\.exe( |$)" >/dev/null 2>&1; then
  echo "== TevrinLudora runs already: this launch hands over to it, which shows its main window"
else
  echo "== Starting TevrinLudora ($build/src/TevrinLudora.exe); it runs until you quit it from its tray or window"
fi
"./TevrinLudora.exe" "$@"
