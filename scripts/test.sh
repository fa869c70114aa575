#!/usr/bin/env bash
# Sets up, builds and runs every test; then the parser and document-model tests
# again under AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
bash scripts/build.sh
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs")
if [ "${QV_SKIP_SANITIZE:-0}" != "1" ]; then
  # Light optimisation and line tables only: the sanitizer build compiles fast and still names lines.
  cmake -S . -B build-asan -G Ninja -DQV_SANITIZE=ON -DQV_BUILD_GUI=OFF \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" > /dev/null
  cmake --build build-asan
  (cd build-asan && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j "$jobs")
fi
