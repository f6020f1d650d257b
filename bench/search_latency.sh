#!/usr/bin/env bash
# Search latency on a large synthetic index, as the indexer's searches see
# it: idle (no reference held between queries) and during a first crawl (a
# writer thread of the same process adding files and committing), median
# and 95th percentile. Not a test.
#
#   bench/search_latency.sh [--base REV] [--files N]
#
# Builds the index library of this tree (and, with --base, that of revision
# REV, e.g. the commit before a change) and the bench program against it
# (in build-bench/), builds an index of N synthetic files once (default
# 100000; kept in build-bench/latency/ for later runs), then runs the same
# queries on a fresh copy of it with each library in turn and prints
#   <side> idle queries Q median_ms M p95_ms P max_ms X
#   <side> crawl queries Q median_ms M p95_ms P max_ms X
# with the machine's load beside them. <side> is "before" (REV) or "after"
# (this tree).
#
# Settings (environment): BENCH_BUILD (default <repo>/build-bench),
# BENCH_JOBS (build jobs, 4), LATENCY_QUERIES (queries per round, 100),
# LATENCY_ROUNDS (rounds, 2).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../scripts/common.sh
source "$here/../scripts/common.sh"

base=
files=100000
while [ $# -gt 0 ]; do
  case $1 in
  --base)
    [ $# -ge 2 ] || { echo "--base needs a revision" >&2; exit 2; }
    base=$2
    shift 2
    ;;
  --files)
    [[ ${2:-} =~ ^[1-9][0-9]*$ ]] || { echo "--files takes a whole number" >&2; exit 2; }
    files=$2
    shift 2
    ;;
  *)
    echo "usage: $0 [--base REV] [--files N]" >&2
    exit 2
    ;;
  esac
done

build=${BENCH_BUILD:-$LUMORA_SRC/build-bench}
jobs=${BENCH_JOBS:-4}
queries=${LATENCY_QUERIES:-100}
rounds=${LATENCY_ROUNDS:-2}
work=$build/latency
mkdir -p "$work"

quietly() {
  "$@" >"$work/step.log" 2>&1 || {
    cat "$work/step.log" >&2
    return 1
  }
}

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

# build_library <source> <build folder>
build_library() {
  quietly cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMORA_TESTS=OFF \
    "-DLUMORA_DIRS=platform;foundry;common;applib;tagsieve;index" "${launcher[@]}"
  quietly cmake --build "$2" -j "$jobs" --target tiv_idx
}

lumora_install_packages cmake ninja-build g++ pkg-config libsqlite3-dev libxapian-dev \
  libgtest-dev libgsf-1-dev libxml2-dev

echo "Building the index library ..."
build_library "$LUMORA_SRC" "$build/lumora"
if [ -n "$base" ]; then
  echo "Building the index library of $base ..."
  rev=$(git -C "$LUMORA_SRC" rev-parse "$base^{commit}")
  # Extracted once per revision, so that a second run rebuilds nothing.
  if [ "$(cat "$work/base-src/.revision" 2>/dev/null)" != "$rev" ]; then
    rm -rf "$work/base-src"
    mkdir -p "$work/base-src"
    git -C "$LUMORA_SRC" archive "$rev" | tar -x -C "$work/base-src"
    echo "$rev" >"$work/base-src/.revision"
  fi
  build_library "$work/base-src" "$work/base-lumora"
fi
echo "Building the bench ..."
quietly cmake -S "$here" -B "$build/bench" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLUMORA_SRC="$LUMORA_SRC" -DLUMORA_BIN="$build/lumora/bin" "${launcher[@]}"
quietly cmake --build "$build/bench" -j "$jobs" --target search_latency
program=$build/bench/search_latency

index=$work/index-$files
if [ ! -s "$index/dataset" ]; then
  echo "Building an index of $files files ..."
  rm -rf "$index" "$index.part"
  mkdir -p "$index.part"
  "$program" build "$index.part" "$files"
  mv "$index.part" "$index"
fi

# measure <side> <library folder>: both modes, each on a fresh copy.
measure() {
  local side=$1 lib=$2 mode
  for mode in idle crawl; do
    rm -rf "$work/run"
    cp -a "$index" "$work/run"
    LD_LIBRARY_PATH=$lib "$program" "$mode" "$work/run" "$queries" "$rounds" |
      sed "s/^/$side /;s/\$/ load $(cut -d' ' -f1 /proc/loadavg)/"
  done
}

[ -z "$base" ] || measure before "$work/base-lumora/bin"
measure after "$build/lumora/bin"
rm -rf "$work/run"
