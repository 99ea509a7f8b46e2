/*
 * Turns a frame's UI elements into triangles on the CPU, gathers them into groups of plain shapes
 * or text, and draws the groups with two OpenGL programs from one vertex buffer. A frame runs
 * Clear, then Add or the single shape calls, then UiRenderer::Draw, whose reads of the batch
 * flatten the groups. Batch and renderer have to share one Font: laying out text can bake glyphs
 * into its atlas, so Draw compares atlas versions and uploads the atlas before drawing. Positions
 * are screen pixels with y pointing up, and Init has to succeed before Draw.
 */
#include "frontends/desktop/UiRenderer.hpp"

#include "frontends/desktop/SpriteArt.hpp"
#include "platform/math/Mathf.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Selectable.hpp"
#include "platform/ui/Text.hpp"

#include <algorithm>
#include <cmath>

namespace ragdoll::desktop {

using engine::Color;
using engine::Rect;
using engine::Vec2;

namespace {

// Maps pixels to clip space without flipping y: on an 800 x 600 screen (0, 0) lands at (-1, -1),
// the lower left corner, and (400, 300) at the middle.
const char* kUiVs = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
})";

// The atlas holds coverage.
const char* kUiTextFs = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uAtlas;
out vec4 frag;
void main() { frag = vec4(vColor.rgb, vColor.a * texture(uAtlas, vUv).r); })";

// Shapes: full coverage, as their lookup of the atlas's white block gave.
const char* kUiPlainFs = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
out vec4 frag;
void main() { frag = vColor; })";

Color Darker(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

} // namespace

void UiBatch::Clear() {
    // Only the vertices are emptied; the groups stay in the vector so that their storage serves
    // the next frame.
    for (size_t i = 0; i < used_; ++i) groups_[i].vertices.clear();
    used_ = 0;
    // Has to go with used_: a stale index would let Put append to a group that is no longer part
    // of the frame.
    lastOf_[0] = lastOf_[1] = -1;
    vertices_.clear();
    runs_.clear();
    flat_ = true;
    opaqueCover_ = {};
    texts_.EndFrame();
}

bool UiBatch::CoversOpaquely(const Rect& area) const {
    // A pixel is drawn when its centre is inside: a quarter of a pixel short of an edge still
    // covers the pixels along it, whatever rounding the rectangle's corners went through.
    constexpr float kSlack = 0.25f;
    const Rect& c = opaqueCover_;
    // The size tests reject a cover without extent, which the slack alone could accept for a tiny
    // area.
    return c.width > 0 && c.height > 0 && c.x <= area.x + kSlack && c.y <= area.y + kSlack &&
           c.xMax() >= area.xMax() - kSlack && c.yMax() >= area.yMax() - kSlack;
}

// Finds the bounds of the new triangles, picks a group for them and appends. With shape A, text B
// and then shape C, C joins A's group if it keeps clear of B's bounds, which makes two runs
// instead of three; otherwise it opens a third group and is drawn over B.
void UiBatch::Put(bool textured, const UiVertex* v, size_t count) {
    if (count == 0) return;
    float x0 = v[0].x, y0 = v[0].y, x1 = x0, y1 = y0;
    for (size_t i = 1; i < count; ++i) {
        x0 = std::min(x0, v[i].x), x1 = std::max(x1, v[i].x);
        y0 = std::min(y0, v[i].y), y1 = std::max(y1, v[i].y);
    }
    // The flag is the index: 0 for shapes, 1 for text. If the newest group is of this kind the
    // loop below has nothing to test, so neighbouring groups always differ in kind.
    int into = lastOf_[textured];
    if (into >= 0) {
        // A pixel two triangles both touch lies in both bounds; a pixel's margin to spare.
        for (size_t g = static_cast<size_t>(into) + 1; g < used_; ++g) {
            const Group& o = groups_[g];
            // Bounds ending at x = 100 and bounds starting at 100.5 count as touching; a start at
            // 101.5 does not.
            if (x0 <= o.x1 + 1 && o.x0 <= x1 + 1 && y0 <= o.y1 + 1 && o.y0 <= y1 + 1) {
                into = -1;
                break;
            }
        }
    }
    if (into < 0) {
        if (used_ == groups_.size()) groups_.emplace_back();
        into = static_cast<int>(used_++);
        // Taken after emplace_back, which may move the groups and leave earlier references
        // dangling.
        Group& fresh = groups_[static_cast<size_t>(into)];
        fresh.textured = textured;
        // A reused group still has last frame's bounds, and the min and max below could only widen
        // them.
        fresh.x0 = x0, fresh.y0 = y0, fresh.x1 = x1, fresh.y1 = y1;
        lastOf_[textured] = into;
    }
    Group& g = groups_[static_cast<size_t>(into)];
    g.x0 = std::min(g.x0, x0), g.y0 = std::min(g.y0, y0);
    g.x1 = std::max(g.x1, x1), g.y1 = std::max(g.y1, y1);
    g.vertices.insert(g.vertices.end(), v, v + count);
    flat_ = false;
}

