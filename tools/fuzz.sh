#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, ASan and UBSan) and runs every fuzz target for a
# bounded time, one after the other, starting from its seeds in tests/fuzz/corpus/<name>.
#
#   tools/fuzz.sh [SECONDS] [NAME...]     SECONDS per target (default 20); NAMEs: level, template,
#                                         scene, animation, audio, mode_config, remote_config, ads,
#                                         input, store (default all)
#
# What a run finds stays in build/fuzz/corpus/<name> (kept between runs); a crash is written to
# build/fuzz/crashes/<name>-* and makes the script fail. Replay one with
#   build/fuzz/fuzz/fuzz_<name> build/fuzz/crashes/<name>-crash-...
# Each line of the summary gives the executions, the coverage (libFuzzer's "cov") and the result.
set -uo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-20}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(level template scene animation audio mode_config remote_config ads input store)
fi

if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  RAGDOLL_FUZZ_DEPS=1 tools/install-deps.sh || exit 1
fi
cmake --preset fuzz >/dev/null || exit 1
if ! cmake --build --preset fuzz -j "${FUZZ_BUILD_JOBS:-4}" > build/fuzz-build.log 2>&1; then
  grep -E 'error|FAILED' build/fuzz-build.log | head -30
  echo "fuzz.sh: the fuzz build failed (log: build/fuzz-build.log)"
  exit 1
fi

mkdir -p build/fuzz/crashes build/fuzz/logs
failed=0
for t in "${targets[@]}"; do
  bin=build/fuzz/fuzz/fuzz_$t
  seeds=tests/fuzz/corpus/$t
  work=build/fuzz/corpus/$t
  log=build/fuzz/logs/$t.log
  if [ ! -x "$bin" ] || [ ! -d "$seeds" ]; then
    echo "fuzz.sh: no target or seeds for '$t'"
    failed=1
    continue
  fi
  mkdir -p "$work"
  # New finds go to the work folder; the seeds in the repository are only read.
  ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0 UBSAN_OPTIONS=print_stacktrace=1 \
    "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
    -artifact_prefix="build/fuzz/crashes/$t-" "$work" "$seeds" > "$log" 2>&1
  rc=$?
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*')
  if [ $rc -eq 0 ]; then result=ok; else result="CRASH (see $log)"; failed=1; fi
  printf 'fuzz %-14s %6ss  execs %-10s cov %-6s %s\n' "$t" "$seconds" "${execs:-?}" "${cov:-?}" "$result"
done
exit $failed
