#!/usr/bin/env bash
# The run script's own logic, run over stand-in programs: the first
# indexing's statuses and its runs again after crashes (lumora_crawl), the
# keeper of the resident indexer (lumora_serve: its restarts, their cap and
# Ctrl-C), the root it works in (lumora_root, lumora_made_parents) and the
# installation of the build (lumora_install_build).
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

# A build folder whose install (cmake --install) copies the files of its
# "out" folder and lists them in install_manifest.txt, as a generated one
# does. Its TIV_INS stands in for the update installer: it notes its start
# in $INS_STARTS, moves the kit's files and manifest into the program
# folder beside it and ends with 1, "installed".
fake_build() {
  local build=$1
  mkdir -p "$build/out"
  cat >"$build/cmake_install.cmake" <<'EOF'
file(GLOB files "${CMAKE_CURRENT_LIST_DIR}/out/*")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}" TYPE PROGRAM FILES ${files})
set(listed "")
foreach(f IN LISTS files)
  get_filename_component(name "${f}" NAME)
  string(APPEND listed "${CMAKE_INSTALL_PREFIX}/./${name}\n")
endforeach()
file(WRITE "${CMAKE_CURRENT_LIST_DIR}/install_manifest.txt" "${listed}")
EOF
  cat >"$build/out/TIV_INS" <<'EOF'
#!/usr/bin/env bash
app=$(dirname "$0")
kit=$app/../data/cd
echo "$*" >>"$INS_STARTS"
(cd "$kit" && find . -type f ! -name kdt.txt ! -name installed.txt | sed 's|^\./||') |
  while IFS= read -r path; do
    cp -p "$kit/$path" "$app/$path.new" && mv "$app/$path.new" "$app/$path"
  done
cp "$kit/kdt.txt" "$app/kdt.txt.new" && mv "$app/kdt.txt.new" "$app/kdt.txt"
find "$kit" -mindepth 1 -delete
exit 1
EOF
  echo one >"$build/out/TIV_BRINDO"
}

# A start whose build is the installed one installs nothing; a changed
# build, a changed or missing installed file, or an installation that left
# no record goes through the update installer again.
case_AnUnchangedBuildInstallsNothing() {
  local row trace step starts said out status root=$work/root build=$work/build
  local rows=(
    # what changed before the start | update installer starts | said
    "fresh root|0|Installed into"
    "nothing|0|are this build's already"
    "build's program rebuilt|1|Installed into"
    "nothing|1|are this build's already"
    "installed program removed|2|Installed into"
    "installed program rewritten|3|Installed into"
    "build's program touched, the same bytes|3|are this build's already"
    "record lost|4|Installed into"
  )
  fake_build "$build"
  mkdir -p "$root/app"
  export INS_STARTS=$work/ins-starts
  : >"$INS_STARTS"
  for row in "${rows[@]}"; do
    IFS='|' read -r step starts said <<<"$row"
    trace=$step
    case $step in
      "build's program rebuilt") echo two >"$build/out/TIV_BRINDO" ;;
      "installed program removed") rm "$root/app/TIV_BRINDO" ;;
      "installed program rewritten") echo six >"$root/app/TIV_BRINDO" ;;
      "build's program touched, the same bytes") touch -d '1 hour ago' "$build/out/TIV_BRINDO" ;;
      "record lost") rm "$root/data/cd/installed.txt" ;;
    esac
    status=0
    out=$(lumora_install_build "$build" "$root" 2>&1) || status=$?
    expect_eq "status" 0 "$status"
    expect_contains "said" "$out" "$said"
    expect_eq "update installer starts" "$starts" "$(wc -l <"$INS_STARTS" | tr -d ' ')"
    expect_eq "installed program" "$(cat "$build/out/TIV_BRINDO")" \
      "$(cat "$root/app/TIV_BRINDO" 2>/dev/null)"
    [ -f "$root/data/cd/kdt.txt" ] && fail "a kit is left waiting"
  done
  grep -qvx -- -install "$INS_STARTS" && fail "the update installer started other than with -install"
}

if ! declare -F "case_$case_name" >/dev/null; then
  echo "no case $case_name" >&2
  exit 2
fi
"case_$case_name" "$1"
[ "$failures" -eq 0 ] && echo "PASS $case_name"
exit $((failures != 0))