// Joins the groups end to end, one run for each. Groups of 6 shape and 12 text vertices give the
// runs (0, 6) and (6, 12). Put clears flat_, so repeated reads between additions cost nothing.
void UiBatch::Flatten() const {
    if (flat_) return;
    vertices_.clear();
    runs_.clear();
    for (size_t i = 0; i < used_; ++i) {
        const Group& g = groups_[i];
        runs_.push_back({static_cast<uint32_t>(vertices_.size()), static_cast<uint32_t>(g.vertices.size()), g.textured});
        vertices_.insert(vertices_.end(), g.vertices.begin(), g.vertices.end());
    }
    flat_ = true;
}

// The reference is to a member that the next read after an addition rebuilds, so read again after
// adding.
const std::vector<UiVertex>& UiBatch::vertices() const {
    Flatten();
    return vertices_;
}

const std::vector<UiRun>& UiBatch::runs() const {
    Flatten();
    return runs_;
}

void UiBatch::Tri(Vec2 a, Vec2 b, Vec2 c, Color col) {
    // Shapes keep the white block's coordinates: the vertices are what they were when the
    // shapes read the atlas too.
    const Vec2 w = font_.whiteUV();
    const UiVertex v[3] = {{a.x, a.y, w.x, w.y, col.r, col.g, col.b, col.a},
                           {b.x, b.y, w.x, w.y, col.r, col.g, col.b, col.a},
                           {c.x, c.y, w.x, w.y, col.r, col.g, col.b, col.a}};
    Put(false, v, 3);
}

void UiBatch::AddRect(const Rect& r, Color c) {
    if (r.width <= 0 || r.height <= 0 || c.a <= 0) return;
    // Blended at full alpha, its pixels are its colour whatever was under them.
    if (c.a >= 1 && r.width * r.height > opaqueCover_.width * opaqueCover_.height) opaqueCover_ = r;
    // The corners in order around the rectangle from (x, y); both triangles share the diagonal
    // a-d, so no gap opens between them.
    Vec2 a{r.x, r.y}, b{r.xMax(), r.y}, d{r.xMax(), r.yMax()}, e{r.x, r.yMax()};
    Tri(a, b, d, c);
    Tri(a, d, e, c);
}

void UiBatch::AddRoundedRect(const Rect& r, float radius, Color c) {
    // Keeps opposite corners from overlapping: a 100 x 20 rectangle with radius 15 gets radius 10,
    // and its short ends become half circles.
    radius = std::min({radius, r.width * 0.5f, r.height * 0.5f});
    // This path can also update the opaque cover through AddRect. The fan below does not, as its
    // corners leave pixels of the rectangle undrawn.
    if (radius < 1.0f) {
        AddRect(r, c);
        return;
    }
    if (r.width <= 0 || r.height <= 0 || c.a <= 0) return;
    // A fan around the centre through the four quarter circles.
    constexpr int kSteps = 6;
    std::vector<Vec2>& fan = fan_;
    fan.clear();
    fan.push_back(r.Center());
    const Vec2 centres[4] = {{r.xMax() - radius, r.y + radius},
                             {r.xMax() - radius, r.yMax() - radius},
                             {r.x + radius, r.yMax() - radius},
                             {r.x + radius, r.y + radius}};
    for (int q = 0; q < 4; ++q)
        for (int s = 0; s <= kSteps; ++s) {
            // Quarter q starts at -90 + 90q degrees: q = 0 runs from -90 to 0 around the lower
            // right centre. Each quarter gives 7 points, and the straight sides arise where one
            // quarter's last point meets the next one's first.
            float a = (-90.0f + 90.0f * static_cast<float>(q) + 90.0f * static_cast<float>(s) / kSteps) * engine::Mathf::Deg2Rad;
            fan.push_back(centres[q] + Vec2{std::cos(a), std::sin(a)} * radius);
        }
    // Closes the outline; without it the triangle down to the bottom edge would be missing. The 30
    // points make 28 triangles.
    fan.push_back(fan[1]);
    AddFan(fan, c);
}

