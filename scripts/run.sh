#!/usr/bin/env bash
# Builds what is needed, starts the substitute member service, and runs the launcher against it.
# The service stops when the launcher ends.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/setup.sh"
# A launcher as it ships: it can never be driven.
"$root/scripts/build.sh" -DLUDORA_AUTOMATION=OFF >/dev/null

service_log=$(mktemp -t ludora-dev-service.XXXXXX.log)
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

# The launcher removes older copies from its working directory: run it in the build's program folder.
cd "$build/src"
"./TevrinLudora.exe" "$@"
