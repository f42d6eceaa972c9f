#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy on every source file of src/, against the
# compile commands of build/ (or $BUILD_DIR); exits non-zero on any finding.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
[ -f "$build/compile_commands.json" ] || "$root/scripts/build.sh"
# clang 14 speaks C++20 coroutines but announces neither them nor <coroutine> to libstdc++ and
# Asio; these say what GCC, which builds the program, says on its own.
coroutines=(--extra-arg=-D__cpp_impl_coroutine=201902L --extra-arg=-DBOOST_ASIO_HAS_CO_AWAIT=1
            --extra-arg=-DBOOST_ASIO_HAS_STD_COROUTINE=1)
cd "$root"
find src -name '*.cpp' -print0 | sort -z |
  xargs -0 -n 1 -P "$(nproc)" clang-tidy -p "$build" --quiet "${coroutines[@]}"
