#!/usr/bin/env bash
# Builds the tests of the threads the programs run under ThreadSanitizer, in one build folder,
# and runs them.
# Usage: scripts/test-threads-tsan.sh [build-dir]
#
# A ThreadSanitizer build shares nothing with the AddressSanitizer one, so only small programs of
# the suites that start threads are built (two fifths of the sources of a whole test build):
# - zr_thread_tests: the cooperative thread wrapper;
# - zr_media_thread_tests: every media suite that starts the movie stream workers (seeks and
#   stops, a sound device taking samples on its own thread, the player and panes driving them
#   from the event loop) or runs the export on its worker with progress and cancel, chosen by the
#   rule of tests/media/CMakeLists.txt, with the movie engine module loaded on first use as in the
#   programs;
# - zr_net_tests, only the suites with workers: fetches, streams posting to the main thread and
#   their cancel, HTTPS, the detached look-up of the network probe;
# - zr_update_check_tests: update checks on worker threads;
# - zr_url_request_tests: the plug-in's URL loads, whose workers post back to the main thread.
# Still pictures and the export's own single-threaded suites stay in the AddressSanitizer pass.
# FFmpeg and libcurl are not instrumented; tsan-suppressions.txt says what is ignored inside
# FFmpeg, and why (libcurl needs nothing).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-tsan}

bash "$root/scripts/setup.sh"
# Clang, as for the other sanitizer pass: it builds the tree in less than half GCC's time.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DZR_BENCHMARKS=OFF -DZR_FUZZ_REPLAY=OFF \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 \
  -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_C_FLAGS=-fsanitize=thread \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DZR_SHARED_PCH=ON \
  >/dev/null
cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target \
  zr_thread_tests zr_media_thread_tests zr_net_tests zr_update_check_tests zr_url_request_tests

export QT_QPA_PLATFORM=offscreen
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/scripts/tsan-suppressions.txt"
tests=$build/tests
"$tests/foundation/zr_thread_tests"
# The media suites decode many movies, several times slower under the sanitizer: they run in as
# many shards at once as there are processors, each shard's output shown once it ends.
shards=$(nproc)
pids=()
for ((i = 0; i < shards; i++)); do
  GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$i "$tests/media/zr_media_thread_tests" \
    >"$build/media-shard-$i.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || failed=1
  cat "$build/media-shard-$i.log"
done
[ "$failed" -eq 0 ]
"$tests/net/zr_net_tests" --gtest_filter='HttpFetch.*:HttpStream.*:Https.*:Probe.*'
"$tests/vintrel/zr_update_check_tests"
"$tests/runtime/zr_url_request_tests"
