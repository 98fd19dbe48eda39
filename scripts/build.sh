#!/usr/bin/env bash
# Installs what is missing, configures and builds.
# Usage: scripts/build.sh [build-dir] [extra cmake arguments...]
# CMAKE_BUILD_PARALLEL_LEVEL, when set, limits the number of compile jobs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
shift || true

bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja "$@" >/dev/null
cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
