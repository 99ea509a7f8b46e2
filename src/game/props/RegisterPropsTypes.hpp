#pragma once

namespace game {

// Registers the prop components (explosive charges, breakables, screens, force zones, the stone
// thrower, the interactive props, balls, task triggers) so content can name them.
void RegisterPropsTypes();

} // namespace game
