#!/usr/bin/env bash
# The index benchmark: our index library beside Xapian and SQLite FTS5 on the
# same text, single-threaded on every side. Not a test.
#
# Installs what it needs, builds the index and HTML-parser libraries from
# this repository and the bench programs against them (in build-bench/),
# turns the HTML pages of python3.11-doc into a text corpus once (cached in
# build-bench/corpus.txt), then indexes and queries it with each engine and
# prints a table, the goals and one "FIGURE ours=X xapian=Y fts5=Z" line per
# figure.
#
# Settings (environment): BENCH_BUILD (build folder, default
# <repo>/build-bench), BENCH_INDEX_RUNS (indexing runs per engine, 3),
# BENCH_QUERY_REPEATS (timed runs per query, 21), BENCH_JOBS (build jobs, 4).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../scripts/common.sh
source "$here/../scripts/common.sh"

build=${BENCH_BUILD:-$LUMORA_SRC/build-bench}
jobs=${BENCH_JOBS:-4}
html=/usr/share/doc/python3.11/html

# Runs a build step with its output in a log, shown only when it fails.
quietly() {
  mkdir -p "$build"
  "$@" >"$build/step.log" 2>&1 || {
    cat "$build/step.log" >&2
    return 1
  }
}

lumora_install_packages cmake ninja-build g++ pkg-config libsqlite3-dev libxapian-dev \
  libgtest-dev python3.11-doc

echo "Building the index library ..."
quietly cmake -S "$LUMORA_SRC" -B "$build/lumora" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLUMORA_TESTS=OFF "-DLUMORA_DIRS=platform;foundry;common;applib;tagsieve;index"
quietly cmake --build "$build/lumora" -j "$jobs" --target tiv_idx tagsieve

echo "Building the bench ..."
quietly cmake -S "$here" -B "$build/bench" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLUMORA_SRC="$LUMORA_SRC" -DLUMORA_BIN="$build/lumora/bin"
quietly cmake --build "$build/bench" -j "$jobs"
quietly "$build/bench/bench_tests" --gtest_brief=1

corpus=$build/corpus.txt
if [ ! -s "$corpus" ] || [ "$build/bench/corpus_build" -nt "$corpus" ] ||
  [ "$build/lumora/bin/libTagsieve.so" -nt "$corpus" ]; then
  echo "Making the text corpus ..."
  "$build/bench/corpus_build" "$html" "$corpus"
fi

"$build/bench/bench_driver" "$build/bench" "$corpus" "$here/queries.txt" "$build/work" \
  "${BENCH_INDEX_RUNS:-3}" "${BENCH_QUERY_REPEATS:-21}"
