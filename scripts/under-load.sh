#!/usr/bin/env bash
# Runs a test suite again and again beside a CPU load of twice the cores
# (stress-ng, from scripts/deps-test.txt), as a busy CI machine runs it, and
# counts the runs that failed:
#   scripts/under-load.sh native  [RUNS] [CTEST ARGUMENTS...]
#   scripts/under-load.sh windows [RUNS] [CTEST ARGUMENTS...]
# native is build/ (ctest -j as many as the cores), windows the Windows
# build under Wine (ctest --preset windows -j four per core, as
# scripts/test.sh runs them). RUNS defaults to 10; further arguments go to
# ctest (-R NAME to pick tests). The builds must be there (scripts/test.sh
# makes them). Each run's whole output (ctest --verbose, so that the notes
# the test support writes in passing tests are there too) is kept in
# build/under-load/; a failed run's failures are shown, and for every run
# the notes of a Wine start tried again and of waits that ran out (one is
# expected: RunProgramTest's child that is meant to outlast its 1 s).
# Exits non-zero when any run failed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
suite=${1:-}
runs=${2:-10}
shift $(($# < 2 ? $# : 2))
jobs=$(nproc)
case "$suite" in
  native) ctest=(ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600) ;;
  windows) ctest=(ctest --preset windows -j "$((jobs * 4))") ;;
  *)
    echo "usage: $0 native|windows [RUNS] [CTEST ARGUMENTS...]" >&2
    exit 2
    ;;
esac
command -v stress-ng >/dev/null || { echo "stress-ng is missing: scripts/install-deps.sh test" >&2; exit 2; }
logs=build/under-load
mkdir -p "$logs"

# The load lasts until this script ends, however it ends.
stress-ng --cpu "$((jobs * 2))" --timeout 86400s >/dev/null 2>&1 &
load=$!
trap 'kill "$load" 2>/dev/null && wait "$load" 2>/dev/null || true' EXIT
echo "load: stress-ng --cpu $((jobs * 2)) (pid $load) beside ${ctest[*]} $*"

failed=0
for run in $(seq 1 "$runs"); do
  log="$logs/$suite-$run.log"
  start=$SECONDS
  status=0
  "${ctest[@]}" --verbose "$@" >"$log" 2>&1 || status=$?
  summary=$(grep -E "% tests passed|No tests were found" "$log" || echo "ctest ended with $status")
  echo "run $run of $runs: $summary ($((SECONDS - start)) s)"
  if [[ $status -ne 0 ]]; then
    failed=$((failed + 1))
    grep -E "^\s*[0-9]+ - .*\((Failed|Timeout|SEGFAULT|Exception|Not Run)\)" "$log" || true
  fi
  grep -hoE "testsupport: CreateProcessW of [^ ]+ failed with [0-9]+|wine-run.sh: Wine('s client lost its server before| ended the start of) [^ ]+|testsupport: Wine ended the start of [^ ]+|[^ ]+ was still running after [0-9]+ m?s" \
    "$log" | sort | uniq -c || true
done
echo "$suite: $failed of $runs runs failed under load"
[[ $failed -eq 0 ]]
