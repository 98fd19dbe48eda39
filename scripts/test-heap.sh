#!/usr/bin/env bash
# Builds the programs that hold the heap suites without the sanitizers, in one build folder, and
# runs those suites.
# Usage: scripts/test-heap.sh [build-dir]
#
# Under the address sanitizer the heap code leaves every block to the sanitizer's allocator (no
# huge-page blocks, no burst, nothing kept back lazily freed), so there these suites skip what
# they cannot reach: they run here once more on the C library's own heap. Only their two
# programs are built: zr_platform_tests (huge pages, the bulk allocator, the heap burst and the
# give-back) and zr_vintrel_tests (a large project's memory given back when it closes).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-heap}

bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DZR_BENCHMARKS=OFF -DZR_FUZZ_REPLAY=OFF \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 >/dev/null
cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target \
  zr_platform_tests zr_vintrel_tests

export QT_QPA_PLATFORM=offscreen
tests=$build/tests
"$tests/platform/zr_platform_tests" \
  --gtest_filter='HugePagesTest.*:BulkAllocatorTest.*:HeapBurstTest.*:*FreeHeapTest.*:LazilyFreedHeapTest.*'
"$tests/vintrel/zr_vintrel_tests" --gtest_filter='ProjectMemoryTest.*'
