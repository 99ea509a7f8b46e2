#pragma once
// The UI of a world: lays the canvases out, finds what lies under the pointer, and turns
// presses and releases into clicks. It runs in the input phase right after the input system,
// before any frame update, so click callbacks and IsPointerOverUI() see this frame's pointer.
//
// Draw order: canvases by sortingOrder (then creation order), inside a canvas parents before
// children and later siblings on top. The pointer hits the topmost raycast target; the control
// above that graphic (its own object or a parent) gets the press. A release over the control
// that was pressed is a click; a press that lands on UI still reaches the game's input.

#include "platform/core/Object.hpp"
#include "platform/core/WorldSystem.hpp"
#include "platform/math/Rect.hpp"
#include "platform/math/Vec.hpp"
#include "platform/ui/FingerMap.hpp"
#include "platform/ui/UiElement.hpp"
#include "platform/ui/UiRegistry.hpp"

#include <unordered_set>
#include <vector>

namespace engine {

class World;
class Canvas;
class Graphic;
class InputField;
class InputSystem;
class Selectable;
class RectTransform;
class Transform;

class UiSystem final : public WorldSystem {
public:
    explicit UiSystem(World& world);

    void OnInput() override;

    // The primary pointer belongs to the UI, for the game's "ignore touches on the UI" checks. A
    // touch belongs to the UI for its whole life, press to release, when it went down over a
    // raycast target of an active canvas, and to the world otherwise, wherever it moves and
    // whatever the UI shows or hides meanwhile: a button that hides itself or reloads the scene
    // on its click still owns that release. A hovering mouse is over the UI when it is over a
    // raycast target now.
    bool IsPointerOverUI();
    bool IsPointerOverGameObject() { return IsPointerOverUI(); }
    // The same for one finger on the screen (including the frame it lifts); false when that
    // finger is not.
    bool IsPointerOverUI(int fingerId);

    // Raycast targets under a screen point, topmost first.
    std::vector<Graphic*> RaycastAll(Vec2 screenPoint);
    Graphic* RaycastTopmost(Vec2 screenPoint);

    // Visible graphics (object active, component enabled, canvas enabled, nonzero size) in draw
    // order, laid out for the current screen. The second form fills `out`, reusing its room.
    std::vector<UiElement> CollectVisible();
    void CollectVisible(std::vector<UiElement>& out);

    // Canvases and controls tell the system they exist as they wake and as they are destroyed
    // (the system lists those made before it itself when it is made).
    void Register(Canvas& canvas);
    void Unregister(const Canvas& canvas);
    void Register(Selectable& control);
    void Unregister(const Selectable& control);

    InputField* focusedInputField() const;
    void SetFocus(InputField* field);

private:
    // Lays every canvas out and lists its enabled graphics in draw order. The list and the order
    // of the layout walk are kept while no object tree changes shape
    // (GameObject::HierarchyChangeCount) and no canvas changes its sorting; the layout itself
    // runs on every call, so rectangles follow their fields and transforms at once.
    const std::vector<Graphic*>& DrawList();
    bool TreeChanged() const;
    void Rebuild();
    void Walk(Transform& t, int parentNode);
    void Relayout();
    Selectable* HandlerAt(const std::vector<Graphic*>& list, Vec2 p) const;
    void WarnNoRect(const Graphic& g);
    // A raycast target whose laid-out rectangle holds p (one without a rectangle is warned about).
    bool TakesHitAt(Graphic& g, Vec2 p);

    // One object of the layout walk: its rectangle (null when it has none: its children lay out
    // in an empty rectangle) and the node of its parent (-1: the layer's own rectangle).
    struct LayoutNode {
        RectTransform* rect;
        int parent;
    };
    // A canvas that draws as its own layer, with its walk's nodes [firstNode, endNode).
    struct Layer {
        Canvas* canvas;
        RectTransform* rect;
        bool root;
        size_t firstNode, endNode;
    };
    struct CanvasSorting {
        Canvas* canvas;
        int sortingOrder;
        bool overrideSorting;
    };

    World& world_;
    InputSystem& input_;
    UiRegistry<Canvas> allCanvases_;
    UiRegistry<Selectable> allControls_; // text inputs among them
    std::vector<std::pair<const Graphic*, const Selectable*>> tints_; // which control tints which graphic
    uint64_t builtAt_ = 0;
    bool built_ = false;
    std::vector<CanvasSorting> canvases_; // every active canvas as the list was built
    std::vector<Layer> layers_;
    std::vector<LayoutNode> nodes_;
    std::vector<Rect> rects_; // per node, this layout's
    std::vector<Graphic*> drawList_;
    std::vector<InputField*> inputFields_; // every active one
    FingerMap<Ref<Selectable>> pressed_; // by finger
    FingerMap<bool> downOnUi_;           // by finger on the screen: went down over UI
    std::vector<Ref<Selectable>> looks_;               // controls whose look flags are set
    Ref<InputField> focused_;
    std::unordered_set<int64_t> warned_;
};

} // namespace engine
