#!/usr/bin/env bash
# Builds and runs one fuzz target for a while: fuzz.sh TARGET [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/bagimliliklar.sh
if [ ! -f build-fuzz/build.ninja ]; then
  CC=clang-16 CXX=clang++-16 cmake -S . -B build-fuzz -G Ninja -DFUZZ=ON >/dev/null
fi
cmake --build build-fuzz --target "$1"
mkdir -p "build-fuzz/korpus/$1"
"build-fuzz/$1" -max_total_time="${2:-60}" "build-fuzz/korpus/$1"
