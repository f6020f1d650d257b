#!/usr/bin/env bash
# Builds everything and runs every test. Exits non-zero on any failure.
#   LUMORA_QUICK=1          skip the sanitizer build and the fuzz targets
#   LUMORA_TEST_FILTER=RE   run only the tests whose names match RE (ctest -R)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# Test programs also run whole, as one process each: their tests must not
# lean on a process of their own.
LUMORA_WHOLE_BINARIES=(file_agent_tests)
filter=()
[ -n "${LUMORA_TEST_FILTER:-}" ] && filter=(-R "$LUMORA_TEST_FILTER")

stage() { printf '== %s (%s)\n' "$1" "$(date +%T)"; }

stage "packages"
lumora_install_packages "${LUMORA_PACKAGES[@]}" "${LUMORA_TEST_PACKAGES[@]}"

stage "build"
lumora_build "$LUMORA_SRC/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMORA_DIRS=

stage "tests"
(cd "$LUMORA_SRC/build" && ctest -j "$(nproc)" --output-on-failure --timeout 600 "${filter[@]}")

if [ -z "${LUMORA_TEST_FILTER:-}" ]; then
  stage "test programs run whole"
  for b in "${LUMORA_WHOLE_BINARIES[@]}"; do
    "$LUMORA_SRC/build/bin/$b" --gtest_brief=1 || { echo "$b fails when run whole"; exit 1; }
  done
fi

# The same suite built with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer; the fuzz targets come from the same build.
# Then the index's threaded tests under ThreadSanitizer. LUMORA_QUICK=1
# skips this half.
if [ "${LUMORA_QUICK:-0}" != 1 ]; then
  stage "sanitizer build"
  lumora_build "$LUMORA_SRC/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMORA_DIRS= \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DLUMORA_SANITIZE=ON -DLUMORA_FUZZ=ON

  stage "sanitizer tests"
  (cd "$LUMORA_SRC/build-asan" &&
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      ctest -j "$(nproc)" --output-on-failure --timeout 900 "${filter[@]}")

  # The index engine and its search server under ThreadSanitizer: only the
  # folders they need, and only their tests that run threads on one index.
  stage "thread sanitizer build"
  cmake -S "$LUMORA_SRC" -B "$LUMORA_SRC/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLUMORA_DIRS="platform;foundry;common;applib;index" -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DLUMORA_TSAN=ON >/dev/null
  cmake --build "$LUMORA_SRC/build-tsan" -j "$(nproc)" --target index_tests

  stage "thread sanitizer tests"
  (cd "$LUMORA_SRC/build-tsan" &&
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
      ctest -j "$(nproc)" --output-on-failure --timeout 900 \
      -R '^(IdxInterface|KemSearch|SearchServer|AIdxException|RwLock|SwmrgGuard)\.')

  stage "fuzz targets (${LUMORA_FUZZ_SECONDS:-20} s each)"
  lumora_run_fuzzers "$LUMORA_SRC/build-asan/bin" "${LUMORA_FUZZ_SECONDS:-20}"
fi
stage "done"
