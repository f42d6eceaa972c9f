#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test: native, interface, service and end to end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/setup.sh"
# The end-to-end journeys drive the launcher through WebDriver: a build that allows it. A
# warning fails the build here.
"$root/scripts/build.sh" -DLUDORA_AUTOMATION=ON -DLUDORA_WERROR=ON
cd "$build"
ctest --output-on-failure -j"$(nproc)" --timeout 600
