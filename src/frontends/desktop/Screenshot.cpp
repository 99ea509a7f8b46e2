/*
 * Copies the back buffer into memory, turns its rows upside down and encodes them as an RGB PNG,
 * reporting a missing size or a failed write through `error`.
 */
#include "frontends/desktop/Screenshot.hpp"

#include <epoxy/gl.h>
#include <stb_image_write.h>

#include <algorithm>
#include <vector>

namespace ragdoll::desktop {

bool WriteScreenshot(const std::filesystem::path& file, int width, int height, std::string& error) {
    if (width <= 0 || height <= 0) {
        error = "--screenshot " + file.string() + ": the window has no size";
        return false;
    }
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    // Rows are packed without padding. The default alignment of 4 would round a 5-pixel row from
    // 15 bytes up to 16, and the read would run past a buffer sized at width * height * 3.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    // OpenGL's rows run bottom to top; PNG's top to bottom.
    const size_t row = static_cast<size_t>(width) * 3;
    std::vector<unsigned char> flipped(pixels.size());
    // With height 3, output rows 0, 1, 2 take source rows 2, 1, 0.
    for (int y = 0; y < height; ++y)
        std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(height - 1 - y) * row), row,
                    flipped.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y) * row));
    if (!stbi_write_png(file.string().c_str(), width, height, 3, flipped.data(), static_cast<int>(row))) {
        error = "--screenshot " + file.string() + ": the PNG could not be written";
        return false;
    }
    return true;
}

} // namespace ragdoll::desktop
