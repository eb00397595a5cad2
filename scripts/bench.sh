#!/usr/bin/env bash
# Builds the benchmarks (build/bench/*_bench, optimised as the program is)
# and runs the ones named:
#   scripts/bench.sh                    builds them all, runs none
#   scripts/bench.sh tag_stream asn     builds them all, runs those two
# The test command only compiles them (KESTRUNE_BENCH=CHECK), so that they
# keep compiling; this sets build/ back to building them.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
cache=()
if command -v ccache >/dev/null; then
  cache=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRUNE_TESTS=ON -DKESTRUNE_BENCH=ON \
  "${cache[@]}" >/dev/null
mapfile -t targets < <(ninja -C build -t targets all | sed -n 's/^\([A-Za-z0-9_]*_bench\): .*/\1/p' | grep -v '^cmake_' | sort -u)
cmake --build build -j "$(nproc)" --target "${targets[@]}"
for name in "$@"; do
  name=${name%_bench}
  echo "== ${name}_bench"
  "build/bench/${name}_bench"
done
