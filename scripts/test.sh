#!/usr/bin/env bash
# Builds everything and runs every test. Exits non-zero on any failure.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

stage() { printf '== %s (%s)\n' "$1" "$(date +%T)"; }

stage "packages"
lumora_install_packages "${LUMORA_PACKAGES[@]}" "${LUMORA_TEST_PACKAGES[@]}"

stage "build"
lumora_build "$LUMORA_SRC/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMORA_DIRS=

stage "tests"
cd "$LUMORA_SRC/build"
ctest -j "$(nproc)" --output-on-failure --timeout 600
stage "done"
