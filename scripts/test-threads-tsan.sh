#!/usr/bin/env bash
# Builds only the thread wrapper's tests under ThreadSanitizer and runs them.
# Usage: scripts/test-threads-tsan.sh [build-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-tsan}

bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DZR_BENCHMARKS=OFF -DZR_FUZZ_REPLAY=OFF \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 \
  -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_C_FLAGS=-fsanitize=thread \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build "$build" --target zr_thread_tests --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "$build/tests/foundation/zr_thread_tests"
