# Shared by run.sh and test.sh: the packages the build needs and the build itself.
# Sourced, not run.

LUMORA_SRC=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# lumora_root: the product's root, $LUMORA_ROOT (else ~/.local/share/lumora)
# as an absolute path. A relative one would name another folder in each
# program that starts in another working folder.
lumora_root() {
  local root=${LUMORA_ROOT:-$HOME/.local/share/lumora}
  case $root in
    /*) ;;
    *) root=$PWD/$root ;;
  esac
  printf '%s\n' "$root"
}

# lumora_made_parents <folder>: those of the folders above <folder> that do
# not exist yet, the outermost first, one a line.
lumora_made_parents() {
  local dir=${1%/} missing=()
  dir=${dir%/*}
  while [ -n "$dir" ] && [ ! -e "$dir" ]; do
    missing=("$dir" ${missing[@]+"${missing[@]}"})
    dir=${dir%/*}
  done
  [ ${#missing[@]} -eq 0 ] || printf '%s\n' "${missing[@]}"
}
LUMORA_PACKAGES=(cmake ninja-build g++ pkg-config libsqlite3-dev zlib1g-dev
                 libcurl4-openssl-dev libgsf-1-dev libxml2-dev libpoppler-cpp-dev libgmime-3.0-dev
                 libssl-dev
                 shared-mime-info desktop-file-utils xdg-utils libgtest-dev libgmock-dev libbenchmark-dev)
# What the tests need beyond the build: a real HTML tree to parse.
# The sanitizer and fuzz build uses clang and its runtimes.
LUMORA_TEST_PACKAGES=(python3.11-doc clang libclang-rt-14-dev chromium)

# The tests that drive headless Chromium, by suite (a ctest -R filter).
LUMORA_BROWSER_TESTS='^(BarViewTest|BrindoViewTest|BrowserPages|BrowserResults|CMailDialogTest|CPropPageTest|MailFormViewTest|ViewBrowserTest|ZentaHubRunTest)\.'

# lumora_sanitizer_env <build-dir>: the environment its tests run in, as
# NAME=VALUE words for env(1): the sanitizers' options for a sanitizer
# build, none for another.
lumora_sanitizer_env() {
  grep -q '^LUMORA_SANITIZE:BOOL=ON$' "$1/CMakeCache.txt" 2>/dev/null || return 0
  printf '%s\n' ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions="$LUMORA_SRC/scripts/lsan.supp"
}

# Installs, quietly, those of the given Debian packages that are absent.
lumora_install_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing ${missing[*]} ..."
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq >/dev/null &&
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
}

# lumora_build <build-dir> [cmake options...]
lumora_build() {
  local dir=$1
  shift
  cmake -S "$LUMORA_SRC" -B "$dir" -G Ninja "$@" >/dev/null &&
    cmake --build "$dir" -j "$(nproc)"
}

# lumora_make_kit <build-dir> <kit-dir>: the build as an update kit: its
# installed files and the pages' images, listed with their sizes, modes and
# SHA-256 in "kdt.txt" (platform/kit/kit.h). Version: the project's version
# (1.0 when it has none) "." the number of commits.
lumora_make_kit() {
  local build=$1 kit=${2%/} version count path
  mkdir -p "$kit"
  find "$kit" -mindepth 1 -delete
  cmake --install "$build" --prefix "$kit" >/dev/null
  if [ -d "$LUMORA_SRC/dispatcher/Images" ]; then
    mkdir -p "$kit/Images"
    cp -R "$LUMORA_SRC/dispatcher/Images/." "$kit/Images/"
  fi
  version=$(sed -n 's/^project(Lumora VERSION \([0-9.]*\).*/\1/p' "$LUMORA_SRC/CMakeLists.txt")
  count=$(git -C "$LUMORA_SRC" rev-list --count HEAD 2>/dev/null || echo 0)
  {
    echo "LUMORA-KIT 1"
    echo "version ${version:-1.0}.$count"
    (cd "$kit" && find . -type f ! -name kdt.txt | sed 's|^\./||' | LC_ALL=C sort |
      while IFS= read -r path; do
        echo "file $(sha256sum "$path" | cut -d' ' -f1) $(stat -c '%s %a' "$path") $path"
      done)
    echo
    echo "Built from $(git -C "$LUMORA_SRC" rev-parse --short HEAD 2>/dev/null || echo a source tree)."
  } >"$kit.kdt"
  mv "$kit.kdt" "$kit/kdt.txt"
}

