#!/usr/bin/env bash
# Builds everything and runs every test, on a fresh Debian 12 machine too:
#   scripts/test.sh           everything below
#   scripts/test.sh --quick   daily work: steps 0, 1 and build/ with the tests
#                             that need no display (ctest -LE gui)
#   0. the layers: no file includes a folder its target may not use
#      (scripts/check_layers.sh)
#   1. installs what is missing (scripts/install-deps.sh test)
#   2. build/        the whole project; all tests (GUI tests run offscreen);
#                    the benchmarks are compiled, not built (scripts/bench.sh
#                    builds and runs them)
#   3. build-asan/   non-GUI tests under AddressSanitizer + UndefinedBehaviorSanitizer
#   4. build-tsan/   the tests labelled tsan under ThreadSanitizer (only there)
#   5. build-fuzz/   every libFuzzer target over its regression inputs
#                    (fuzz/regressions/), then a fixed number of executions
#                    from its seeds and a fixed random seed: the same runs every
#                    time (fuzz/run_fuzzer.sh); it prints each target's figures
# The main and sanitizer builds run each target over its regression inputs
# too (fuzz_regressions.<reader>). Long fuzzing with random seeds:
# scripts/fuzz.sh. The tests do not depend on the machine's speed:
# scripts/stress-tests.sh runs them again and again beside a load of its own.
#
# The builds of steps 3 to 5 compile one after another in the background
# while the tests of the steps before them run (their output goes to
# build-logs/<step>.log and is shown when a build fails): the tests mostly
# wait, the compiler keeps the cores busy.
# Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."

quick=0
case "${1:-}" in
  --quick) quick=1 ;;
  "") ;;
  *)
    echo "usage: $0 [--quick]" >&2
    exit 2
    ;;
esac

# Each step's wall time: printed as the step ends, and all of them once more
# when the script ends (after a failed step too).
step_times=()
report_times() {
  [ "${#step_times[@]}" -gt 0 ] || return 0
  echo "== wall time per step (a background step ran beside the steps before it)"
  printf '%s\n' "${step_times[@]}"
  printf '%-44s %5d s\n' "the whole command" $((SECONDS - run_start))
}
trap report_times EXIT
run_start=$SECONDS
step() {
  local name=$1 start=$SECONDS
  shift
  echo "== $name"
  local status=0
  "$@" || status=$?
  step_times+=("$(printf '%-44s %5d s' "$name" $((SECONDS - start)))$([ "$status" -eq 0 ] || echo "  FAILED")")
  echo "== $name: $((SECONDS - start)) s"
  [ "$status" -eq 0 ] || exit "$status"
}

step "layers" scripts/check_layers.sh
step "install what is missing" scripts/install-deps.sh test
jobs=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1
# The compiler cache (installed with the test set) makes the rebuilds of a
# later run quick, from a fresh clone too; the tests are the same either way.
cache=()
if command -v ccache >/dev/null; then
  cache=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

step "configure: main" cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRUNE_TESTS=ON \
  -DKESTRUNE_BENCH=CHECK "${cache[@]}"
step "build: main" cmake --build build -j "$jobs"
if [ "$quick" -eq 1 ]; then
  step "tests: main, no display" ctest --test-dir build -j "$jobs" -LE gui --timeout 600
  exit 0
fi

# ---- the instrumented builds, in the background
logs=build-logs
rm -rf "$logs"
mkdir -p "$logs"
configure_sanitizers() {
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKESTRUNE_SANITIZE=address,undefined -DKESTRUNE_MODEL_ONLY=ON "${cache[@]}"
}
configure_thread() {
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKESTRUNE_SANITIZE=thread -DKESTRUNE_MODEL_ONLY=ON "${cache[@]}"
}
tsan_targets() {
  ninja -C build-tsan -t targets all | sed -n 's/^\([A-Za-z0-9_]*_tsan_tests\): .*/\1/p' | sort -u
}
build_thread() {
  local targets
  targets=$(tsan_targets)
  if [ -n "$targets" ]; then
    # shellcheck disable=SC2086
    cmake --build build-tsan -j "$jobs" --target $targets
  fi
}
configure_fuzz() {
  env CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRUNE_FUZZ=ON \
    "${cache[@]}"
}
# One background step: its output in build-logs/<n>.log, its end (status and
# seconds) in build-logs/<n>.end.
background_step() {
  local n=$1 name=$2 start=$SECONDS status=0
  shift 2
  echo "$name" >"$logs/$n.name"
  "$@" >"$logs/$n.log" 2>&1 || status=$?
  echo "$status $((SECONDS - start))" >"$logs/$n.end"
  return "$status"
}
builder() {
  background_step 1 "configure: sanitizers" configure_sanitizers &&
    background_step 2 "build: sanitizers" cmake --build build-asan -j "$jobs" &&
    background_step 3 "configure: thread sanitizer" configure_thread &&
    background_step 4 "build: thread sanitizer" build_thread &&
    background_step 5 "configure: fuzz targets" configure_fuzz &&
    background_step 6 "build: fuzz targets" cmake --build build-fuzz -j "$jobs"
}
# Its own process group, so that a failure elsewhere ends it whole.
export -f background_step builder configure_sanitizers configure_thread tsan_targets build_thread configure_fuzz
export jobs logs
cache_list="${cache[*]}"
export cache_list
setsid bash -c 'set -euo pipefail; read -r -a cache <<<"$cache_list"; builder' &
builder_pid=$!
stop_builder() {
  if kill -0 "$builder_pid" 2>/dev/null; then
    kill -- -"$builder_pid" 2>/dev/null || true
    wait "$builder_pid" 2>/dev/null || true
  fi
}
trap 'stop_builder; report_times' EXIT
# Waits for the background steps up to n, recording their times; a failed
# one's output is shown and ends the script.
reported=0
await() {
  local until=$1
  while [ "$reported" -lt "$until" ]; do
    local n=$((reported + 1))
    while [ ! -f "$logs/$n.end" ]; do
      if ! kill -0 "$builder_pid" 2>/dev/null && [ ! -f "$logs/$n.end" ]; then
        echo "== the background builds ended before step $n" >&2
        exit 1
      fi
      sleep 1
    done
    local status seconds name
    read -r status seconds <"$logs/$n.end"
    name=$(cat "$logs/$n.name")
    step_times+=("$(printf '%-44s %5d s' "$name (background)" "$seconds")$([ "$status" -eq 0 ] || echo "  FAILED")")
    echo "== $name: $seconds s, in the background (its output: $logs/$n.log)"
    if [ "$status" -ne 0 ]; then
      tail -n 200 "$logs/$n.log"
      exit "$status"
    fi
    reported=$n
  done
}

step "tests: main" ctest --test-dir build -j "$jobs" --timeout 600

await 2
step "tests: sanitizers" ctest --test-dir build-asan -j "$jobs" -LE gui --timeout 900

await 4
if [ -n "$(tsan_targets)" ]; then
  step "tests: thread sanitizer" ctest --test-dir build-tsan -j "$jobs" -L tsan --timeout 900
fi

await 6
rm -rf build-fuzz/fuzz-results
step "tests: fuzz targets" ctest --test-dir build-fuzz -j "$jobs" -L fuzz --timeout 300
echo "== fuzz runs: executions and what they reached, per target"
cat build-fuzz/fuzz-results/*.txt
