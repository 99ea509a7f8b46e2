#pragma once
// Every key the game keeps in the device store, in one place. Nothing else in the game spells a
// key: components read and write through these names (or the helpers that build the keyed
// families below), so the list here is the whole of what a device can hold.
//
// Booleans are stored as 1 and 0.

#include <string>
#include <string_view>

namespace game::keys {

// --- session progress and the player's unlocks -------------------------------------------------
inline constexpr std::string_view LevelNum = "LevelNum";                                   // int, 0: first-pass level index
inline constexpr std::string_view AllLevelCompleted = "AllLevelCompleted";                 // bool: levels now picked at random
inline constexpr std::string_view AfterGameCompleteLevelNum = "AfterGameCompleteLevelNum"; // int, 0
inline constexpr std::string_view Tutorial = "Tutorial";                                   // int, 0: tutorial progress
inline constexpr std::string_view KilledRagdolls = "KilledRagdolls"; // int, 0: ragdolls killed on this install
inline constexpr std::string_view CurrentGun = "CurrentGun";         // int, 0: GunType of the selected gun
inline constexpr std::string_view UnlockedGuns = "UnlockedGuns";     // int, 0: guns beyond the pistol
inline constexpr std::string_view UnclockGunPrefix = "UnclockGun";   // + GunType 1..7: int 0/1
inline constexpr std::string_view SelectedMode = "SelectedMode";     // int: one-based mode card
// A mode card's name is the key of its unlock flag (int 0/1, default 0); the name followed by
// this suffix is its "seen since unlocked" flag (int 0/1, default 1).
inline constexpr std::string_view ModeCheckedSuffix = "C";
inline constexpr std::string_view FirstUse = "FirstUse";                   // presence: hand gesture shown
inline constexpr std::string_view CachedModeConfig = "cached_mode_config"; // string: JSON mode configuration

// --- settings ------------------------------------------------------------------------------------
inline constexpr std::string_view IsSoundOn = "isSoundon";         // int 0/1, 1
inline constexpr std::string_view IsVibrationOn = "isvibrationon"; // int 0/1, 1

// --- ads, rating and services ---------------------------------------------------------------------
inline constexpr std::string_view AdOnWin = "AdOnWin";                             // int, 0: 1 = win-screen ad scheme
inline constexpr std::string_view RateUsShown = "RateUsShown";                     // bool: first rate-us prompt shown
inline constexpr std::string_view FiveStarRated = "FiveStarRated";                 // bool: never prompt again
inline constexpr std::string_view RemoveAds = "RemoveAds";                         // bool: ads off (rewarded excepted)
inline constexpr std::string_view StartShowAppOpen = "StartShowAppOpen";           // int, 0: an interstitial was shown
inline constexpr std::string_view FirebaseNotifications = "FirebaseNotifications"; // int, 0
// The remote configuration keeps each of its values under the value's own name
// ("HideAllAds" ... "AdTimer"); the names are the AD_Placeholders list.

// "UnclockGun3" and so on.
inline std::string UnclockGun(int gun) { return std::string(UnclockGunPrefix) + std::to_string(gun); }
// A mode card's unlock flag and its checked flag.
inline std::string ModeUnlocked(std::string_view modeName) { return std::string(modeName); }
inline std::string ModeChecked(std::string_view modeName) { return std::string(modeName) + std::string(ModeCheckedSuffix); }

} // namespace game::keys
