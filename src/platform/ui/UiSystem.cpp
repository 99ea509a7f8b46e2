#include "platform/ui/UiSystem.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/World.hpp"
#include "platform/input/InputSystem.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/InputField.hpp"
#include "platform/ui/RectTransform.hpp"
#include "platform/ui/Selectable.hpp"
#include "platform/ui/Text.hpp"

#include <algorithm>
#include <array>

namespace engine {

UiSystem::UiSystem(World& world) : world_(world), input_(world.System<InputSystem>()) {
    // Per-frame lists, sized once for every finger and control a screen has in play.
    looks_.reserve(16);
    // world.System<InputSystem>() above added the input system first if it was missing, so its
    // OnInput latches the frame before this one reads it.

    // What woke before this system existed, inactive objects too (they register again, to no
    // effect, when they wake; listing filters out what is not in play).
    world_.ForEachObjectOfType<Canvas>([&](Canvas* c) { allCanvases_.Add(*c); }, true);
    world_.ForEachObjectOfType<Selectable>([&](Selectable* s) { allControls_.Add(*s); }, true);
}

// A canvas or control that wakes changes what a list built before it would hold, even while the
// object it is on woke earlier in the same activation: the built lists are out of date.
void UiSystem::Register(Canvas& canvas) {
    allCanvases_.Add(canvas);
    GameObject::NoteHierarchyChange();
}
void UiSystem::Unregister(const Canvas& canvas) { allCanvases_.Remove(canvas); }
void UiSystem::Register(Selectable& control) {
    allControls_.Add(control);
    GameObject::NoteHierarchyChange();
}
void UiSystem::Unregister(const Selectable& control) { allControls_.Remove(control); }

// ---------------------------------------------------------------------------------------------
// Layout and draw order

namespace {

bool CanvasChainEnabled(const Canvas& c) {
    for (const Transform* t = &c.transform(); t; t = t->parent())
        if (const Canvas* above = t->gameObject().GetComponent<Canvas>(); above && !above->enabled()) return false;
    return true;
}

} // namespace

void UiSystem::WarnNoRect(const Graphic& g) {
    if (warned_.insert(g.GetInstanceID()).second)
        Log::Warning("UI graphic '", g.name(), "' has no RectTransform; it is not drawn or hit");
}

bool UiSystem::TreeChanged() const {
    if (!built_ || builtAt_ != GameObject::HierarchyChangeCount()) return true;
    for (const CanvasSorting& c : canvases_)
        if (c.canvas->sortingOrder != c.sortingOrder || c.canvas->overrideSorting != c.overrideSorting) return true;
    return false;
}

void UiSystem::Walk(Transform& t, int parentNode) {
    for (Transform* child : t.children()) {
        GameObject& go = child->gameObject();
        if (!go.activeInHierarchy()) continue;
        if (Canvas* c = go.GetComponent<Canvas>(); c && (!c->enabled() || c->overrideSorting))
            continue; // hidden, or its own layer
        const int node = static_cast<int>(nodes_.size());
        nodes_.push_back({go.GetComponent<RectTransform>(), parentNode});
        go.ForEachComponent<Graphic>([&](Graphic* g) {
            if (g->enabled()) drawList_.push_back(g);
        });
        Walk(*child, node);
    }
}

void UiSystem::Rebuild() {
    canvases_.clear();
    layers_.clear();
    nodes_.clear();
    drawList_.clear();
    inputFields_.clear();
    allCanvases_.ForEach([&](Canvas* c) {
        canvases_.push_back({c, c->sortingOrder, c->overrideSorting});
        if (c->sortsOnItsOwn() && CanvasChainEnabled(*c)) layers_.push_back({c, nullptr, false, 0, 0});
    });
    // By sorting order, ties in creation order: an insertion sort, stable and without the
    // buffer std::stable_sort takes, over the few canvases there are.
    for (size_t i = 1; i < layers_.size(); ++i)
        for (size_t j = i; j > 0 && layers_[j].canvas->sortingOrder < layers_[j - 1].canvas->sortingOrder; --j)
            std::swap(layers_[j], layers_[j - 1]);
    for (Layer& layer : layers_) {
        Canvas& c = *layer.canvas;
        layer.rect = c.GetComponent<RectTransform>();
        layer.root = c.isRootCanvas();
        layer.firstNode = nodes_.size();
        c.gameObject().ForEachComponent<Graphic>([&](Graphic* g) {
            if (g->enabled()) drawList_.push_back(g);
        });
        Walk(c.transform(), -1);
        layer.endNode = nodes_.size();
    }
    allControls_.ForEach([&](Selectable* s) {
        if (auto* f = dynamic_cast<InputField*>(s)) inputFields_.push_back(f);
    });
    rects_.resize(nodes_.size());
    // Building ran GetComponent and friends only, which change no tree.
    builtAt_ = GameObject::HierarchyChangeCount();
    built_ = true;
}

void UiSystem::Relayout() {
    for (const Layer& layer : layers_) {
        Rect r;
        if (layer.root) {
            r = layer.canvas->ApplyScreen(); // drives its RectTransform too
        } else if (layer.rect) {
            layer.rect->RefreshChain();
            r = layer.rect->rect();
        }
        for (size_t i = layer.firstNode; i < layer.endNode; ++i) {
            const LayoutNode& n = nodes_[i];
            const Rect& parentRect = n.parent < 0 ? r : rects_[static_cast<size_t>(n.parent)];
            if (n.rect) {
                n.rect->ApplyLayout(parentRect);
                rects_[i] = n.rect->rect();
            } else {
                rects_[i] = Rect{};
            }
        }
    }
}

const std::vector<Graphic*>& UiSystem::DrawList() {
    if (TreeChanged()) Rebuild();
    Relayout();
    return drawList_;
}

// ---------------------------------------------------------------------------------------------
// Hits

bool UiSystem::TakesHitAt(Graphic& g, Vec2 p) {
    if (!g.raycastTarget) return false;
    RectTransform* rt = g.rectTransform();
    if (!rt) {
        WarnNoRect(g);
        return false;
    }
    return rt->ContainsLaidOut(p);
}

std::vector<Graphic*> UiSystem::RaycastAll(Vec2 p) {
    const std::vector<Graphic*>& list = DrawList();
    std::vector<Graphic*> hits;
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (TakesHitAt(**it, p)) hits.push_back(*it);
    return hits;
}

Graphic* UiSystem::RaycastTopmost(Vec2 p) {
    const std::vector<Graphic*>& list = DrawList();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (TakesHitAt(**it, p)) return *it;
    return nullptr;
}

Selectable* UiSystem::HandlerAt(const std::vector<Graphic*>& list, Vec2 p) const {
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        Graphic* g = *it;
        if (!IsAlive(g) || !g->raycastTarget || !g->isActiveAndEnabled()) continue;
        RectTransform* rt = g->rectTransform();
        if (!rt || !rt->ContainsLaidOut(p)) continue;
        // The topmost graphic decides: the first enabled control at or above it, or none.
        for (Transform* t = &g->transform(); t; t = t->parent()) {
            Selectable* found = nullptr;
            t->gameObject().ForEachComponent<Selectable>([&](Selectable* s) {
                if (!found && s->isActiveAndEnabled()) found = s;
            });
            if (found) return found;
            if (t->gameObject().GetComponent<Canvas>()) break;
        }
        return nullptr;
    }
    return nullptr;
}

