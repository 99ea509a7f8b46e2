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
#include "platform/ui/UiElement.hpp"

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {

class World;
class Canvas;
class Graphic;
class InputField;
class InputSystem;
class Selectable;
class Transform;

class UiSystem final : public WorldSystem {
public:
    explicit UiSystem(World& world);

    void OnInput() override;

    // The pointer (held, pressed or released this frame, or a hovering mouse) is over a raycast
    // target of an active canvas. For the game's "ignore touches on the UI" checks.
    bool IsPointerOverUI();
    bool IsPointerOverGameObject() { return IsPointerOverUI(); }
    // The same for one finger on the screen; false when that finger is not.
    bool IsPointerOverUI(int fingerId);

    // Raycast targets under a screen point, topmost first.
    std::vector<Graphic*> RaycastAll(Vec2 screenPoint);
    Graphic* RaycastTopmost(Vec2 screenPoint);

    // Visible graphics (object active, component enabled, canvas enabled, nonzero size) in draw
    // order, laid out for the current screen.
    std::vector<UiElement> CollectVisible();

    InputField* focusedInputField() const;
    void SetFocus(InputField* field);

private:
    // Lays every canvas out and lists its enabled graphics in draw order.
    std::vector<Graphic*> DrawList();
    void Walk(Transform& t, const Rect& parentRect, std::vector<Graphic*>& out);
    Selectable* HandlerAt(const std::vector<Graphic*>& list, Vec2 p) const;
    void WarnNoRect(const Graphic& g);

    World& world_;
    InputSystem& input_;
    std::unordered_map<int, Ref<Selectable>> pressed_; // by finger
    std::vector<Ref<Selectable>> looks_;               // controls whose look flags are set
    Ref<InputField> focused_;
    std::unordered_set<int64_t> warned_;
};

} // namespace engine
