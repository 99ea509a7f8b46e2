#pragma once
// Values the whole game shares: the active game mode and the gun kinds. The numbers are part of
// the stored progress ("CurrentGun") and of the mode cards, so they never change.

#include "platform/core/FieldCodec.hpp"

#include <string_view>
#include <utility>

namespace game {

// Every attack controller acts only in its own mode.
enum class GameMode { Guns = 1, Kicking = 2, Webing = 3, Hunter = 4, Knife = 5, shuriken = 6, others = 7 };

// 0 to 4 are the regular arsenal (the pistol always available); 5 to 7 the special-gun modes.
enum class GunType { Pistol = 0, Pump = 1, MachineGun = 2, AKm = 3, Bazooka = 4, Cannon = 5, Electric = 6, Fire = 7 };

inline constexpr int kRegularGunCount = 5;
inline constexpr int kGunTypeCount = 8;

} // namespace game

template <>
struct engine::EnumNames<game::GameMode> {
    static constexpr std::pair<game::GameMode, std::string_view> values[] = {
        {game::GameMode::Guns, "Guns"},     {game::GameMode::Kicking, "Kicking"}, {game::GameMode::Webing, "Webing"},
        {game::GameMode::Hunter, "Hunter"}, {game::GameMode::Knife, "Knife"},     {game::GameMode::shuriken, "shuriken"},
        {game::GameMode::others, "others"},
    };
};

template <>
struct engine::EnumNames<game::GunType> {
    static constexpr std::pair<game::GunType, std::string_view> values[] = {
        {game::GunType::Pistol, "Pistol"},     {game::GunType::Pump, "Pump"},       {game::GunType::MachineGun, "MachineGun"},
        {game::GunType::AKm, "AKm"},           {game::GunType::Bazooka, "Bazooka"}, {game::GunType::Cannon, "Cannon"},
        {game::GunType::Electric, "Electric"}, {game::GunType::Fire, "Fire"},
    };
};
