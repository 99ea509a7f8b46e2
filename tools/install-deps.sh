#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the window need, only those missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache
  libbullet-dev libsdl2-dev libsqlite3-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libepoxy-dev libstb-dev libimgui-dev fonts-dejavu-core
  xvfb xauth libgl1-mesa-dri libglx-mesa0 # the virtual X server and Mesa's software OpenGL (llvmpipe) for the window tests
)
# Fuzzing (tools/fuzz.sh) needs clang and its libFuzzer runtime; only asked for there.
if [ "${RAGDOLL_FUZZ_DEPS:-0}" = 1 ]; then
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
