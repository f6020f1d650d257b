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
# One query asks for all of them.
lumora_install_packages() {
  local missing=() p installed
  # dpkg-query fails when one of them is unknown to it: not installed.
  installed=" $({ dpkg-query -W -f='${Package} ${Status}\n' "$@" 2>/dev/null || :; } |
    awk '/ install ok installed$/ { printf "%s ", $1 }')"
  for p in "$@"; do
    [[ $installed == *" $p "* ]] || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing ${missing[*]} ..."
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq >/dev/null &&
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
}

# lumora_build <build-dir> [cmake options...]: configures the build folder
# when it is new or was configured with other options (in
# <build-dir>/lumora-configured.txt), then builds what changed. A changed
# CMakeLists.txt needs no configuring here: the build runs cmake again
# by itself.
lumora_build() {
  local dir=$1 options
  shift
  options=$(printf '%s\n' "$LUMORA_SRC" "$@")
  if [ ! -f "$dir/build.ninja" ] || [ ! -f "$dir/lumora-configured.txt" ] ||
    [ "$(<"$dir/lumora-configured.txt")" != "$options" ]; then
    rm -f "$dir/lumora-configured.txt"
    cmake -S "$LUMORA_SRC" -B "$dir" -G Ninja "$@" >/dev/null || return 1
    printf '%s\n' "$options" >"$dir/lumora-configured.txt"
  fi
  cmake --build "$dir" -j "$(nproc)"
}

