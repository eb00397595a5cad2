#!/usr/bin/env bash
# Runs the test command's tests again and again on a busy machine, to find
# the tests whose result depends on how fast the machine is:
#   scripts/stress-tests.sh [-n ROUNDS] [-j JOBS] [-l LOAD] [BUILD...]
# BUILD is main, sanitizers, thread, fuzz or all (main when none is named):
# the tests scripts/test.sh runs in build/, build-asan/, build-tsan/ and
# build-fuzz/, with its labels and time-outs. Each round runs every test of
# each build once, JOBS of them side by side (ctest -j; the number of cores
# when not given), while LOAD processes of its own keep the cores busy
# (stress-ng; the number of cores when not given, 0 for none). The builds
# must be there (scripts/test.sh makes them); they are brought up to date
# first. At the end it lists every test that failed in any round, how often,
# and the output of each failure; it exits 1 when one failed.
# The logs stay in build-stress/ (one per build and round).
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=3
jobs=$(nproc)
load=$(nproc)
usage() {
  echo "usage: $0 [-n ROUNDS] [-j JOBS] [-l LOAD] [main|sanitizers|thread|fuzz|all]..." >&2
  exit 2
}
while getopts "n:j:l:" option; do
  case "$option" in
    n) rounds=$OPTARG ;;
    j) jobs=$OPTARG ;;
    l) load=$OPTARG ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
for number in "$rounds" "$jobs" "$load"; do
  [[ "$number" =~ ^[0-9]+$ ]] || usage
done
[ "$rounds" -ge 1 ] && [ "$jobs" -ge 1 ] || usage

builds=("$@")
[ "${#builds[@]}" -gt 0 ] || builds=(main)
if [[ " ${builds[*]} " == *" all "* ]]; then builds=(main sanitizers thread fuzz); fi

# What scripts/test.sh runs of each build: folder, ctest selection, time-out.
folder_of() {
  case "$1" in
    main) echo build ;;
    sanitizers) echo build-asan ;;
    thread) echo build-tsan ;;
    fuzz) echo build-fuzz ;;
    *) usage ;;
  esac
}
selection_of() {
  case "$1" in
    main) echo "--timeout 600" ;;
    sanitizers) echo "-LE gui --timeout 900" ;;
    thread) echo "-L tsan --timeout 900" ;;
    fuzz) echo "-L fuzz --timeout 300" ;;
  esac
}
targets_of() {
  # The thread sanitizer build holds the other tests' targets too; only the
  # tests labelled tsan are built and run there.
  if [ "$1" = thread ]; then
    ninja -C build-tsan -t targets all | sed -n 's/^\([A-Za-z0-9_]*_tsan_tests\): .*/\1/p' | sort -u
  fi
}

for build in "${builds[@]}"; do
  dir=$(folder_of "$build")
  if [ ! -f "$dir/CTestTestfile.cmake" ]; then
    echo "$dir/ is not built: run scripts/test.sh first" >&2
    exit 2
  fi
done

if [ "$load" -gt 0 ] && ! command -v stress-ng >/dev/null; then
  echo "stress-ng is missing: scripts/install-deps.sh test installs it" >&2
  exit 2
fi

for build in "${builds[@]}"; do
  dir=$(folder_of "$build")
  echo "== bringing $dir/ up to date"
  # shellcheck disable=SC2046
  cmake --build "$dir" -j "$jobs" $( [ "$build" = thread ] && echo --target $(targets_of thread) )
done

logs=build-stress
rm -rf "$logs"
mkdir -p "$logs"

stressor=""
stop_load() {
  if [ -n "$stressor" ]; then
    kill "$stressor" 2>/dev/null || true
    wait "$stressor" 2>/dev/null || true
    stressor=""
  fi
}
trap stop_load EXIT
if [ "$load" -gt 0 ]; then
  stress-ng --cpu "$load" --timeout 0 --quiet &
  stressor=$!
  echo "== a load of $load busy processes (stress-ng, pid $stressor)"
fi

# One ctest run; its log is kept as <build>-<round>.log.
export CTEST_OUTPUT_ON_FAILURE=1
failed_runs=0
for round in $(seq 1 "$rounds"); do
  for build in "${builds[@]}"; do
    dir=$(folder_of "$build")
    log="$logs/$build-$round.log"
    echo "== round $round of $rounds: $build ($dir/), $jobs side by side, load $(cut -d' ' -f1 /proc/loadavg)"
    start=$SECONDS
    status=0
    # shellcheck disable=SC2046
    ctest --test-dir "$dir" -j "$jobs" $(selection_of "$build") >"$log" 2>&1 || status=$?
    summary=$(grep -E 'tests passed, [0-9]+ tests failed out of' "$log" | tail -n 1 || true)
    echo "   ${summary:-ctest ended with status $status}  ($((SECONDS - start)) s)"
    if [ "$status" -ne 0 ]; then
      failed_runs=$((failed_runs + 1))
      # The failed tests of this run, one a line: "<build> <round> <name>".
      names=$(sed -n 's/^[0-9]*:\(.*\)$/\1/p' "$dir/Testing/Temporary/LastTestsFailed.log" 2>/dev/null || true)
      [ -n "$names" ] || names="(ctest itself failed with status $status)"
      while read -r name; do echo "$build $round $name"; done <<<"$names" >>"$logs/failed.txt"
    fi
  done
done
stop_load

# A failed test's output in a ctest log: from its result line to the next
# test's start or result line.
output_of() {
  local log=$1 name=$2
  awk -v name="$name" '
    function is_result(line) { return line ~ /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / }
    printing && (is_result($0) || $0 ~ /^ *Start +[0-9]+: / || $0 ~ /^[0-9]+% tests passed/) { printing = 0 }
    is_result($0) && index($0, " " name " ") && $0 !~ /Passed/ { printing = 1 }
    printing { print "    " $0 }
  ' "$log"
}

echo
if [ ! -s "$logs/failed.txt" ]; then
  echo "== no test failed in $rounds rounds of ${builds[*]}"
  exit 0
fi
echo "== tests that failed (build, rounds failed, name)"
while read -r build round name; do echo "$build $name"; done <"$logs/failed.txt" | sort | uniq -c |
  while read -r count build name; do printf '%-11s %3d of %d  %s\n' "$build" "$count" "$rounds" "$name"; done
echo
echo "== their output, each failure"
while read -r build round name; do
  echo "---- $build, round $round: $name"
  output_of "$logs/$build-$round.log" "$name"
done <"$logs/failed.txt"
echo "(the whole logs: $logs/)"
exit 1
