#!/usr/bin/env bash
# The run script's own logic, run over stand-in programs: the first
# indexing's statuses and its runs again after crashes (lumora_crawl), the
# keeper of the resident indexer (lumora_serve: its restarts, their cap and
# Ctrl-C) and the root it works in (lumora_root, lumora_made_parents).
#
# Usage: run_script_test.sh SOURCE-ROOT CASE
# A stand-in program records each start in its folder's "starts" file and
# ends with the next status of its "statuses" file (0 once they are used
# up); a case fails within seconds.
set -uo pipefail
source "$1/scripts/common.sh"
case_name=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL [$case_name${trace:+, $trace}]: $*" >&2
  failures=$((failures + 1))
}

expect_eq() {  # <what> <expected> <actual>
  [ "$2" = "$3" ] || fail "$1: expected '$2', got '$3'"
}

expect_contains() {  # <what> <text> <part>
  case $2 in
    *"$3"*) ;;
    *) fail "$1: '$3' not in: $2" ;;
  esac
}

# stand_in <folder> <status...>: a program in <folder> that ends with the
# given statuses, one a start. With $ON_TERM in the environment of its start
# it waits instead, and ends on SIGTERM with that status ("killed": by the
# signal).
stand_in() {
  local dir=$1
  shift
  mkdir -p "$dir"
  : >"$dir/starts"
  printf '%s\n' "$@" >"$dir/statuses"
  cat >"$dir/program" <<'EOF'
#!/usr/bin/env bash
dir=$(dirname "$0")
echo "$*" >>"$dir/starts"
case ${ON_TERM:-} in
  "") ;;
  killed) exec sleep 30 ;;
  *)
    trap 'kill "$sleeper" 2>/dev/null; echo TERM >>"$dir/signals"; exit "$ON_TERM"' TERM
    sleep 30 &
    sleeper=$!
    wait "$sleeper"
    exit 0 ;;
esac
status=$(head -n 1 "$dir/statuses")
sed -i 1d "$dir/statuses"
exit "${status:-0}"
EOF
  chmod +x "$dir/program"
}

starts() { wc -l <"$1/starts" | tr -d ' '; }

# Each status of a first indexing: what is said, what run.sh does next
# (0 serve, 130 stop, 1 fail) and how often the crawl was run.
case_ACrawlsStatusDecidesWhatTheRunDoes() {
  local row trace crawl_status expected runs said out status
  local rows=(
    # crawl statuses   | lumora_crawl | runs | said
    "0|0|1|"
    "6|130|1|the index is partial. Run scripts/run.sh again"
    "130|130|1|the index is partial. Run scripts/run.sh again"
    "143|130|1|the index is partial. Run scripts/run.sh again"
    "5|0|1|Some documents could not be indexed"
    "1|1|1|Indexing could not start"
    "2|1|1|Indexing could not start"
    "4|0|1|Indexing stopped before its end (TIV_BRINDO exit 4)"
    "139 134 0|0|3|passing over it"
    "139 139 139 139 139 139|0|5|Indexing stopped before its end (TIV_BRINDO exit 139)"
    "139 6|130|2|the index is partial"
  )
  for row in "${rows[@]}"; do
    IFS='|' read -r crawl_status expected runs said <<<"$row"
    trace="crawl exits $crawl_status"
    # shellcheck disable=SC2086
    stand_in "$work/crawl" $crawl_status
    status=0
    out=$(lumora_crawl "$work/crawl/program" "$work/log" 2>&1) || status=$?
    expect_eq "status" "$expected" "$status"
    expect_eq "runs" "$runs" "$(starts "$work/crawl")"
    [ -z "$said" ] && expect_eq "said" "" "$out"
    [ -n "$said" ] && expect_contains "said" "$out" "$said"
    grep -qv -- '--crawl' "$work/crawl/starts" && fail "started other than with --crawl"
  done
}