void UiBatch::AddFan(std::span<const Vec2> fan, Color c) {
    if (c.a <= 0) return;
    // n points make n - 2 triangles; fewer than three draw nothing.
    for (size_t i = 2; i < fan.size(); ++i) Tri(fan[0], fan[i - 1], fan[i], c);
}

const TextLayout& UiBatch::AddText(std::string_view text, const Rect& box, float pixelSize, engine::TextAnchor alignment,
                                   Color c) {
    const TextLayout& layout = texts_.Layout(text, box, pixelSize, alignment);
    // Invisible text still returns its layout, since the caller may need the caret position.
    if (c.a <= 0) return layout;
    quads_.clear();
    for (const GlyphQuad& q : layout.glyphs) {
        // The lower edge y0 takes v1 and the upper edge y1 takes v0, because v in the atlas runs
        // against the screen's y.
        UiVertex a{q.x0, q.y0, q.u0, q.v1, c.r, c.g, c.b, c.a};
        UiVertex b{q.x1, q.y0, q.u1, q.v1, c.r, c.g, c.b, c.a};
        UiVertex d{q.x1, q.y1, q.u1, q.v0, c.r, c.g, c.b, c.a};
        UiVertex e{q.x0, q.y1, q.u0, q.v0, c.r, c.g, c.b, c.a};
        quads_.insert(quads_.end(), {a, b, d, a, d, e});
    }
    // One call for the whole text, so its glyphs stay in one group. An empty text has count 0 and
    // Put returns before it reads the pointer.
    Put(true, quads_.data(), quads_.size());
    return layout;
}

void UiBatch::Add(const std::vector<engine::UiElement>& elements, double time, const engine::Text* focusedText) {
    for (const engine::UiElement& e : elements) AddElement(e, time, focusedText);
}

void UiBatch::AddElement(const engine::UiElement& e, double time, const engine::Text* focusedText) {
    // Canvas units to pixels: the element's size on screen over its own size.
    const float scale = e.localRect.height > 0 ? e.rect.height / e.localRect.height : 1.0f;
    // Each path in this branch returns, so an element with an image never draws its label.
    if (e.image) {
        const engine::Image& img = *e.image;
        if (!img.showsAnything()) return;
        Rect r = img.DrawRect(e.rect);
        // A control is drawn raised on a shadow; pressing sinks it into the shadow.
        const float lift = e.control ? std::max(2.0f, 4.0f * scale) : 0.0f;
        // Sprites are drawn by code as rounded cards; big panels keep modest corners.
        const float radius = img.sprite.empty() ? 0.0f : std::min(std::min(r.width, r.height) * 0.18f, 20.0f * scale);
        // The shadow is added before r moves, so it stays put while the face sinks. At scale 2 the
        // lift is 8 pixels: the shadow lies 8 below, and pressing lowers the face by 6, leaving 2
        // of it showing.
        if (e.control && img.type == engine::ImageType::Simple) {
            AddRoundedRect({r.x, r.y - lift, r.width, r.height}, radius, Darker(e.color, 0.45f) * Color(1, 1, 1, 0.85f));
            if (e.pressed) r.y -= lift * 0.75f;
        }
        if (img.type == engine::ImageType::Filled && img.fillMethod == engine::FillMethod::Radial360) {
            AddFan(img.RadialFan(r), e.color);
            return;
        }
        // A true result means the sprite has been drawn; otherwise the image falls through to a
        // plain card.
        if (img.type == engine::ImageType::Simple && AddSpriteArt(*this, img.sprite, r, e.color)) return;
        Rect filled = img.FilledRect(r);
        if (radius > 0 && img.type == engine::ImageType::Simple) AddRoundedRect(filled, radius, e.color);
        else AddRect(filled, e.color);
        return;
    }
    if (e.label) {
        const engine::Text& t = *e.label;
        // A font size of 0 or less counts as 1. Size 20 at scale 1.5 gives 30 pixels.
        float size = static_cast<float>(std::max(1, t.fontSize)) * scale;
        Rect box = e.rect;
        // A label on a pressed button sinks with it.
        if (e.pressed) box.y -= std::max(2.0f, 4.0f * scale) * 0.75f;
        // Light text gets a soft dark drop shadow: it stays readable on the orange buttons, on
        // pale cards and over the bright sky.
        const float luma = 0.2126f * e.color.r + 0.7152f * e.color.g + 0.0722f * e.color.b;
        // White has luma 1 and gets the shadow; an orange of (1, 0.5, 0) has about 0.57 and does
        // not.
        if (luma > 0.6f && e.color.a > 0) {
            // For 30 pixel text the shadow sits 1.8 down and 0.9 right. It is added first so that
            // the text covers it, and its alpha follows the text's, so both fade together.
            const float drop = std::max(1.0f, size * 0.06f);
            AddText(t.text, {box.x + drop * 0.5f, box.y - drop, box.width, box.height}, size, t.alignment,
                    Color(0.05f, 0.05f, 0.1f, 0.45f * e.color.a));
        }
        // Fetched after the shadow's AddText, which would end the life of an earlier layout and
        // whose caret is offset.
        const TextLayout& layout = AddText(t.text, box, size, t.alignment, e.color);
        // The label is matched by address. The caret shows in the first half of each second: at
        // 7.3 but not at 7.8.
        if (focusedText == &t && std::fmod(time, 1.0) < 0.5) {
            float h = layout.lineHeight * 0.8f;
            AddRect({layout.caret.x + 1, layout.caret.y - h * 0.2f, std::max(1.5f, size * 0.08f), h}, e.color);
        }
    }
}

