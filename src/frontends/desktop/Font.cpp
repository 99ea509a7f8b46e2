#include "frontends/desktop/Font.hpp"

#include <stb_truetype.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>

namespace ragdoll::desktop {

namespace {

// Glyphs are rasterised at the size they are shown, on first use: to the pixel up to 32 px, to
// 2 px up to 64, to 4 px beyond (a pulsing label then bakes a few sizes, not one a frame). Sizes
// the atlas has no room for left take the nearest baked one, scaled.
constexpr float kMinBake = 6, kMaxBake = 96; // larger text is scaled up from 96 px
constexpr int kAtlasSize = 2048;
constexpr int kWhiteRows = 4;
// Printable ASCII and Latin-1.
constexpr std::array<std::pair<int, int>, 2> kRanges = {{{32, 95}, {160, 96}}};

bool IsSpace(char32_t c) { return c == U' ' || c == U'\t'; }

} // namespace

std::vector<char32_t> DecodeUtf8(std::string_view s) {
    std::vector<char32_t> out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + static_cast<size_t>(len) > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            auto c = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((c >> 6) != 0x2) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(len);
    }
    return out;
}

struct Font::Baked {
    float size = 0;
    std::array<std::vector<stbtt_packedchar>, kRanges.size()> chars;
};

static float BakeSize(float pixelSize) {
    float s = std::clamp(pixelSize, kMinBake, kMaxBake);
    const float step = s <= 32 ? 1.0f : s <= 64 ? 2.0f : 4.0f;
    return std::round(s / step) * step;
}

struct Font::Impl {
    std::vector<unsigned char> ttf;
    int offset = 0;
    stbtt_fontinfo info{};
    int ascent = 0, descent = 0, lineGap = 0; // font units
    std::vector<Baked> baked;                 // by size
    stbtt_pack_context pack{};
    bool packing = false;
    bool full = false;

    ~Impl() {
        if (packing) stbtt_PackEnd(&pack);
    }

    // Packs the glyphs at `size` into `atlas`; false when they do not fit.
    bool Bake(float size) {
        if (!packing || full) return false;
        Baked b;
        b.size = size;
        std::array<stbtt_pack_range, kRanges.size()> ranges{};
        for (size_t r = 0; r < kRanges.size(); ++r) {
            b.chars[r].resize(static_cast<size_t>(kRanges[r].second));
            ranges[r].font_size = STBTT_POINT_SIZE(size);
            ranges[r].first_unicode_codepoint_in_range = kRanges[r].first;
            ranges[r].num_chars = kRanges[r].second;
            ranges[r].chardata_for_range = b.chars[r].data();
        }
        unsigned int over = size <= 28 ? 2 : 1; // finer sub-pixel placement where glyphs are small
        stbtt_PackSetOversampling(&pack, over, over);
        if (!stbtt_PackFontRanges(&pack, ttf.data(), offset, ranges.data(), static_cast<int>(ranges.size()))) {
            full = true; // what did fit of this size is never used
            return false;
        }
        auto at = std::lower_bound(baked.begin(), baked.end(), size, [](const Baked& x, float v) { return x.size < v; });
        baked.insert(at, std::move(b));
        return true;
    }

    // The glyphs for text shown at `pixelSize`: baked at that size now if need be.
    const Baked& For(float pixelSize, bool& baked_now) {
        const float want = BakeSize(pixelSize);
        baked_now = false;
        for (const Baked& b : baked)
            if (b.size == want) return b;
        if (Bake(want)) {
            baked_now = true;
            for (const Baked& b : baked)
                if (b.size == want) return b;
        }
        // No room: the smallest larger size, else the largest.
        for (const Baked& b : baked)
            if (b.size >= want) return b;
        return baked.back();
    }

    const stbtt_packedchar* Find(const Baked& b, char32_t cp) const {
        for (size_t r = 0; r < kRanges.size(); ++r) {
            int first = kRanges[r].first, count = kRanges[r].second;
            int i = static_cast<int>(cp) - first;
            if (i >= 0 && i < count) return &b.chars[r][static_cast<size_t>(i)];
        }
        return nullptr;
    }
};

Font::~Font() = default;

std::unique_ptr<Font> Font::Load(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot open font " + file.string() + " (install fonts-dejavu-core)";
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->ttf.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    int offset = stbtt_GetFontOffsetForIndex(impl->ttf.data(), 0);
    if (impl->ttf.empty() || offset < 0 || !stbtt_InitFont(&impl->info, impl->ttf.data(), offset)) {
        error = "font " + file.string() + " is not a TrueType font";
        return nullptr;
    }
    stbtt_GetFontVMetrics(&impl->info, &impl->ascent, &impl->descent, &impl->lineGap);

    std::unique_ptr<Font> font(new Font());
    font->width_ = kAtlasSize;
    font->height_ = kAtlasSize + kWhiteRows;
    font->atlas_.assign(static_cast<size_t>(font->width_) * static_cast<size_t>(font->height_), 0);
    impl->offset = offset;
    // The atlas's storage never moves: the packer writes into it for as long as the font lives.
    if (!stbtt_PackBegin(&impl->pack, font->atlas_.data(), kAtlasSize, kAtlasSize, kAtlasSize, 1, nullptr)) {
        error = "font atlas could not be set up";
        return nullptr;
    }
    impl->packing = true;
    // The usual UI sizes at the default window size, so the first frames bake little.
    for (float size : {14.0f, 16.0f, 20.0f, 24.0f, 32.0f})
        if (!impl->Bake(size)) {
            error = "font " + file.string() + ": glyphs do not fit the atlas";
            return nullptr;
        }
    std::fill(font->atlas_.begin() + static_cast<std::ptrdiff_t>(kAtlasSize) * kAtlasSize, font->atlas_.end(), 255);
    font->impl_ = std::move(impl);
    return font;
}

