#!/usr/bin/env bash
# Runs the built suite on a busy machine: ctest at twice the cores while as
# many busy loops as there are cores run beside it (with --heavy, four times
# as many, and a second copy of the project built over and over, whose
# compilers take memory and disk as well as CPU, as on a shared CI
# machine), a given number of times; or, with --command, a command of its
# own (a clean clone's scripts/test.sh) under the same load.
# Not part of CI (it is slow); run it before a change to processes, windows
# or servers is done. Exits non-zero when any run failed, naming the tests
# that failed and keeping their output.
#
#   scripts/load_check.sh [-b BUILD_DIR]... [--browser] [--heavy] [RUNS] [FILTER]
#   scripts/load_check.sh [--heavy] --command CMD [RUNS]
#     BUILD_DIR  a built tree (default build/); given more than once, each
#                run runs the suite of each tree in turn. A sanitizer
#                build's tests run with the options test.sh gives them.
#     --browser  FILTER defaults to the tests that drive headless Chromium
#     --heavy    four busy loops a core instead of one, and a build beside
#     --command  runs CMD through bash in place of the suite; a run fails
#                when it exits non-zero (its output is kept)
#     RUNS       how many times the suite runs (default 1)
#     FILTER     run only the tests whose names match it (ctest -R); else
#                $LUMORA_TEST_FILTER, else every test
#
# e.g. scripts/load_check.sh -b build -b build-asan --browser --heavy 3
#      scripts/load_check.sh --heavy --command 'cd /tmp/clone && scripts/test.sh'
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

usage() {
  echo "usage: $0 [-b BUILD_DIR]... [--browser] [--heavy] [RUNS] [FILTER]" >&2
  echo "       $0 [--heavy] --command CMD [RUNS]" >&2
  exit 64
}
builds=()
command=
loops_a_core=1
build_beside=0
default_filter=${LUMORA_TEST_FILTER:-}
while [ $# -gt 0 ]; do
  case $1 in
    -b)
      [ -d "${2:?-b needs a folder}" ] || { echo "$2: no such folder" >&2 && exit 64; }
      builds+=("$(cd "$2" && pwd)") && shift 2 ;;
    --browser) default_filter=$LUMORA_BROWSER_TESTS && shift ;;
    --heavy) loops_a_core=4 && build_beside=1 && shift ;;
    --command) command=${2:?--command needs a command} && shift 2 ;;
    -*) usage ;;
    *) break ;;
  esac
done
[ -z "$command" ] || [ ${#builds[@]} -eq 0 ] || usage
[ ${#builds[@]} -gt 0 ] || [ -n "$command" ] || builds=("$LUMORA_SRC/build")
runs=${1:-1}
filter=${2:-$default_filter}
case $runs in '' | *[!0-9]*) usage ;; esac
for build in "${builds[@]}"; do
  [ -f "$build/CTestTestfile.cmake" ] || { echo "$build holds no built suite" >&2 && exit 1; }
done

cores=$(nproc)
busy=$((loops_a_core * cores))
filter_args=()
[ -n "$filter" ] && filter_args=(-R "$filter")
logs=$(mktemp -d)
copy=$(mktemp -d)
loops=()
builder=
end_loops() {
  [ ${#loops[@]} -eq 0 ] || kill "${loops[@]}" 2>/dev/null || true
  loops=()
  # The build beside runs in a process group of its own: its compilers go
  # with it.
  [ -z "$builder" ] || kill -- "-$builder" 2>/dev/null || true
  builder=
}
failed_runs=0
# The logs are kept only when a run failed.
trap 'end_loops; rm -rf "$copy"; [ "$failed_runs" -ne 0 ] || rm -rf "$logs"' EXIT
trap 'exit 130' INT TERM

# Each loop also ends by itself once this script is gone, however it ends.
for _ in $(seq "$busy"); do
  (while kill -0 $$ 2>/dev/null; do :; done) &
  loops+=($!)
done

# The build beside: the committed project, configured and built from
# nothing (no compiler cache) with a job a core, again and again.
if [ "$build_beside" -eq 1 ]; then
  git -C "$LUMORA_SRC" archive HEAD | tar -x -C "$copy"
  setsid bash -c 'while kill -0 "$1" 2>/dev/null; do
      rm -rf "$2/build"
      cmake -S "$2" -B "$2/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMORA_DIRS= &&
        cmake --build "$2/build" -j "$3" || sleep 1
    done >/dev/null 2>&1' build-beside $$ "$copy" "$cores" &
  builder=$!
fi

declare -A failures=()
for run in $(seq "$runs"); do
  if [ -n "$command" ]; then
    log=$logs/run$run-command.log
    start=$SECONDS
    if bash -c "$command" >"$log" 2>&1; then
      echo "run $run of $runs passed in $((SECONDS - start)) s: $command"
      rm -f "$log"
    else
      failed_runs=$((failed_runs + 1))
      failures[$command]=$((${failures[$command]:-0} + 1))
      echo "run $run of $runs FAILED in $((SECONDS - start)) s (see $log): $command"
    fi
    continue
  fi
  for build in "${builds[@]}"; do
    name=$run
    [ ${#builds[@]} -eq 1 ] || name="$run ($(basename "$build"))"
    log=$logs/run$run-$(basename "$build").log
    mapfile -t sanitizer_env < <(lumora_sanitizer_env "$build")
    timeout=600
    [ ${#sanitizer_env[@]} -eq 0 ] || timeout=900
    if (cd "$build" && env "${sanitizer_env[@]}" ctest -j "$((2 * cores))" --timeout "$timeout" \
      --output-on-failure --no-tests=error "${filter_args[@]}") >"$log" 2>&1; then
      echo "run $name of $runs passed: $(grep -m 1 'tests passed' "$log" || true)"
      rm -f "$log"
      continue
    fi
    failed_runs=$((failed_runs + 1))
    # ctest ends with "The following tests FAILED:" and one line a test:
    # "<tab>12 - Suite.Test (Failed)"; a parameterised name may hold blanks.
    names=$(sed -n '/^The following tests FAILED:/,$ s/^[[:space:]]*[0-9]* - \(.*\) ([^)]*)$/\1/p' "$log")
    echo "run $name of $runs FAILED: ${names:-(see $log)}"
    while IFS= read -r test; do
      [ -n "$test" ] && failures[$test]=$((${failures[$test]:-0} + 1))
    done <<<"$names"
  done
done
end_loops

passes=$((runs * (${#builds[@]} > 0 ? ${#builds[@]} : 1)))
beside=
[ "$build_beside" -eq 0 ] || beside=" and a build"
if [ "$failed_runs" -eq 0 ]; then
  echo "load check: $passes of $passes runs passed beside $busy busy loops$beside"
  exit 0
fi
echo "load check: $failed_runs of $passes runs failed beside $busy busy loops$beside; output in $logs"
for name in "${!failures[@]}"; do echo "  $name failed ${failures[$name]} time(s)"; done
exit 1
