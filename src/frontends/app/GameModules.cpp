/*
 * Collects game modules in the order they are added, with at most one bot kept apart; calls can be
 * chained.
 */
#include "frontends/app/GameModules.hpp"

#include <cassert>

namespace ragdoll {

ModuleList& ModuleList::Add(GameModule module) {
    assert(!module.name.empty());
    modules_.push_back(std::move(module));
    return *this;
}

ModuleList& ModuleList::SetAutoplay(GameModule bot) {
    assert(!autoplay_ && "only one autoplay bot");
    autoplay_ = std::move(bot);
    return *this;
}

} // namespace ragdoll
