#!/usr/bin/env bash
# Installs what is missing, then for each preset builds everything with warnings as errors and
# runs every test: `ci` (the optimised build) and `sanitize` (AddressSanitizer and
# UndefinedBehaviorSanitizer; any report fails its test). This is what CI runs (.ci/run).
# `tools/test.sh ci` (or any list of presets) runs only those.
set -euo pipefail
cd "$(dirname "$0")/.."

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(ci sanitize)

tools/install-deps.sh
for preset in "${presets[@]}"; do
    echo "== preset $preset"
    cmake --preset "$preset"
    cmake --build --preset "$preset" -j "$(nproc)"
    ctest --preset "$preset" -j "$(nproc)"
done
