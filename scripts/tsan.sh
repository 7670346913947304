#!/usr/bin/env bash
# The network and session tests under ThreadSanitizer: builds the targets of asan-hedefleri.txt in
# build-tsan and runs the tests that match asan-testleri.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
j=$(nproc)
if [ ! -f build-tsan/build.ninja ]; then
  cmake -S . -B build-tsan -G Ninja -DSANITIZE=thread -DCMAKE_BUILD_TYPE=Debug >/dev/null
fi
cmake --build build-tsan -j "$j" --target $(cat scripts/asan-hedefleri.txt)
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --test-dir build-tsan --output-on-failure -j "$j" \
  --timeout 900 -R "^($(paste -sd'|' scripts/asan-testleri.txt))\\."