// The GL context that made the objects has to be current. GL ignores names that are still 0, as
// after a failed Init.
UiRenderer::~UiRenderer() {
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(1, &vbo_);
    glDeleteTextures(1, &atlas_);
}

// Builds both programs before it makes other GL objects, so a failed build leaves their names at
// 0. The font is kept by pointer and must outlive the renderer.
bool UiRenderer::Init(const Font& font, std::string& error) {
    if (!textured_.Build("ui text", kUiVs, kUiTextFs, error) || !plain_.Build("ui", kUiVs, kUiPlainFs, error)) return false;
    texturedScreenLoc_ = textured_.Uniform("uScreen");
    plainScreenLoc_ = plain_.Uniform("uScreen");
    textured_.Use();
    // Sets the program in use, hence the Use before it. Unit 0 is the one Draw binds the atlas to.
    glUniform1i(textured_.Uniform("uAtlas"), 0);

    glGenTextures(1, &atlas_);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    // Atlas rows are packed bytes. The default alignment of 4 would read a 510 wide row as 512
    // bytes and skew the image.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font.atlasWidth(), font.atlasHeight(), 0, GL_RED, GL_UNSIGNED_BYTE,
                 font.atlas().data());
    font_ = &font;
    atlasVersion_ = font.atlasVersion();
    // The default minifying filter expects mipmaps; none are made here, so the texture would be
    // incomplete without this.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    // Each attribute pointer records the buffer bound at its call, so the buffer has to be bound
    // first.
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), nullptr);
    glEnableVertexAttribArray(1);
    // A vertex is 8 floats: position at float 0, atlas coordinates at 2, colour at 4.
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(2 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(4 * sizeof(float)));
    glBindVertexArray(0);
    return true;
}

void UiRenderer::Draw(const UiBatch& batch, int screenWidth, int screenHeight, int fbWidth, int fbHeight) {
    const auto& v = batch.vertices();
    if (v.empty()) return;
    // The viewport is in framebuffer pixels while the shader divides by the screen size, so a 1280
    // x 720 batch fills a 2560 x 1440 framebuffer.
    glViewport(0, 0, fbWidth, fbHeight);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that an opaque target stays opaque: 0.5 over 1 gives 0.5 + 0.5
    // = 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // At least 1, as the shader divides by it.
    const float sw = static_cast<float>(std::max(1, screenWidth)), sh = static_cast<float>(std::max(1, screenHeight));
    plain_.Use();
    glUniform2f(plainScreenLoc_, sw, sh);
    textured_.Use();
    glUniform2f(texturedScreenLoc_, sw, sh);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    if (font_ && font_->atlasVersion() != atlasVersion_) {
        // Text at a size not seen before was baked into the atlas.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Overwrites the texture in place, which relies on the atlas keeping the size it had in
        // Init.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, font_->atlasWidth(), font_->atlasHeight(), GL_RED, GL_UNSIGNED_BYTE,
                        font_->atlas().data());
        atlasVersion_ = font_->atlasVersion();
    }
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(UiVertex)), v.data(), GL_STREAM_DRAW);
    // True because textured_ was the last program put in use above; changing that order would draw
    // the first run with the wrong one.
    bool texturedInUse = true;
    for (const UiRun& run : batch.runs()) {
        if (run.count == 0) continue;
        if (run.textured != texturedInUse) {
            (run.textured ? textured_ : plain_).Use();
            texturedInUse = run.textured;
        }
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(run.first), static_cast<GLsizei>(run.count));
    }
    glBindVertexArray(0);
    // Only blending is switched back. Depth test, culling and scissor stay off, so later 3D
    // drawing has to enable what it needs.
    glDisable(GL_BLEND);
}

} // namespace ragdoll::desktop
