#!/usr/bin/env bash
# Sets up the search system for this user: builds it, installs the programs
# into the per-user root and (once the indexer is there) indexes FOLDER...
# and serves the search on 127.0.0.1.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

root=${LUMORA_ROOT:-$HOME/.local/share/lumora}
lumora_install_packages "${LUMORA_PACKAGES[@]}"
lumora_build "$LUMORA_SRC/build-release" -DCMAKE_BUILD_TYPE=Release -DLUMORA_TESTS=OFF -DLUMORA_DIRS=
mkdir -p "$root/app"
chmod 700 "$root"
cmake --install "$LUMORA_SRC/build-release" --prefix "$root/app" >/dev/null
echo "Installed into $root/app."

if [ ! -x "$root/app/TIV_BRINDO" ]; then
  echo "Searching is not available yet: the indexer and its search server are still being built."
  echo "Nothing was indexed and no search is served."
  exit 0
fi
exec "$root/app/TIV_BRINDO" "$@"