bool UiSystem::IsPointerOverUI() {
    if (const int finger = input_.primaryFingerId(); finger >= 0) return IsPointerOverUI(finger);
    if (!input_.pointerPresent()) return false;
    return RaycastTopmost(input_.mousePosition()) != nullptr; // a hovering mouse
}

bool UiSystem::IsPointerOverUI(int fingerId) {
    if (!input_.FindTouch(fingerId)) return false;
    const auto* down = downOnUi_.Find(fingerId);
    return down && down->second;
}

// ---------------------------------------------------------------------------------------------
// Pointer handling

InputField* UiSystem::focusedInputField() const { return focused_.get(); }

void UiSystem::SetFocus(InputField* field) {
    InputField* old = focused_.get();
    if (old == field) return;
    focused_ = field;
    if (old) old->DeactivateInputField(); // ends its edit
    if (field) field->focused_ = true;
}

void UiSystem::OnInput() {
    // The list is this system's own: DrawList() below brings it up to date in place.
    const std::vector<Graphic*>& list = DrawList();
    bool stale = false; // a callback may have changed what is on screen

    // Touches that ended last frame are gone from the input system by now.
    downOnUi_.EraseIf([&](const auto& f) { return !input_.FindTouch(f.first); });

    for (const PointerEvent& e : input_.frameEvents()) {
        if (stale) {
            DrawList();
            stale = false;
        }
        Selectable* under = HandlerAt(list, e.position);
        switch (e.type) {
        case PointerEvent::Type::Down: {
            pressed_[e.fingerId] = under;
            downOnUi_[e.fingerId] = RaycastTopmost(e.position) != nullptr;
            InputField* field = dynamic_cast<InputField*>(under);
            if (focused_ && focused_.get() != field) {
                SetFocus(nullptr);
                stale = true;
            }
            if (under && under->IsInteractable()) {
                under->OnPointerDown();
                stale = true;
            }
            break;
        }
        case PointerEvent::Type::Move: break;
        case PointerEvent::Type::Up:
        case PointerEvent::Type::Cancel: {
            auto* entry = pressed_.Find(e.fingerId);
            if (!entry) break;
            Selectable* was = entry->second.get();
            pressed_.Erase(e.fingerId);
            if (e.type == PointerEvent::Type::Up && was && was == under && was->IsInteractable()) {
                was->OnClick();
                stale = true;
            }
            break;
        }
        }
    }
    if (stale) DrawList();

    // Looks for drawing: pressed while the finger is still over the control, hovered by a mouse.
    for (auto& r : looks_)
        if (Selectable* s = r.get()) s->pressedLook_ = s->hovered_ = false;
    looks_.clear();
    pressed_.EraseIf([&](const auto& entry) {
        const Touch* t = input_.FindTouch(entry.first);
        if (!t) return true; // the finger is gone (its touch ended before this system saw it)
        Selectable* s = entry.second.get();
        if (s && HandlerAt(list, t->position) == s && s->IsInteractable()) {
            s->pressedLook_ = true;
            looks_.push_back(s);
        }
        return false;
    });
    if (input_.mousePresent() && !input_.GetMouseButton(0))
        if (Selectable* s = HandlerAt(list, input_.mousePosition()); s && s->IsInteractable()) {
            s->hovered_ = true;
            looks_.push_back(s);
        }

    // Typing goes to the focused text input; every input shows its text, however it was set.
    if (InputField* f = focused_.get()) {
        if (!f->isActiveAndEnabled()) SetFocus(nullptr);
        else f->ProcessTyping(input_.inputString());
    }
    if (TreeChanged()) Rebuild(); // a field's Refresh below must not meet a deleted field
    for (InputField* f : inputFields_) f->Refresh();
}

