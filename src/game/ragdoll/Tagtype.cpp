/*
 * Both conversions rely on the EnumNames<Tagtype> table, so a new tag needs an entry there.
 */
#include "game/ragdoll/Tagtype.hpp"

namespace game {

std::string_view TagName(Tagtype tag) { return engine::EnumName(tag); }

bool TagFromName(std::string_view tag, Tagtype& out) { return engine::EnumFromName(tag, out); }

} // namespace game
