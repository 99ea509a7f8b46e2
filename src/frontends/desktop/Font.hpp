#pragma once
// A TrueType font rasterised into one glyph atlas (stb_truetype) at each size text is shown at,
// on first use, so glyphs stay crisp at any window size; and text layout inside a UI rectangle:
// word wrapping, line breaks, the nine alignments. Pure CPU work, so layout can be checked without
// a window.

#include "platform/math/Rect.hpp"
#include "platform/math/Vec.hpp"
#include "platform/ui/Text.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ragdoll::desktop {

// One glyph on the screen: pixels with the origin bottom-left, and where it is in the atlas.
struct GlyphQuad {
    float x0, y0, x1, y1; // bottom-left and top-right corners
    float u0, v0, u1, v1; // atlas coordinates of the top-left and bottom-right texels
};

struct TextLayout {
    std::vector<GlyphQuad> glyphs;
    int lineCount = 0;
    float width = 0;    // of the widest line
    float height = 0;   // of all lines
    engine::Vec2 caret; // where the next character would go (baseline)
    float lineHeight = 0;
};

class Font {
public:
    // The font the desktop uses unless told otherwise (Debian's fonts-dejavu-core).
    static constexpr const char* kDefaultPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

    // nullptr with `error` naming the file and the problem.
    static std::unique_ptr<Font> Load(const std::filesystem::path& file, std::string& error);
    ~Font();

    // Single-channel coverage, atlasWidth() x atlasHeight(), row 0 at v = 0. The last rows hold
    // a white block for untextured quads (see whiteUV()).
    const std::vector<unsigned char>& atlas() const { return atlas_; }
    // Goes up each time Layout bakes a new size into the atlas: the GPU copy is out of date.
    uint64_t atlasVersion() const { return atlasVersion_; }
    // The sizes baked so far, in pixels, smallest first.
    std::vector<float> bakedSizes() const;
    int atlasWidth() const { return width_; }
    int atlasHeight() const { return height_; }
    engine::Vec2 whiteUV() const;

    // Lays `utf8` out in `box` at `pixelSize` (the em size in screen pixels). Lines wrap at
    // spaces to the box width when `wrap` is set; text may spill out of a box too small for it.
    TextLayout Layout(std::string_view utf8, const engine::Rect& box, float pixelSize, engine::TextAnchor alignment,
                      bool wrap = true) const;

private:
    Font() = default;
    struct Baked;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    // Layout bakes into it (a cache: text layout is still a question, not a change).
    mutable std::vector<unsigned char> atlas_;
    mutable uint64_t atlasVersion_ = 0;
    int width_ = 0;
    int height_ = 0;
};

// Code points of a UTF-8 string; malformed bytes become U+FFFD.
std::vector<char32_t> DecodeUtf8(std::string_view s);

} // namespace ragdoll::desktop