# An indexer that dies of a fault is started again, three times a minute at
# most; the fourth fault ends the keeper with that status, and its message
# says what happened and how to start again. A clean end, and an end by
# Ctrl-C or SIGTERM that came from elsewhere, is not a fault.
case_TheKeeperRestartsAFaultThreeTimesAMinuteAtMost() {
  local row trace statuses expected runs out status
  local rows=(
    # indexer statuses              | lumora_serve | starts
    "0|0|1"
    "1|1|1"
    "130|130|1"
    "143|143|1"
    "139 0|0|2"
    "134 139 0|0|3"
    "134 134 134 0|0|4"
    "134 134 134 134 0 0 0 0 0 0|134|4"
    "139 139 139 139 139 139 139 139 139 139|139|4"
  )
  for row in "${rows[@]}"; do
    IFS='|' read -r statuses expected runs <<<"$row"
    trace="indexer exits $statuses"
    # shellcheck disable=SC2086
    stand_in "$work/serve" $statuses
    status=0
    out=$(lumora_serve "$work/serve/program" "$work/the.log" 2>&1) || status=$?
    expect_eq "status" "$expected" "$status"
    expect_eq "starts" "$runs" "$(starts "$work/serve")"
    grep -qv -- '--serve' "$work/serve/starts" && fail "started other than with --serve"
    if [ "$runs" -gt 1 ]; then
      expect_contains "said" "$out" "starting it again (see $work/the.log)"
    fi
    if [ "$runs" -eq 4 ] && [ "$expected" -ne 0 ]; then
      # The last word, whole: each clause tells the person something.
      expect_eq "said last" "The indexer ended on a fault (exit $expected) for the fourth time \
within a minute, so it is not started again: it would most likely fail the same way. \
$work/the.log tells what it was doing. To start it again, run scripts/run.sh again: its \
indexing passes over the documents it crashed on." "$(printf '%s\n' "$out" | tail -n 1)"
    fi
  done
}

# Ctrl-C at the keeper (to its process group, as a terminal sends it) is
# handed to the indexer as SIGTERM; the indexer's end, whatever its status,
# ends the keeper with that status and is never restarted.
case_CtrlCAtTheKeeperEndsTheIndexerAndTheKeeper() {
  local on_term trace keeper status i
  set -m  # the keeper in a process group of its own, SIGINT not ignored
  for on_term in 0 134 killed; do
    trace="indexer ends with $on_term on SIGTERM"
    stand_in "$work/serve"
    rm -f "$work/serve/signals"
    ON_TERM=$on_term bash -c 'source "$0/scripts/common.sh"; lumora_serve "$1" log 2>/dev/null' \
      "$1" "$work/serve/program" &
    keeper=$!
    for ((i = 0; i < 100 && $(starts "$work/serve") == 0; i++)); do sleep 0.1; done
    expect_eq "started" 1 "$(starts "$work/serve")"
    kill -INT -- "-$keeper"
    for ((i = 0; i < 50; i++)); do
      kill -0 "$keeper" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$keeper" 2>/dev/null; then
      fail "the keeper did not end within 5 s of Ctrl-C"
      kill -KILL -- "-$keeper" 2>/dev/null
      wait "$keeper"
      break
    fi
    status=0
    wait "$keeper" || status=$?
    expect_eq "status" "${on_term/killed/143}" "$status"
    expect_eq "starts" 1 "$(starts "$work/serve")"
    if [ "$on_term" != killed ]; then
      expect_eq "signals" TERM "$(cat "$work/serve/signals" 2>/dev/null)"
    fi
  done
  set +m
}

# The root is an absolute path whatever the working folder; the folders
# above it that do not exist yet are listed outermost first.
case_TheRootIsAbsoluteAndItsMadeParentsAreListed() {
  local trace
  (
    cd "$work" || exit 1
    trace="relative"
    expect_eq "root" "$work/lumora-root" "$(LUMORA_ROOT=lumora-root lumora_root)"
    trace="absolute"
    expect_eq "root" "/x/y" "$(LUMORA_ROOT=/x/y lumora_root)"
    trace="unset"
    expect_eq "root" "$work/home/.local/share/lumora" \
      "$(unset LUMORA_ROOT; HOME=$work/home lumora_root)"
    trace="parents"
    mkdir -p "$work/home"
    expect_eq "parents" "$work/home/.local
$work/home/.local/share" "$(lumora_made_parents "$work/home/.local/share/lumora")"
    mkdir -p "$work/home/.local/share/lumora"
    expect_eq "parents" "" "$(lumora_made_parents "$work/home/.local/share/lumora")"
    exit "$failures"
  ) || failures=$((failures + 1))
}

if ! declare -F "case_$case_name" >/dev/null; then
  echo "no case $case_name" >&2
  exit 2
fi
"case_$case_name" "$1"
[ "$failures" -eq 0 ] && echo "PASS $case_name"
exit $((failures != 0))
