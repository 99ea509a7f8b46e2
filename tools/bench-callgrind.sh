#!/usr/bin/env bash
# Counts, without timing noise, what one physics step costs each side of the ragdoll benchmark:
#   tools/bench-callgrind.sh RAGDOLL_BENCH [RAGDOLLS] [LL_BYTES]
# e.g. tools/bench-callgrind.sh build/ci/bench/ragdoll/ragdoll_bench 50
# Runs BM_RagdollEngineFrame/N and BM_RagdollBareBullet/N under callgrind with its cache model
# (32 KiB level 1, LL_BYTES last level, default 1 MiB: less than the Bullet step's own data, as
# a core's share of a busy machine is), counting only inside World::Step and the bare scene's
# step. Prints, per physics step, the instructions and the level-1 and last-level misses of each
# side, then the engine side's functions with the most last-level misses. The model has no
# hardware prefetch, so it ranks where the memory traffic is; a change still needs timing
# (tools/bench-ab.sh) before it counts as faster. Takes about two minutes at 50 ragdolls.
set -euo pipefail

if [ $# -lt 1 ]; then
  sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
bin=$1 n=${2:-50} ll=${3:-1048576}
[ -x "$bin" ] || { echo "bench-callgrind: '$bin' is not an executable" >&2; exit 2; }
case "$n$ll" in *[!0-9]*) echo "bench-callgrind: RAGDOLLS and LL_BYTES are whole numbers" >&2; exit 2 ;; esac
command -v valgrind > /dev/null || { echo "bench-callgrind: valgrind is not installed (apt-get install valgrind)" >&2; exit 2; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

run() { # side filter function
  valgrind --tool=callgrind --cache-sim=yes --D1=32768,8,64 --I1=32768,8,64 --LL="$ll,16,64" \
    --compress-strings=no --toggle-collect="$3" --callgrind-out-file="$out/$1.cg" \
    "$bin" --benchmark_filter="$2" --benchmark_min_time=8 > "$out/$1.log" 2>&1 ||
    { echo "bench-callgrind: the $1 run failed:" >&2; tail -5 "$out/$1.log" >&2; exit 1; }
  local steps
  steps=$( (grep -A1 '^cfn=.*stepSimulation' "$out/$1.cg" | grep -o 'calls=[0-9]*' | cut -d= -f2 || true) | awk '{s += $1} END {print s + 0}')
  [ "$steps" -gt 0 ] || { echo "bench-callgrind: no physics step was counted in the $1 run" >&2; exit 1; }
  # Totals: Ir Dr Dw I1mr D1mr D1mw ILmr DLmr DLmw
  callgrind_annotate "$out/$1.cg" 2> /dev/null | grep 'PROGRAM TOTALS' | sed 's/([^)]*%)//g' | tr -d , |
    awk -v side="$1" -v s="$steps" '{ printf "%-7s %4d steps   per step: %9.0f instructions  %7.0f L1 misses  %6.0f last-level misses\n",
                                      side, s, $1 / s, ($5 + $6) / s, ($8 + $9) / s }'
  echo "$steps" > "$out/$1.steps"
}

run engine "EngineFrame/$n\$" 'engine::World::Step*'
run bare "BareBullet/$n\$" '*BareScene::Step*'

echo
echo "engine side, last-level misses per step by function:"
steps=$(cat "$out/engine.steps")
callgrind_annotate --auto=no --show=DLmr,DLmw --sort=DLmr "$out/engine.cg" 2> /dev/null | sed -n '/file:function/,$p' | tail -n +3 |
  sed 's/([^)]*%)//g' | tr -d , |
  awk -v s="$steps" '$1 ~ /^[0-9.]+$/ { r = $1 == "." ? 0 : $1; w = $2 == "." ? 0 : $2; $1 = ""; $2 = "";
                                         sub(/ \[.*/, ""); printf "%8.0f %s\n", (r + w) / s, $0 }' |
  sort -rn | head -n 25
