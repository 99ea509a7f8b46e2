#pragma once
// Draws the UI model's visible elements over the 3D view, in their order: images as coloured
// rectangles (rounded when they name a sprite, since sprites are drawn by code), fills
// (horizontal, vertical, radial), texts through the font atlas, buttons raised with a shadow and
// sunk into it while pressed, and the caret of the focused text input.
//
// UiBatch turns the elements into triangles on the CPU; UiRenderer sends them to OpenGL, the
// whole batch in one buffer.

#include "frontends/desktop/Font.hpp"
#include "frontends/desktop/GlProgram.hpp"
#include "frontends/desktop/TextLayoutCache.hpp"
#include "platform/math/Color.hpp"
#include "platform/math/Rect.hpp"
#include "platform/ui/UiElement.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace ragdoll::desktop {

struct UiVertex {
    float x, y, u, v;
    float r, g, b, a;
};

// A stretch of the batch, in draw order, that is all text (read from the font's atlas) or all
// plain shapes. Shapes are drawn without the atlas lookup, which is most of what a UI pixel
// costs the software renderer, and the mode screen's panels and cards cover the screen twice.
struct UiRun {
    uint32_t first = 0, count = 0; // vertices
    bool textured = false;
};

class UiBatch {
public:
    explicit UiBatch(const Font& font) : font_(font), texts_(font) {}

    // Starts the next frame's batch (text layouts not used in the last one are forgotten).
    void Clear();
    // The triangles in the order they are drawn, and the runs they are drawn in.
    const std::vector<UiVertex>& vertices() const;
    const std::vector<UiRun>& runs() const;
    const TextLayoutCache& textLayouts() const { return texts_; }
    // True when one opaque rectangle of the batch holds every pixel of `area`: nothing drawn
    // there before the UI (the 3D view) can show.
    bool CoversOpaquely(const engine::Rect& area) const;

    // `time` drives the caret's blink; `focusedText` is the label of the focused text input.
    void Add(const std::vector<engine::UiElement>& elements, double time, const engine::Text* focusedText);
    void AddElement(const engine::UiElement& e, double time, const engine::Text* focusedText);

    void AddRect(const engine::Rect& r, engine::Color c);
    void AddRoundedRect(const engine::Rect& r, float radius, engine::Color c);
    // A convex polygon as a fan around its first point.
    void AddFan(std::span<const engine::Vec2> fan, engine::Color c);
    // Returns the layout, for the caret; it holds until the next AddText.
    const TextLayout& AddText(std::string_view text, const engine::Rect& box, float pixelSize,
                              engine::TextAnchor alignment, engine::Color c);

private:
    // Triangles of one kind, what they cover, in the order added to it.
    struct Group {
        bool textured = false;
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0; // bounds of the vertices
        std::vector<UiVertex> vertices;
    };
    void Tri(engine::Vec2 a, engine::Vec2 b, engine::Vec2 c, engine::Color col);
    // Adds triangles of one kind. They join the last group of their kind when nothing added
    // since then (all of the other kind) covers any pixel they cover: drawn earlier, they change
    // no pixel, and the batch needs fewer switches between the two programs.
    void Put(bool textured, const UiVertex* v, size_t count);
    void Flatten() const;

    const Font& font_;
    TextLayoutCache texts_;
    std::vector<Group> groups_; // the first used_ are this frame's; the rest keep their room
    size_t used_ = 0;
    int lastOf_[2] = {-1, -1}; // the last group of shapes, of text
    mutable std::vector<UiVertex> vertices_;
    mutable std::vector<UiRun> runs_;
    mutable bool flat_ = true;
    // The largest opaque rectangle added: a full-screen panel. Only the largest is kept, so a
    // bigger one elsewhere can hide one that covers the screen; that costs a frame its 3D view
    // drawn for nothing, never a wrong pixel.
    engine::Rect opaqueCover_;
    std::vector<engine::Vec2> fan_; // a rounded rectangle's outline, reused
    std::vector<UiVertex> quads_;   // a text's glyphs, reused
};

class UiRenderer {
public:
    UiRenderer() = default;
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    // Takes the font's atlas to the GPU.
    bool Init(const Font& font, std::string& error);
    // Draws the batch over the whole framebuffer; the batch is in screen pixels of a screen of
    // screenWidth x screenHeight.
    void Draw(const UiBatch& batch, int screenWidth, int screenHeight, int framebufferWidth, int framebufferHeight);

private:
    GlProgram textured_, plain_;
    const Font* font_ = nullptr;
    uint64_t atlasVersion_ = 0; // of the atlas on the GPU
    GLint texturedScreenLoc_ = -1, plainScreenLoc_ = -1;
    GLuint vao_ = 0, vbo_ = 0, atlas_ = 0;
};

} // namespace ragdoll::desktop
