#!/usr/bin/env bash
# Installs the benchmark peers, builds the benchmarks into build-bench/ and runs them all
# (or the ones named as arguments, e.g. qv_xml_bench qv_script_bench). Each benchmark is a program
# build-bench/bench/qv_<what>_bench. Benchmarks are run by hand, never by CI.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
peers=(libpugixml-dev libxml2-dev libqcustomplot-dev lua5.4 liblua5.4-dev libbenchmark-dev
       pandoc unrtf libreoffice-writer-nogui python3-uno)
missing=()
for p in "${peers[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_BENCH=ON > /dev/null
cmake --build build-bench
export QT_QPA_PLATFORM=offscreen
targets=("$@")
if ((${#targets[@]} == 0)); then
  mapfile -t targets < <(find build-bench/bench -maxdepth 1 -type f -executable -name 'qv_*_bench' -printf '%f\n' | sort)
fi
for t in "${targets[@]}"; do
  echo "== $t"
  "./build-bench/bench/$t"
done
