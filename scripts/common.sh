# Shared by run.sh and test.sh: the packages the build needs and the build itself.
# Sourced, not run.

LUMORA_SRC=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
LUMORA_PACKAGES=(cmake ninja-build g++ pkg-config libsqlite3-dev zlib1g-dev
                 libcurl4-openssl-dev libgsf-1-dev libpoppler-cpp-dev
                 libgtest-dev libgmock-dev libbenchmark-dev)
# What the tests need beyond the build: a real HTML tree to parse.
LUMORA_TEST_PACKAGES=(python3.11-doc)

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
