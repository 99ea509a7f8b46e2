#!/usr/bin/env bash
# Installs what is missing, then for each preset builds everything with warnings as errors and
# runs every test: `ci` (the optimised build) and `sanitize` (AddressSanitizer and
# UndefinedBehaviorSanitizer; any report fails its test). Then `tsan`: the suites that exercise
# the game's threads (label `threads`: the store's writer, the level loader, the SDKs' service
# threads, the ads and the start-up) built and run under ThreadSanitizer, where any report fails
# its test. This is what CI runs (.ci/run).
# `tools/test.sh ci` (or any list of presets) runs only those; `tsan` in the list runs the
# threaded suites only, as above.
set -euo pipefail
cd "$(dirname "$0")/.."

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(ci sanitize tsan)

# The suites labelled `threads` (ragdoll_add_test(... THREADS ...) in tests/).
tsan_targets=(storage_tests content_tests services_tests services_run_tests ads_tests)

tools/install-deps.sh
for preset in "${presets[@]}"; do
    echo "== preset $preset"
    cmake --preset "$preset"
    if [ "$preset" = tsan ]; then
        cmake --build --preset tsan -j "$(nproc)" --target "${tsan_targets[@]}"
        ctest --preset tsan -j "$(nproc)" -L threads
    else
        cmake --build --preset "$preset" -j "$(nproc)"
        ctest --preset "$preset" -j "$(nproc)"
    fi
done

# A short soak of the sanitized game: the bot over every playable mode, restarting and switching
# modes, with the store checked against the levels and kills (tools/soak.sh; its full run is
# 1,000 levels): 150 levels, each mode restarted at least once; it starts no run after two
# minutes, so it ends within about two and a half.
for preset in "${presets[@]}"; do
    if [ "$preset" = sanitize ]; then
        echo "== short soak (sanitize)"
        tools/soak.sh 150 ./build/sanitize/ragdoll 20 120
    fi
done
