#pragma once
// The tags of body parts and props. The enumerator's name is the tag string that content puts
// on an object, so code compares tags through TagName(Tagtype::head) and never by hand.

#include "platform/core/FieldCodec.hpp"

#include <string_view>
#include <utility>

namespace game {

enum class Tagtype {
    didnotcollide = 0,
    Ragdoll = 1,
    rightforearm = 2,
    head = 3,
    wall = 4,
    righthand = 5,
    toilet = 6,
    leftforearm = 7,
    bricks = 8,
    addforce = 9,
    button = 10,
    stomach = 11,
    lefthand = 12,
    rightknee = 13,
    rightfoot = 14,
    leftknee = 15,
    leftfoot = 16,
    hurdle = 17,
    Hand = 18,
    Explosion = 19,
    sheesha = 20,
    general = 21,
};

// The tag string of a value ("head" for Tagtype::head); empty for a value outside the enum.
std::string_view TagName(Tagtype tag);
// The value whose name is `tag`, exact and case-sensitive; false when no value has that name.
bool TagFromName(std::string_view tag, Tagtype& out);

} // namespace game

template <>
struct engine::EnumNames<game::Tagtype> {
    static constexpr std::pair<game::Tagtype, std::string_view> values[] = {
        {game::Tagtype::didnotcollide, "didnotcollide"},
        {game::Tagtype::Ragdoll, "Ragdoll"},
        {game::Tagtype::rightforearm, "rightforearm"},
        {game::Tagtype::head, "head"},
        {game::Tagtype::wall, "wall"},
        {game::Tagtype::righthand, "righthand"},
        {game::Tagtype::toilet, "toilet"},
        {game::Tagtype::leftforearm, "leftforearm"},
        {game::Tagtype::bricks, "bricks"},
        {game::Tagtype::addforce, "addforce"},
        {game::Tagtype::button, "button"},
        {game::Tagtype::stomach, "stomach"},
        {game::Tagtype::lefthand, "lefthand"},
        {game::Tagtype::rightknee, "rightknee"},
        {game::Tagtype::rightfoot, "rightfoot"},
        {game::Tagtype::leftknee, "leftknee"},
        {game::Tagtype::leftfoot, "leftfoot"},
        {game::Tagtype::hurdle, "hurdle"},
        {game::Tagtype::Hand, "Hand"},
        {game::Tagtype::Explosion, "Explosion"},
        {game::Tagtype::sheesha, "sheesha"},
        {game::Tagtype::general, "general"},
    };
};
