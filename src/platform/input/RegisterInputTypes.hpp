#pragma once

namespace engine {

// The input module has no component types yet; the app calls this with the other modules'.
void RegisterInputTypes();

} // namespace engine
