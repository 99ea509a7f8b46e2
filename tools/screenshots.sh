#!/usr/bin/env bash
# Takes the README's screenshots with the game itself, in a window on a virtual X server:
# the start-up splash, then (on the gameplay scene started directly, so that the scripted
# touches' times do not depend on the splash) the mode screen of a first start, a level, the kick,
# the punch, the machine gun, the web, the whip, the knife and the shuriken each just before and
# just after its hit, the electric gun and the flame thrower, the gun store and a steel plate
# dented by cannon balls, and the characters up close.
# Usage: tools/screenshots.sh [build dir, default build/dev] [WxH, default 540x960]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/dev}
size=${2:-540x960}
game="$build/ragdoll"
out=docs/screenshots
scripts=tools/screenshots
[ -x "$game" ] || { echo "no $game: build first (cmake --preset dev && cmake --build --preset dev)" >&2; exit 2; }
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (tools/install-deps.sh installs it)" >&2; exit 2; }
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

shoot() { # name seconds [args...]
  local name=$1 seconds=$2
  shift 2
  xvfb-run -a -s "-screen 0 ${size}x24" "$game" --window-size "$size" --seconds "$seconds" --data-dir "$tmp/$name" \
    --screenshot "$out/$name.png" "$@" >/dev/null 2>&1
  echo "$out/$name.png"
}

shoot splash 0.5
shoot mode-screen 1.5 --scene Gameplay
shoot level 2.0 --scene Gameplay --pref LevelNum=3 --input "$scripts/close-modes.json"
# Each attack before its hit (the level, aimed at) and after it.
shoot kick-before 1.9 --scene Gameplay --input "$scripts/kick.json"
shoot kick 2.6 --scene Gameplay --input "$scripts/kick.json"
shoot web-before 1.9 --scene Gameplay --pref FirstUse=1 --pref "Web Shooter=1" --pref "Web ShooterC=1" --pref SelectedMode=2 \
  --input "$scripts/web.json"
shoot whip-before 1.9 --scene Gameplay --pref FirstUse=1 --pref Hunter=1 --pref HunterC=1 --pref SelectedMode=8 --input "$scripts/web.json"
shoot gun-before 1.85 --scene Gameplay --pref FirstUse=1 --pref GunsMode=1 --pref GunsModeC=1 --pref SelectedMode=1 --pref UnclockGun2=1 \
  --pref UnlockedGuns=1 --pref CurrentGun=2 --input "$scripts/gun.json"
shoot punch-before 1.9 --scene Gameplay --pref FirstUse=1 --pref PunchMode=1 --pref PunchModeC=1 --pref SelectedMode=3 \
  --input "$scripts/punch.json"
shoot punch 2.33 --scene Gameplay --pref FirstUse=1 --pref PunchMode=1 --pref PunchModeC=1 --pref SelectedMode=3 \
  --input "$scripts/punch.json"
shoot web 3.1 --scene Gameplay --pref FirstUse=1 --pref "Web Shooter=1" --pref "Web ShooterC=1" --pref SelectedMode=2 \
  --input "$scripts/web.json"
shoot whip 3.1 --scene Gameplay --pref FirstUse=1 --pref Hunter=1 --pref HunterC=1 --pref SelectedMode=8 --input "$scripts/web.json"
shoot knife-before 1.9 --scene Gameplay --pref FirstUse=1 --pref Knife=1 --pref KnifeC=1 --pref SelectedMode=9 --input "$scripts/throw.json"
shoot shuriken-before 1.9 --scene Gameplay --pref FirstUse=1 --pref Shuriken=1 --pref ShurikenC=1 --pref SelectedMode=10 \
  --input "$scripts/throw.json"
shoot knife 2.02 --scene Gameplay --pref FirstUse=1 --pref Knife=1 --pref KnifeC=1 --pref SelectedMode=9 --input "$scripts/throw.json"
shoot shuriken 2.03 --scene Gameplay --pref FirstUse=1 --pref Shuriken=1 --pref ShurikenC=1 --pref SelectedMode=10 \
  --input "$scripts/throw.json"
shoot gun 3.0 --scene Gameplay --pref FirstUse=1 --pref GunsMode=1 --pref GunsModeC=1 --pref SelectedMode=1 --pref UnclockGun2=1 \
  --pref UnlockedGuns=1 --pref CurrentGun=2 --input "$scripts/gun.json"
shoot electric 2.9 --scene Gameplay --pref FirstUse=1 --pref "Electric Gun=1" --pref "Electric GunC=1" --pref SelectedMode=6 \
  --input "$scripts/electric.json"
shoot flame 2.6 --scene Gameplay --pref FirstUse=1 --pref "Flame Thrower=1" --pref "Flame ThrowerC=1" --pref SelectedMode=7 \
  --input "$scripts/flame.json"
shoot store 2.2 --scene Gameplay --pref LevelNum=4 --pref SelectedMode=1 --pref FirstUse=1 --pref GunsModeC=1 --pref Tutorial=6 \
  --pref UnclockGun1=1 --pref UnclockGun2=1 --pref UnlockedGuns=2 --input "$scripts/store.json"
shoot dent 1.6 --scene DentRange
# The characters: standing, waving, dancing, one going limp and one thrown, then both down.
shoot characters-fall 0.6 --scene Characters
shoot characters 2.5 --scene Characters
# Level 19's barrel a moment after a kick set it off, both ragdolls in its blast.
shoot barrel 3.05 --scene Gameplay --pref LevelNum=18 --pref UnclockGun1=1 --pref UnclockGun2=1 --pref UnclockGun3=1 \
  --pref UnclockGun4=1 --pref UnlockedGuns=4 --input "$scripts/barrel.json"
# The ads: a level with the mediation banner, and the periodic interstitial 3 s into the level.
ads=(--pref AdOnWin=0 --pref AdStartsFromLevel=0 --pref AdTimer=3 --remote-config "$scripts/ads-remote-config.json"
  --ads "$scripts/ads.json" --input "$scripts/close-modes-late.json")
shoot banner 3.0 "${ads[@]}"
shoot interstitial 7.0 "${ads[@]}"
