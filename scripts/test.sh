#!/usr/bin/env bash
# Sets up, builds and runs every test; then every test again under AddressSanitizer, UBSan and
# LeakSanitizer (the widget and window tests on the offscreen platform too), with every fuzz
# target's seeds and kept findings.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
# The libraries compile in batches: a clean build parses their shared headers once per batch.
bash scripts/build.sh -DQV_UNITY_BUILD=ON
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs")
if [ "${QV_SKIP_SANITIZE:-0}" != "1" ]; then
  # Light optimisation and line tables only: the sanitizer build compiles fast and still names lines.
  cmake -S . -B build-asan -G Ninja -DQV_SANITIZE=ON -DQV_UNITY_BUILD=ON \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" > /dev/null
  cmake --build build-asan
  # Leak checking, the replay of the fuzz seeds and findings and the test environment are set
  # per test by CMake.
  (cd build-asan && ctest --output-on-failure -j "$jobs")
fi
