/*
 * Finds a text layout by a hash of its arguments, calling the font only when the stored arguments
 * differ, and drops at EndFrame whatever the frame did not use.
 */
#include "frontends/desktop/TextLayoutCache.hpp"

#include <bit>
#include <functional>

namespace ragdoll::desktop {

namespace {

uint64_t Mix(uint64_t h, uint64_t v) { return (h ^ v) * 0x100000001b3ull + (h >> 29); }

uint64_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

} // namespace

const TextLayout& TextLayoutCache::Layout(std::string_view text, const engine::Rect& box, float pixelSize,
                                          engine::TextAnchor alignment) {
    uint64_t h = std::hash<std::string_view>{}(text);
    for (float f : {box.x, box.y, box.width, box.height, pixelSize}) h = Mix(h, Bits(f));
    h = Mix(h, static_cast<uint64_t>(alignment));

    Entry& e = entries_[h];
    // Frames count from 1, so 0 marks an entry just created by the lookup. Comparing the arguments
    // themselves keeps two that share a hash from getting each other's layout.
    const bool same = e.usedInFrame != 0 && e.text == text && e.box.x == box.x && e.box.y == box.y &&
                      e.box.width == box.width && e.box.height == box.height && e.pixelSize == pixelSize &&
                      e.alignment == alignment;
    if (!same) {
        e.text.assign(text);
        e.box = box;
        e.pixelSize = pixelSize;
        e.alignment = alignment;
        e.layout = font_.Layout(text, box, pixelSize, alignment);
        ++laidOut_;
    }
    e.usedInFrame = frame_;
    return e.layout;
}

void TextLayoutCache::EndFrame() {
    // Must run before the counter moves on, or the entries just used would be erased too.
    std::erase_if(entries_, [&](const auto& kv) { return kv.second.usedInFrame != frame_; });
    ++frame_;
}

} // namespace ragdoll::desktop
