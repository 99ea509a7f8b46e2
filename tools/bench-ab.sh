#!/usr/bin/env bash
# Compares the engine-over-bare ratio of two builds of ragdoll_bench on a shared machine:
#   tools/bench-ab.sh OLD_BENCH NEW_BENCH [ROUNDS] [RAGDOLLS] [CORE]
# e.g. tools/bench-ab.sh /tmp/ragdoll_bench.before build/dev/bench/ragdoll/ragdoll_bench 12 50
# Runs both once per round, in alternating order (A B, B A, ...), since the later of two runs
# back to back tends to read worse here, pinned to one core. Prints each build's mean ratio and,
# per round, whether B was lower; a difference is worth believing only when B wins (or loses)
# most rounds. COUNTER=ownShare (or bulletRatio) compares that counter instead of the ratio:
# the engine's own work is a tenth of a step, so a change to it shows there ten times clearer.
set -euo pipefail

if [ $# -lt 2 ]; then
  sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
a=$1 b=$2 rounds=${3:-12} n=${4:-50} core=${5:-1} counter=${COUNTER:-ratio}
for bin in "$a" "$b"; do
  [ -x "$bin" ] || { echo "bench-ab: '$bin' is not an executable" >&2; exit 2; }
done
case "$rounds$n$core" in *[!0-9]*) echo "bench-ab: ROUNDS, RAGDOLLS and CORE are whole numbers" >&2; exit 2 ;; esac

ratio() {
  taskset -c "$core" "$1" --benchmark_filter="OverBare/$n\$" --benchmark_min_time=1 2>/dev/null |
    grep -o " $counter=[0-9.]*" | head -n 1 | cut -d= -f2
}

results=()
for ((k = 1; k <= rounds; k++)); do
  if ((k % 2)); then ra=$(ratio "$a"); rb=$(ratio "$b"); else rb=$(ratio "$b"); ra=$(ratio "$a"); fi
  [ -n "$ra" ] && [ -n "$rb" ] || { echo "bench-ab: round $k printed no $counter" >&2; exit 1; }
  results+=("$ra $rb")
  echo "round $k/$rounds: A $ra  B $rb"
done
printf '%s\n' "${results[@]}" | awk '
  { sa += $1; sb += $2; if ($2 < $1) w++; n++ }
  END { printf "A mean %.4f  B mean %.4f  B lower in %d of %d rounds\n", sa / n, sb / n, w, n }'
