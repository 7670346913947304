#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test:
#   1. all tests in the ordinary build;
#   2. the pages' tests: node --test, and the served page in headless Chromium against the bridge;
#   3. the map check: every include keeps the rooms of docs/README.md (scripts/harita_denetimi.py);
#      the coroutine check: no temporary that g++ 12 destroys twice (scripts/korutin_denetimi.py);
#   4. the network and session tests again under AddressSanitizer;
#   5. the fuzz targets, built only with clang (scripts/fuzz.sh runs them).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/bagimliliklar.sh
[ -f web/package.json ] && bash scripts/web.sh kur

j=$(nproc)
bash scripts/derle.sh build
ctest --test-dir build --output-on-failure -j "$j" --timeout 120
KOPRU_DENEME=build/kopru-deneme HOST_KOPRU_DENEME=build/host-kopru-deneme KABUK_DENEME=build/kabuk-deneme SAYFA_DIST=build/web-dist \
  TEST_CIKTILARI=build/test-ciktilari bash scripts/web.sh test
python3 scripts/harita_denetimi.py
python3 scripts/korutin_denetimi.py build "$j"

if [ ! -f build-asan/build.ninja ]; then
  cmake -S . -B build-asan -G Ninja -DSANITIZE=address -DCMAKE_BUILD_TYPE=Debug >/dev/null
fi
cmake --build build-asan -j "$j" --target $(cat scripts/asan-hedefleri.txt)
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure -j "$j" --timeout 300 \
  -R "^($(paste -sd'|' scripts/asan-testleri.txt))\\."

if [ ! -f build-fuzz/build.ninja ]; then
  CC=clang-16 CXX=clang++-16 cmake -S . -B build-fuzz -G Ninja -DFUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build-fuzz -j "$j" --target fuzzlar
echo "fuzz hedefleri derlendi"
