#!/usr/bin/env bash
# Installs what is missing, builds the game (preset dev) and runs it. Arguments go to the game:
#   tools/run.sh --headless --seconds 5
# With a display the window opens; without one the game runs headless for 10 s and prints a summary.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
cmake --preset dev
cmake --build --preset dev --target ragdoll -j "$(nproc)"
exec ./build/dev/ragdoll "$@"