# lumora_kit_image <build-dir>: the build's installed files and the pages'
# images in <build-dir>/kit-image, kept from build to build, and the "file"
# lines of the update kit's manifest "kdt.txt" (platform/kit/kit.h) for them
# in <build-dir>/kit-image.files, in path order. cmake's install copies a
# file only when its time differs from the build's, and gives the copy the
# build's time: a copy of the same inode, size and time is the file the
# build made then, so its SHA-256 is taken again only when one of them
# differs from when it was last taken (<build-dir>/kit-image.sums: "<sha256>
# <inode> <size> <time> <mode> <path>" a file). A file that the build no
# longer installs leaves the image. The no-change path starts few programs:
# on a loaded machine each start costs a good part of a second.
lumora_kit_image() {
  local build=$1 image=$1/kit-image listed=$1/install_manifest.txt sums=$1/kit-image.sums
  local line path sum sha inode size mtime mode cache=/dev/null images=
  # cmake's install writes the list of what it installs anew.
  : >"$listed" || return 1
  [ -d "$image" ] || mkdir -p "$image" || return 1
  cmake --install "$build" --prefix "$image" >/dev/null || return 1
  if [ ! -s "$listed" ]; then
    # What the build installs is unknown: an image of this install only.
    rm -rf "$image" "$sums" && mkdir -p "$image" &&
      cmake --install "$build" --prefix "$image" >/dev/null || return 1
  fi
  if [ -d "$LUMORA_SRC/dispatcher/Images" ]; then
    images=1
    mkdir -p "$image/Images" && cp -R -p "$LUMORA_SRC/dispatcher/Images/." "$image/Images/" ||
      return 1
  fi
  [ ! -f "$sums" ] || cache=$sums
  # Per file of the image "<sha256 or -> <inode> <size> <time> <mode>
  # <path>", "-" where the sum is to be taken; "stale <path>" where the
  # build no longer installs it (install_manifest.txt does not list it).
  while IFS= read -r line; do
    case $line in
      "stale "*)
        rm -f -- "$image/${line#stale }" || return 1
        continue ;;
      "- "*)
        path=${line#- * * * * }
        sum=$(sha256sum -- "$image/$path") || return 1
        line="${sum%% *} ${line#- }" ;;
    esac
    printf '%s\n' "$line" >&3
    read -r sha inode size mtime mode path <<<"$line"
    printf 'file %s %s %s %s\n' "$sha" "$size" "$mode" "$path" >&4
  done 3>"$sums.new" 4>"$image.files" < <(
    cd "$image" && find . -type f -printf '%i %s %T@ %m %P\n' | LC_ALL=C sort -t ' ' -k 5 |
      image=$image/ images=$images awk '
        function rest(line, n) { while (n-- > 0) sub(/^[^ ]* /, "", line); return line }
        part == "listed" {
          if (index($0, ENVIRON["image"]) != 1) next
          path = substr($0, length(ENVIRON["image"]) + 1)
          while (sub(/^\.\//, "", path)) {}
          while (gsub(/\/\.\//, "/", path)) {}
          listed[path]
          next }
        part == "cache" { sum[$2 " " $3 " " $4 " " rest($0, 5)] = $1; next }
        { found[++n] = $0; if (rest($0, 4) in listed) ++known }
        # Unless no file is found listed (a list of other paths): then
        # nothing is taken for stale.
        END {
          for (i = 1; i <= n; ++i) {
            $0 = found[i]
            path = rest($0, 4)
            if (known && !(path in listed) && !(ENVIRON["images"] && path ~ /^Images\//)) {
              print "stale " path; continue }
            key = $1 " " $2 " " $3 " " path
            print ((key in sum) ? sum[key] : "-") " " $0
          } }' \
        part=listed "$listed" part=cache "$cache" part=image -) || return 1
  mv "$sums.new" "$sums"
  # A kit of nothing would take every installed file away.
  if [ ! -s "$image.files" ]; then
    echo "The build installs no file: nothing to install." >&2
    return 1
  fi
}

# lumora_kit_file_lines <manifest>: its "file" lines, up to its notes.
lumora_kit_file_lines() {
  local line
  while IFS= read -r line && [ -n "$line" ]; do
    [[ $line != "file "* ]] || printf '%s\n' "$line"
  done <"$1"
}

# lumora_make_kit <build-dir> <kit-dir>: the update kit of the build's image
# (lumora_kit_image, made first) in <kit-dir>, its manifest written last.
# Version: the project's version (1.0 when it has none) "." the number of
# commits.
lumora_make_kit() {
  local image=$1/kit-image kit=${2%/} version count
  version=$(sed -n 's/^project(Lumora VERSION \([0-9.]*\).*/\1/p' "$LUMORA_SRC/CMakeLists.txt")
  count=$(git -C "$LUMORA_SRC" rev-list --count HEAD 2>/dev/null || echo 0)
  mkdir -p "$kit" && find "$kit" -mindepth 1 -delete && cp -R -p "$image/." "$kit/" || return 1
  {
    echo "LUMORA-KIT 1"
    echo "version ${version:-1.0}.$count"
    cat "$image.files"
    echo
    echo "Built from $(git -C "$LUMORA_SRC" rev-parse --short HEAD 2>/dev/null || echo a source tree)."
  } >"$kit.kdt" && mv "$kit.kdt" "$kit/kdt.txt"
}

# lumora_installed_status <app-dir> <file-lines>: "<inode> <size> <time>
# <change time> <mode> <path>" of the installed manifest and of each file
# that the manifest's "file" lines <file-lines> list; a missing one has
# no line.
lumora_installed_status() {
  local line paths=(kdt.txt)
  while IFS= read -r line; do paths+=("${line#file * * * }"); done <"$2"
  (cd "$1" 2>/dev/null && stat -c '%i %s %.9Y %.9Z %a %n' -- "${paths[@]}" 2>/dev/null) || :
}

# lumora_install_build <build-dir> <root>: installs the build into <root>/app:
# the first time as a setup would (a copy), later through the update
# installer TIV_INS, all or nothing. Nothing is installed when the programs
# are the build's already: the build's manifest lists the same files as the
# installed one, and every installed file has the status recorded when it
# was installed (<root>/data/cd/installed.txt; a change time cannot be set
# back, so nothing changed them since). Status 1 when the update failed.
lumora_install_build() {
  local build=$1 app=$2/app kit=$2/data/cd status=0
  local files=$1/kit-image.files record=$2/data/cd/installed.txt
  lumora_kit_image "$build" || return 1
  if [ -f "$record" ] && [ -f "$app/kdt.txt" ] &&
    [ "$(lumora_kit_file_lines "$app/kdt.txt")" = "$(<"$files")" ] &&
    [ "$(lumora_installed_status "$app" "$files")" = "$(<"$record")" ]; then
    echo "The programs in $app are this build's already."
    return 0
  fi
  lumora_make_kit "$build" "$kit" || return 1
  if [ ! -f "$app/kdt.txt" ]; then
    # A fresh root: the setup's copy (TIV_INS needs an installed indexer).
    cp -R "$kit/." "$app/" && find "$kit" -mindepth 1 -delete || return 1
  else
    "$app/TIV_INS" -install || status=$?
    if [ "$status" -ne 1 ]; then
      echo "The update could not be installed (TIV_INS exit $status); the installed programs are unchanged." >&2
      return 1
    fi
  fi
  # Written last: a record cut short matches nothing, and the next start
  # installs again.
  lumora_installed_status "$app" "$files" >"$record"
  echo "Installed into $app."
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
