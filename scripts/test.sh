#!/usr/bin/env bash
# Builds everything and runs every test. Exits non-zero on any failure.
#   LUMORA_QUICK=1          skip the sanitizer build and the fuzz targets
#   LUMORA_TEST_FILTER=RE   run only the tests whose names match RE (ctest -R)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

filter=()
[ -n "${LUMORA_TEST_FILTER:-}" ] && filter=(-R "$LUMORA_TEST_FILTER")

stage() { printf '== %s (%s)\n' "$1" "$(date +%T)"; }

stage "packages"
lumora_install_packages "${LUMORA_PACKAGES[@]}" "${LUMORA_TEST_PACKAGES[@]}"

stage "build"
# The release configuration that run.sh builds (its optimiser warns where a
# lighter one does not); a new compiler warning fails the build here, where
# run.sh's build only shows it.
lumora_build "$LUMORA_SRC/build" -DCMAKE_BUILD_TYPE=Release -DLUMORA_DIRS= -DLUMORA_WERROR=ON

stage "tests"
(cd "$LUMORA_SRC/build" && ctest -j "$(nproc)" --output-on-failure --timeout 600 "${filter[@]}")

# Every test program also runs whole, as one process, twice over and in a
# shuffled order: its tests must not lean on a process of their own, on an
# order, or on what an earlier test left. The programs run side by side;
# each one's output is shown only when it fails, or when it has not ended
# within 40 minutes, so that a test that hangs fails the run with its seed
# instead of holding it. The longest takes about 5 minutes on a quiet
# machine and four to five times that beside four busy loops a processor.
if [ -z "${LUMORA_TEST_FILTER:-}" ]; then
  stage "test programs run whole, repeated and shuffled"
  LUMORA_WHOLE_BINARIES=("$LUMORA_SRC"/build/bin/*_tests)
  whole_logs=$(mktemp -d)
  # One order seed for the run, named in a failure so that it can be re-run.
  seed=$((RANDOM % 99999 + 1))
  start=$SECONDS
  if ! printf '%s\0' "${LUMORA_WHOLE_BINARIES[@]}" |
    xargs -0 -P "$(nproc)" -I{} sh -c \
      'log="$1/$(basename "$3").log"
       timeout -k 10 2400 "$3" --gtest_repeat=2 --gtest_shuffle --gtest_random_seed="$2" \
         --gtest_brief=1 >"$log" 2>&1 && exit 0
       status=$?
       cat "$log"
       [ "$status" -eq 124 ] && echo "$(basename "$3") did not end within 2400 s"
       echo "$(basename "$3") fails when run whole, repeated and shuffled (seed $2)"
       exit 1' \
      sh "$whole_logs" "$seed" {}; then
    rm -rf "$whole_logs"
    exit 1
  fi
  rm -rf "$whole_logs"
  echo "${#LUMORA_WHOLE_BINARIES[@]} test programs passed whole, repeated and shuffled, in $((SECONDS - start)) s"
fi

# The same suite built with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer; the fuzz targets come from the same build.
# Then the index's threaded tests under ThreadSanitizer. LUMORA_QUICK=1
# skips this half.
if [ "${LUMORA_QUICK:-0}" != 1 ]; then
  stage "sanitizer build"
  lumora_build "$LUMORA_SRC/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMORA_DIRS= \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DLUMORA_SANITIZE=ON -DLUMORA_FUZZ=ON \
    -DLUMORA_WERROR=ON

  stage "sanitizer tests"
  mapfile -t sanitizer_env < <(lumora_sanitizer_env "$LUMORA_SRC/build-asan")
  (cd "$LUMORA_SRC/build-asan" &&
    env "${sanitizer_env[@]}" ctest -j "$(nproc)" --output-on-failure --timeout 900 "${filter[@]}")

  # The index engine and its search server under ThreadSanitizer: only the
  # folders they need, and only their tests that run threads on one index
  # or keep its readers from one look-up to the next.
  stage "thread sanitizer build"
  cmake -S "$LUMORA_SRC" -B "$LUMORA_SRC/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLUMORA_DIRS="platform;foundry;common;applib;index" -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DLUMORA_TSAN=ON >/dev/null
  cmake --build "$LUMORA_SRC/build-tsan" -j "$(nproc)" --target index_tests

  stage "thread sanitizer tests"
  (cd "$LUMORA_SRC/build-tsan" &&
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
      ctest -j "$(nproc)" --output-on-failure --timeout 900 \
      -R '^(IdxInterface|KemSearch|SearchServer|AIdxException|RwLock|SwmrgGuard|IndexCore|LmsAddDoc)\.')

  stage "fuzz targets (${LUMORA_FUZZ_SECONDS:-20} s each)"
  lumora_run_fuzzers "$LUMORA_SRC/build-asan/bin" "${LUMORA_FUZZ_SECONDS:-20}"
fi
stage "done"
