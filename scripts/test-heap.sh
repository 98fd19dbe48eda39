#!/usr/bin/env bash
# Builds the programs that hold the heap suites without the sanitizers, in one build folder, and
# runs those suites.
# Usage: scripts/test-heap.sh [build-dir]
#
# Under the address sanitizer the heap code leaves every block to the sanitizer's allocator (no
# huge-page blocks, no burst, nothing kept back lazily freed), so there these suites skip what
# they cannot reach: they run here once more on the C library's own heap. Only two small programs
# of those suites are built: zr_heap_tests (huge pages, the bulk allocator, the heap burst and the
# give-back) and zr_project_memory_tests (a large project's memory given back when it closes).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-heap}

bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DZR_BENCHMARKS=OFF -DZR_FUZZ_REPLAY=OFF \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 \
  -DZR_SHARED_PCH=ON >/dev/null
cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target \
  zr_heap_tests zr_project_memory_tests

export QT_QPA_PLATFORM=offscreen
tests=$build/tests
"$tests/platform/zr_heap_tests"
"$tests/vintrel/zr_project_memory_tests"
