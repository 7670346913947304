#!/usr/bin/env bash
# Configures (once) and builds a build folder incrementally: derle.sh FOLDER [cmake options...]
set -euo pipefail
cd "$(dirname "$0")/.."
klasor=$1; shift
if [ ! -f "$klasor/build.ninja" ]; then
  cmake -S . -B "$klasor" -G Ninja "$@" >/dev/null
fi
cmake --build "$klasor" -j "$(nproc)"
