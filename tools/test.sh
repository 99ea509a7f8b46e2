#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors (preset ci) and runs every
# test. This is what CI runs (.ci/run).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
cmake --preset ci
cmake --build --preset ci -j "$(nproc)"
ctest --preset ci -j "$(nproc)"
