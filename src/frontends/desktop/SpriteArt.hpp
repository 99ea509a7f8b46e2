#pragma once
// The game's pictures, drawn by code as flat vector shapes: the guns of the store and of the
// new-gun popup (PumpGun, MachineGun, Akm, Bazooka, Pistol) and the mode cards' icons (ModeKick,
// ModePunch, ModeGuns, ModeWeb, ModeCannon, ModeElectric, ModeFlame, ModeWhip, ModeKnife,
// ModeShuriken). Each is fitted into the image's rectangle, keeping its proportions.

#include "platform/math/Color.hpp"
#include "platform/math/Rect.hpp"

#include <string_view>

namespace ragdoll::desktop {

class UiBatch;

// True when `sprite` is one of ours: it was added to `batch` inside `rect`, its colours times
// `tint` (the image's colour; a dimmed card dims its picture). Gun pictures sit on a light
// rounded card of the image's colour; icons are drawn on their own.
bool AddSpriteArt(UiBatch& batch, std::string_view sprite, const engine::Rect& rect, engine::Color tint);
bool IsKnownSprite(std::string_view sprite);

} // namespace ragdoll::desktop
