#pragma once
// Stored counters (the level number, kills, unlocked guns) grow by one and stop at the largest
// int rather than wrap: a store edited by hand or a very long life must never turn into a
// negative level number (and signed overflow is undefined behaviour besides). Saturating keeps
// the player where they are; nothing that reads a counter needs more than "very many".

#include <limits>
#include <string>

namespace game {

constexpr int NextCount(int value) { return value < std::numeric_limits<int>::max() ? value + 1 : value; }

// The one-based number shown or sent for a zero-based stored value, for every int.
inline std::string OneBased(int zeroBased) { return std::to_string(static_cast<long long>(zeroBased) + 1); }

} // namespace game
