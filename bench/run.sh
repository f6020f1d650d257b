#!/usr/bin/env bash
# The index benchmark: our index library beside Xapian and SQLite FTS5 on the
# same text, single-threaded on every side. Not a test.
#
#   bench/run.sh [--scale "N..."]
#
# Installs what it needs, builds the index and HTML-parser libraries from
# this repository and the bench programs against them (in build-bench/),
# turns the HTML pages of python3.11-doc into a text corpus once (cached in
# build-bench/corpus.txt), then indexes and queries it with each engine,
# the engines taking turns round by round, and prints a table (median and
# spread over the rounds; each time on the clock beside the CPU time it
# took), the goals and per figure one
# "<figure> ours=X xapian=Y fts5=Z" line, a "spread" and a "ratio" line.
#
# --scale N replicates the corpus N times (each copy's documents renamed, so
# that all are distinct) and prints the same figures for it; with several
# numbers ("1 3 10") it measures each in turn and ends with the curve of our
# figures against N, each as a multiple of its value at the first N.
#
# Settings (environment): BENCH_BUILD (build folder, default
# <repo>/build-bench), BENCH_ROUNDS (rounds of indexing and of querying,
# 5), BENCH_QUERY_REPEATS (timed runs per query per round, 9), BENCH_JOBS
# (build jobs, 4).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../scripts/common.sh
source "$here/../scripts/common.sh"

scales=1
while [ $# -gt 0 ]; do
  case $1 in
  --scale)
    [ $# -ge 2 ] || { echo "--scale needs a number" >&2; exit 2; }
    scales=$2
    shift 2
    ;;
  *)
    echo "usage: $0 [--scale \"N...\"]" >&2
    exit 2
    ;;
  esac
done
for n in $scales; do
  [[ $n =~ ^[1-9][0-9]*$ ]] || { echo "--scale takes whole numbers from 1: $n" >&2; exit 2; }
done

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
  libgtest-dev libgsf-1-dev libxml2-dev python3.11-doc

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

rounds=${BENCH_ROUNDS:-5}
repeats=${BENCH_QUERY_REPEATS:-9}
status=0
for n in $scales; do
  input=$corpus
  if [ "$n" -gt 1 ]; then
    input=$build/corpus_x$n.txt
    [ "$input" -nt "$corpus" ] || "$build/bench/corpus_build" --scale "$n" "$corpus" "$input"
  fi
  [ "$scales" = 1 ] || echo "== scale $n"
  "$build/bench/bench_driver" "$build/bench" "$input" "$here/queries.txt" "$build/work" \
    "$rounds" "$repeats" | tee "$build/figures_x$n.txt" || status=1
done

if [ "$(wc -w <<<"$scales")" -gt 1 ]; then
  echo
  echo "== curve of our figures against the scale (value at N, then as a multiple of the first)"
  for n in $scales; do
    sed -n 's/^\([a-z_0-9]*\) ours=\([^ ]*\) xapian=.*/\1 \2/p' "$build/figures_x$n.txt" |
      sed "s/^/$n /"
  done | awk '
    { if (!($2 in first)) { first[$2] = $3; order[++count] = $2 }
      line[$2] = line[$2] sprintf(" N=%s:%s", $1, $3)
      if (first[$2] > 0) line[$2] = line[$2] sprintf("(x%.2f)", $3 / first[$2]) }
    END { for (i = 1; i <= count; ++i) printf "curve %s%s\n", order[i], line[order[i]] }'
fi
exit $status
