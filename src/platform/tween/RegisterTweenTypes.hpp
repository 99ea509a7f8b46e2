#pragma once

namespace engine {

// Registers the tween component types (TweenAnimation) so content can create them by name.
void RegisterTweenTypes();

} // namespace engine