// ---------------------------------------------------------------------------------------------
// Drawing

std::vector<UiElement> UiSystem::CollectVisible() {
    std::vector<UiElement> out;
    CollectVisible(out);
    return out;
}

void UiSystem::CollectVisible(std::vector<UiElement>& out) {
    const std::vector<Graphic*>& list = DrawList();

    // Which control tints which graphic: of two on one graphic, the later one.
    tints_.clear();
    allControls_.ForEach([&](Selectable* s) {
        if (!s->enabled()) return;
        Graphic* g = s->TargetGraphic();
        if (!g) return;
        auto it = std::find_if(tints_.begin(), tints_.end(), [&](const auto& t) { return t.first == g; });
        if (it != tints_.end()) it->second = s;
        else tints_.emplace_back(g, s);
    });

    // Each element is written over the one in its place last time, keeping its strings' room.
    size_t n = 0;
    for (Graphic* g : list) {
        RectTransform* rt = g->rectTransform();
        if (!rt) {
            WarnNoRect(*g);
            continue;
        }
        Rect local = rt->rect();
        if (!(local.width > 0 && local.height > 0)) continue;
        const Transform& t = g->transform();
        const std::array<Vec3, 4> corners = {
            t.TransformPoint({local.x, local.y, 0}), t.TransformPoint({local.x, local.y + local.height, 0}),
            t.TransformPoint({local.x + local.width, local.y + local.height, 0}),
            t.TransformPoint({local.x + local.width, local.y, 0})};
        float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
        for (const Vec3& c : corners) {
            x0 = std::min(x0, c.x);
            x1 = std::max(x1, c.x);
            y0 = std::min(y0, c.y);
            y1 = std::max(y1, c.y);
        }
        const Rect bounds{x0, y0, x1 - x0, y1 - y0};
        if (!(bounds.width > 0 && bounds.height > 0)) continue; // scaled to nothing
        if (n == out.size()) out.emplace_back();
        UiElement& e = out[n++];
        e.name = g->gameObject().name;
        e.corners = corners;
        e.rect = bounds;
        e.localRect = local;
        e.image = dynamic_cast<const Image*>(g);
        e.label = dynamic_cast<const Text*>(g);
        if (!e.label) e.text.reset();
        else if (e.text) *e.text = e.label->text;
        else e.text.emplace(e.label->text);
        e.color = g->color;
        e.control = nullptr;
        e.pressed = false;
        if (auto it = std::find_if(tints_.begin(), tints_.end(), [&](const auto& tint) { return tint.first == g; });
            it != tints_.end()) {
            e.control = it->second;
            e.color = e.color * it->second->TintColor();
            e.pressed = it->second->isPressed();
        }
        const Canvas* c = g->canvas();
        e.canvasSortingOrder = c ? c->sortingOrder : 0;
    }
    out.resize(n);
}

nlohmann::json UiElementsToJson(const std::vector<UiElement>& elements) {
    nlohmann::json a = nlohmann::json::array();
    for (const UiElement& e : elements) {
        nlohmann::json j;
        j["name"] = e.name;
        if (e.text) j["text"] = *e.text;
        j["rect"] = {e.rect.x, e.rect.y, e.rect.width, e.rect.height};
        a.push_back(std::move(j));
    }
    return a;
}

} // namespace engine