std::vector<float> Font::bakedSizes() const {
    std::vector<float> out;
    for (const Baked& b : impl_->baked) out.push_back(b.size);
    return out;
}

engine::Vec2 Font::whiteUV() const {
    return {0.5f, (static_cast<float>(kAtlasSize) + kWhiteRows * 0.5f) / static_cast<float>(height_)};
}

TextLayout Font::Layout(std::string_view utf8, const engine::Rect& box, float pixelSize, engine::TextAnchor alignment,
                        bool wrap) const {
    TextLayout out;
    if (pixelSize <= 0) return out;
    Impl& f = *impl_;
    bool bakedNow = false;
    const Baked* bake = &f.For(pixelSize, bakedNow);
    if (bakedNow) ++atlasVersion_;
    const float scale = pixelSize / bake->size;                           // baked pixels to screen pixels
    const float em = stbtt_ScaleForMappingEmToPixels(&f.info, pixelSize); // font units to screen pixels
    const float ascent = static_cast<float>(f.ascent) * em;
    const float lineHeight = static_cast<float>(f.ascent - f.descent + f.lineGap) * em;
    out.lineHeight = lineHeight;

    std::vector<char32_t> text = DecodeUtf8(utf8);
    for (char32_t& c : text)
        if (c != U'\n' && c != U'\r' && !f.Find(*bake, c)) c = U'?';

    auto advance = [&](char32_t c, char32_t next) {
        const stbtt_packedchar* pc = f.Find(*bake, c);
        float a = pc ? pc->xadvance * scale : 0;
        if (next && next != U'\n')
            a += static_cast<float>(stbtt_GetCodepointKernAdvance(&f.info, static_cast<int>(c), static_cast<int>(next))) * em;
        return a;
    };

    // Break into lines: hard breaks at '\n', soft breaks at spaces when a word would overflow.
    struct Line {
        size_t begin, end; // [begin, end) in text
        float width;
    };
    std::vector<Line> lines;
    size_t lineStart = 0;
    float lineWidth = 0;
    size_t i = 0;
    while (i <= text.size()) {
        if (i == text.size() || text[i] == U'\n') {
            lines.push_back({lineStart, i, lineWidth});
            lineStart = i + 1;
            lineWidth = 0;
            ++i;
            continue;
        }
        if (text[i] == U'\r') {
            ++i;
            continue;
        }
        // The next word and the spaces before it.
        size_t wordEnd = i;
        float wordWidth = 0;
        while (wordEnd < text.size() && IsSpace(text[wordEnd])) {
            wordWidth += advance(text[wordEnd], wordEnd + 1 < text.size() ? text[wordEnd + 1] : 0);
            ++wordEnd;
        }
        while (wordEnd < text.size() && !IsSpace(text[wordEnd]) && text[wordEnd] != U'\n' && text[wordEnd] != U'\r') {
            wordWidth += advance(text[wordEnd], wordEnd + 1 < text.size() ? text[wordEnd + 1] : 0);
            ++wordEnd;
        }
        if (wrap && lineWidth > 0 && lineWidth + wordWidth > box.width + 0.5f) {
            lines.push_back({lineStart, i, lineWidth});
            while (i < text.size() && IsSpace(text[i])) ++i; // the break eats the spaces
            lineStart = i;
            lineWidth = 0;
            continue;
        }
        lineWidth += wordWidth;
        i = wordEnd;
    }

    out.lineCount = static_cast<int>(lines.size());
    out.height = lineHeight * static_cast<float>(lines.size());
    int row = static_cast<int>(alignment) / 3, col = static_cast<int>(alignment) % 3; // upper/middle/lower, left/centre/right
    float top = row == 0 ? box.yMax() : row == 1 ? box.y + box.height * 0.5f + out.height * 0.5f : box.y + out.height;

    out.glyphs.reserve(text.size());
    for (size_t l = 0; l < lines.size(); ++l) {
        // Trailing spaces do not count for alignment.
        float w = lines[l].width;
        for (size_t k = lines[l].end; k > lines[l].begin && IsSpace(text[k - 1]); --k)
            w -= advance(text[k - 1], k < text.size() ? text[k] : 0);
        out.width = std::max(out.width, w);
        float x = col == 0 ? box.x : col == 1 ? box.x + (box.width - w) * 0.5f : box.xMax() - w;
        float baseline = top - ascent - lineHeight * static_cast<float>(l);
        for (size_t k = lines[l].begin; k < lines[l].end; ++k) {
            char32_t c = text[k];
            if (c == U'\r') continue;
            const stbtt_packedchar* pc = f.Find(*bake, c);
            if (pc && !IsSpace(c)) {
                GlyphQuad q;
                q.x0 = x + pc->xoff * scale;
                q.x1 = x + pc->xoff2 * scale;
                q.y1 = baseline - pc->yoff * scale; // stb's y runs down
                q.y0 = baseline - pc->yoff2 * scale;
                q.u0 = pc->x0 / static_cast<float>(width_);
                q.v0 = pc->y0 / static_cast<float>(height_);
                q.u1 = pc->x1 / static_cast<float>(width_);
                q.v1 = pc->y1 / static_cast<float>(height_);
                out.glyphs.push_back(q);
            }
            x += advance(c, k + 1 < lines[l].end ? text[k + 1] : 0);
        }
        out.caret = {x, baseline};
    }
    if (lines.empty()) out.caret = {box.x, top - ascent};
    return out;
}

} // namespace ragdoll::desktop
