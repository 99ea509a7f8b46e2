#pragma once
// Text layouts kept from frame to frame: a label that shows the same text in the same box at the
// same size and alignment is laid out once, not on every frame it is drawn (the layout's glyph
// and kerning lookups were most of the UI's time on the main thread). Colour is no part of a
// layout. A layout not asked for during a frame is forgotten when the frame ends, so changing
// texts (a counter, a timer) keep only their current layout.

#include "frontends/desktop/Font.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace ragdoll::desktop {

class TextLayoutCache {
public:
    explicit TextLayoutCache(const Font& font) : font_(font) {}

    // The layout Font::Layout gives for these arguments (wrapping at the box width). The
    // reference holds until the next call.
    const TextLayout& Layout(std::string_view text, const engine::Rect& box, float pixelSize,
                             engine::TextAnchor alignment);
    // Ends a frame: forgets the layouts not asked for since the last call.
    void EndFrame();

    size_t size() const { return entries_.size(); }
    // Layouts computed rather than found, since the cache was made.
    uint64_t laidOut() const { return laidOut_; }

private:
    struct Entry {
        std::string text;
        engine::Rect box;
        float pixelSize = 0;
        engine::TextAnchor alignment{};
        uint64_t usedInFrame = 0;
        TextLayout layout;
    };

    const Font& font_;
    // By a hash of the arguments; an entry whose arguments differ is laid out again in place.
    std::unordered_map<uint64_t, Entry> entries_;
    uint64_t frame_ = 1;
    uint64_t laidOut_ = 0;
};

} // namespace ragdoll::desktop
