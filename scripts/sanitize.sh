#!/usr/bin/env bash
# Builds the native unit tests with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-sanitize/ (or $SANITIZE_BUILD_DIR) and runs them; the end-to-end tests, the journeys and
# the program itself are left out, so that the run stays short on a small machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SANITIZE_BUILD_DIR:-$root/build-sanitize}
units=(test_common test_platform test_core test_service test_games test_shell)
start=$(date +%s)
BUILD_DIR=$build BUILD_TARGETS="${units[*]}" "$root/scripts/build.sh" -DLUDORA_SANITIZE=ON -DLUDORA_WERROR=ON
cd "$build"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=0:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Only the tests of those programs; the format and tidy checks run in the main build.
ctest --output-on-failure -j"$(nproc)" --timeout 600 -L native_unit
echo "sanitize: $(($(date +%s) - start)) s"
