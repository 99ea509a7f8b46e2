#!/usr/bin/env bash
# The bot's soak: headless bot runs over every playable mode, each mode on a data folder of its
# own that every run of it continues (a restart of the game), the modes taken in turn (a switch),
# until the bot has won LEVELS levels in all. After every run it checks that the run ended
# cleanly (exit 0: a sanitizer's report fails the run), that the store's level count moved on by the levels the log
# says were won (every first-pass win logs "Progression complete:"), never went back, and that
# the store's kill count grew by at least one ragdoll per level won.
#
#   tools/soak.sh [LEVELS] [RAGDOLL] [SECONDS_PER_RUN] [TIME_LIMIT]
#
# Defaults: 1000 levels, ./build/ci/ragdoll, 60 s of game time per run, no time limit. With
# TIME_LIMIT (seconds of real time) no run starts once that much time has gone, and the soak ends
# there with the checks of the runs it made: a short soak stays short on a slow machine. CI runs
# one under the sanitizers: tools/soak.sh 150 ./build/sanitize/ragdoll 20 120.
set -euo pipefail
cd "$(dirname "$0")/.."

LEVELS=${1:-1000}
GAME=${2:-./build/ci/ragdoll}
SECONDS_PER_RUN=${3:-60}
TIME_LIMIT=${4:-0}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/ragdoll-soak.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

# Mode name, card position, stored unlock key (empty: unlocked from the start).
MODES=(
  "Kick|0|"
  "Guns|1|GunsMode"
  "Web Shooter|2|Web Shooter"
  "Cannon|5|Cannon"
  "Electric Gun|6|Electric Gun"
  "Flame Thrower|7|Flame Thrower"
  "Hunter|8|Hunter"
  "Knife|9|Knife"
  "Shuriken|10|Shuriken"
)

total=0
run=0
declare -A stored_levels stored_kills
while ((total < LEVELS)); do
  pass_start=$total
  for entry in "${MODES[@]}"; do
    ((total >= LEVELS)) && break
    if ((TIME_LIMIT > 0 && SECONDS >= TIME_LIMIT)); then
      echo "soak: time limit of $TIME_LIMIT s reached: $total levels in $run runs, store and log agree"
      exit 0
    fi
    IFS='|' read -r name card key <<<"$entry"
    data="$WORK/data-$card"
    run=$((run + 1))
    args=(--headless --autoplay --seed "$run" --data-dir "$data" --seconds "$SECONDS_PER_RUN"
          --log "$WORK/run.jsonl" --prefs-out "$WORK/prefs.json" --pref FirstUse=1)
    if [[ -n "$key" ]]; then args+=(--pref "$key=1" --pref "${key}C=1" --pref "SelectedMode=$card"); fi
    if ! "$GAME" "${args[@]}" >"$WORK/run.out" 2>&1; then
      echo "soak: run $run ($name) failed:"; tail -20 "$WORK/run.out"; exit 1
    fi
    read -r levels kills logged < <(python3 - "$WORK/prefs.json" "$WORK/run.jsonl" <<'EOF'
import json, sys
prefs = json.load(open(sys.argv[1]))
levels = prefs.get("AfterGameCompleteLevelNum", 0) if prefs.get("AllLevelCompleted", 0) else prefs.get("LevelNum", 0)
logged = 0
for line in open(sys.argv[2]):
    if json.loads(line).get("text", "").startswith("Progression complete:"): logged += 1
print(levels, prefs.get("KilledRagdolls", 0), logged)
EOF
)
    before=${stored_levels[$card]:-0}
    kills_before=${stored_kills[$card]:-0}
    won=$((levels - before))
    problem=""
    ((won >= 0)) || problem="the stored level count went back from $before to $levels"
    ((won >= logged)) || problem="the log has $logged first-pass wins but the store only $won more levels"
    ((kills - kills_before >= won)) || problem="$won levels won with only $((kills - kills_before)) kills stored"
    if [[ -n "$problem" ]]; then
      echo "soak: run $run ($name): $problem"; exit 1
    fi
    stored_levels[$card]=$levels
    stored_kills[$card]=$kills
    total=$((total + won))
    echo "run $run: $name won $won levels ($((kills - kills_before)) kills), $total of $LEVELS in all"
  done
  # A pass over every mode that wins nothing would loop for ever: the bot is stuck, say so.
  if ((total == pass_start)); then
    echo "soak: a pass over all ${#MODES[@]} modes won no level (run $run)"; exit 1
  fi
done
echo "soak: $total levels in $run runs over ${#MODES[@]} modes, store and log agree"