# lumora_run_fuzzers <bin-dir> <seconds>: runs every *_fuzz program for a
# bounded time from its seed corpus: fuzz/corpus/<name> (or fuzz/corpus)
# beside the target's source fuzz/<name>_fuzz.cpp, when there is one. A
# target named after its folder (<folder>_<name>_fuzz) may have its source
# and corpus under the short name.
lumora_run_fuzzers() {
  local bin=$1 seconds=$2 target name short src dir work
  for target in "$bin"/*_fuzz; do
    [ -x "$target" ] || continue
    name=$(basename "$target" _fuzz)
    short=$name
    work=$(mktemp -d)
    corpus=()
    src=$(find "$LUMORA_SRC" -path "$LUMORA_SRC/build*" -prune -o \
      -path "*/fuzz/${name}_fuzz.cpp" -print | head -n 1)
    if [ -z "$src" ] && [ "${name#*_}" != "$name" ]; then
      short=${name#*_}
      src=$(find "$LUMORA_SRC" -path "$LUMORA_SRC/build*" -prune -o \
        -path "*/${name%%_*}/fuzz/${short}_fuzz.cpp" -print | head -n 1)
    fi
    if [ -n "$src" ]; then
      dir=$(dirname "$src")/corpus
      if [ -d "$dir/$short" ]; then corpus=("$dir/$short"); elif [ -d "$dir" ]; then corpus=("$dir"); fi
    fi
    echo "fuzz $name"
    "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
      -print_final_stats=0 "$work" "${corpus[@]}" >"$work.log" 2>&1 || {
      tail -40 "$work.log"
      echo "fuzz target $name found a failure"
      return 1
    }
    rm -rf "$work" "$work.log"
  done
}

# lumora_running <program>: the process id of a running <program> (a full
# path) of this user, also when an update has replaced its file meanwhile;
# nothing, and status 1, when none runs.
lumora_running() {
  local pattern exe
  # The path as a pattern of find's -lname: wildcard characters escaped.
  pattern=$(printf '%s' "$1" | sed 's/[][*?\\]/\\&/g')
  exe=$(find /proc/[0-9]*/exe -maxdepth 0 \( -lname "$pattern" -o -lname "$pattern (deleted)" \) \
    -print -quit 2>/dev/null)
  [ -n "$exe" ] || return 1
  exe=${exe#/proc/}
  echo "${exe%/exe}"
}

# lumora_search_address <pid>: the search address of the resident indexer
# <pid>: of the loopback ports it listens on, the one whose start page
# carries the search form; nothing, and status 1, when none does.
lumora_search_address() {
  local pid=$1 f link inodes=" " hex port
  for f in /proc/"$pid"/fd/*; do
    link=$(readlink "$f" 2>/dev/null) || continue
    case $link in socket:\[*\]) inodes+="${link//[^0-9]/} " ;; esac
  done
  # Listening (state 0A) on 127.0.0.1 (0100007F), by socket inode.
  for hex in $(awk -v inodes="$inodes" \
    'NR > 1 && $4 == "0A" && index(inodes, " " $10 " ") && $2 ~ /^0100007F:/ {
       sub(/^0100007F:/, "", $2); print $2 }' /proc/"$pid"/net/tcp 2>/dev/null); do
    port=$((16#$hex))
    if (exec 3<>"/dev/tcp/127.0.0.1/$port" &&
      printf 'GET /?req=d HTTP/1.0\r\nHost: 127.0.0.1:%s\r\n\r\n' "$port" >&3 &&
      timeout 5 cat <&3) 2>/dev/null | grep -q 'name="svc"'; then
      echo "http://127.0.0.1:$port/?req=d"
      return 0
    fi
  done
  return 1
}

# lumora_crawl <program> <log>: the first indexing, `<program> --crawl` at
# full speed, and what it ended with said. A crawl that crashed (ended by a
# signal) kept only what it had committed before; the next one passes over
# the document it crashed on, so it is run again, five runs at most.
# Status 0 when the search is to be served over what was indexed, 130 when
# the person stopped it (nothing is to be served, the partial index is kept
# for the next run), 1 when it could not start.
lumora_crawl() {
  local program=$1 log=$2 attempt status
  for attempt in 1 2 3 4 5; do
    status=0
    "$program" --crawl || status=$?
    # 130 and 143: ended by Ctrl-C or SIGTERM before it could stop itself.
    [ "$status" -ge 128 ] && [ "$status" -ne 130 ] && [ "$status" -ne 143 ] &&
      [ "$attempt" -lt 5 ] || break
    echo "Indexing stopped on a document (TIV_BRINDO exit $status); indexing again, passing over it (see $log)." >&2
  done
  case $status in
    0) ;;
    # Stopped by the person (6: the indexer's own Ctrl-C).
    6 | 130 | 143)
      echo "Indexing was stopped: the index is partial. Run scripts/run.sh again to go on from where it stopped." >&2
      return 130 ;;
    # Some documents could not be read; the rest are indexed and searchable.
    5) echo "Some documents could not be indexed (see $log); searching the rest." >&2 ;;
    # Another indexer runs, or this one cannot start: it could not serve either.
    1 | 2)
      echo "Indexing could not start (TIV_BRINDO exit $status); nothing was changed." >&2
      return 1 ;;
    # A full disk, a fault, or crashes on documents: what was indexed is
    # kept and searched, and the next indexing passes over the document it
    # crashed on.
    *) echo "Indexing stopped before its end (TIV_BRINDO exit $status); searching what was indexed (see $log)." >&2 ;;
  esac
  return 0
}

# lumora_serve <program> <log>: runs the resident indexer `<program> --serve`
# and starts it again when it dies of a fault: its crawls run in it, and a
# crawl that crashes takes its servers along; the next crawl passes over
# what it crashed on. At most 3 starts again within a minute, so that an
# indexer that cannot start is not started for ever. Ctrl-C, SIGTERM and
# SIGHUP are handed to the indexer, which quits cleanly; its status is the
# function's.
lumora_serve() {
  local program=$1 log=$2 child status stopping=0 now t
  local -a restarts=() recent=()
  # As SIGTERM: a child started with & may ignore SIGINT.
  trap 'stopping=1; kill -TERM "$child" 2>/dev/null' INT TERM HUP
  while :; do
    "$program" --serve &
    child=$!
    # A trapped signal ends a wait early (with 128 + its number): wait
    # again while the child runs, then take the child's own status, which
    # bash keeps for a later wait once it has ended.
    while kill -0 "$child" 2>/dev/null; do wait "$child" || :; done
    status=0
    wait "$child" || status=$?
    [ "$stopping" -eq 0 ] && [ "$status" -gt 128 ] && [ "$status" -ne 130 ] &&
      [ "$status" -ne 143 ] || break
    now=$SECONDS
    recent=()
    for t in ${restarts[@]+"${restarts[@]}"}; do
      if [ $((now - t)) -lt 60 ]; then recent+=("$t"); fi
    done
    restarts=(${recent[@]+"${recent[@]}"} "$now")
    if [ ${#restarts[@]} -gt 3 ]; then
      echo "The indexer ended on a fault (exit $status) for the fourth time within a minute," \
        "so it is not started again: it would most likely fail the same way. $log tells" \
        "what it was doing. To start it again, run scripts/run.sh again: its indexing" \
        "passes over the documents it crashed on." >&2
      break
    fi
    echo "The indexer ended on a fault (exit $status); starting it again (see $log)." >&2
  done
  trap - INT TERM HUP
  return "$status"
}
