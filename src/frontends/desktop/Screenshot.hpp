#pragma once
// Writes what the current framebuffer shows to a PNG.

#include <filesystem>
#include <string>

namespace ragdoll::desktop {

// Reads the back buffer (before it is swapped) of the given size; false with `error` naming the
// file when it cannot be written.
bool WriteScreenshot(const std::filesystem::path& file, int width, int height, std::string& error);

} // namespace ragdoll::desktop
