#!/usr/bin/env bash
# Sets up the search system for this user and runs it:
#   scripts/run.sh [--mail=FOLDER | --no-mail] [FOLDER...]
# Installs what is missing, builds, makes the build an update kit in
# <root>/data/cd and installs it into <root>/app (the first time as a setup
# would, later through the update installer TIV_INS, all or nothing; not at
# all when the installed programs are the build's already), writes the settings (the folders to
# index, default the home folder; the mail stores found, the Thunderbird
# profile's mail and the Maildir, the folder --mail names standing for the
# one of its kind; no mail with --no-mail), builds the default
# search tree, indexes
# the folders at full speed (a crawl that crashes on a document is run again,
# and passes over it; one that stops before its end still leaves the search
# served over what it indexed; Ctrl-C during it stops here, the partial index
# kept for the next run to go on from), then runs the indexer with its search
# server in the foreground and prints the settings address ("Settings at
# ...") and, last, the search address to open; an indexer that dies of a
# fault (a crawl of its own crashed) is started again. Once it serves, the
# indexer starts the search bar (ZentaHub) beside it as the start-up does:
# unless the bar's setting "cStartZentaBar" is other than 1 (setup writes 1).
# Ctrl-C stops them cleanly. Running it again reuses the index and updates
# it. While the product runs, it says so, with the search address, and
# changes nothing, so a second bar never starts.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

root=$(lumora_root)
export LUMORA_ROOT=$root
folders=()
mail=()
for arg in "$@"; do
  case $arg in
    --mail=*)
      if [ ! -d "${arg#--mail=}" ]; then
        echo "Not a folder: ${arg#--mail=}" >&2
        exit 1
      fi
      mail=("$arg") ;;
    --no-mail) mail=("$arg") ;;
    *) folders+=("$arg") ;;
  esac
done
# The running indexer holds the installed programs, the settings and the
# index: nothing of them is touched under it.
if pid=$(lumora_running "$(realpath -m "$root/app/TIV_BRINDO")"); then
  if address=$(lumora_search_address "$pid"); then
    echo "Lumora Trovix is running already (process $pid): search at $address"
  else
    echo "Lumora Trovix is running already (process $pid); it does not serve searches yet."
  fi
  echo "Nothing was changed. Stop it (Ctrl-C where it runs) to install, set up or index again."
  exit 0
fi
[ ${#folders[@]} -gt 0 ] || folders=("$HOME")
for f in "${folders[@]}"; do
  if [ ! -d "$f" ]; then
    echo "Not a folder: $f" >&2
    exit 1
  fi
done

lumora_install_packages "${LUMORA_PACKAGES[@]}"
lumora_build "$LUMORA_SRC/build-release" -DCMAKE_BUILD_TYPE=Release -DLUMORA_TESTS=OFF -DLUMORA_DIRS=
# The folders above the root that this makes go again with it at uninstall.
made=$(lumora_made_parents "$root")
mkdir -p "$root/app"
chmod 700 "$root"
[ -z "$made" ] || printf '%s\n' "$made" >>"$root/made-parents.txt"
app=$root/app
lumora_install_build "$LUMORA_SRC/build-release" "$root" || exit 1

for program in TIV_BRINDO TIV_QUILL ScopeTree ZentaHub; do
  if [ ! -x "$app/$program" ]; then
    echo "The build did not produce $program; nothing was indexed." >&2
    exit 1
  fi
done

# Settings through the indexer itself, then the default search tree.
"$app/TIV_BRINDO" --setup ${mail[@]+"${mail[@]}"} "${folders[@]}"
"$app/ScopeTree"

echo "Indexing ${folders[*]} ..."
log=$root/data/logs/TIV_BRINDO.LOG
status=0
lumora_crawl "$app/TIV_BRINDO" "$log" || status=$?
[ "$status" -eq 0 ] || exit "$status"

# The resident indexer: serves searches and keeps the index up to date; it
# starts the bar and ends it when it quits.
status=0
lumora_serve "$app/TIV_BRINDO" "$log" || status=$?
exit "$status"
