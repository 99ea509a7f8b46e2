#include "platform/input/InputSystem.hpp"

#include "platform/core/World.hpp"

#include <algorithm>
#include <cassert>

namespace engine {

InputSystem::InputSystem(World& world, InputSettings settings)
    : world_(world), screenWidth_(settings.screenWidth), screenHeight_(settings.screenHeight) {}

void InputSystem::Post(const PointerEvent& event) {
    std::lock_guard lock(mutex_);
    pendingPointer_.push_back(event);
}

void InputSystem::Press(float x, float y, int fingerId) { Post({PointerEvent::Type::Down, fingerId, {x, y}}); }
void InputSystem::Move(float x, float y, int fingerId) { Post({PointerEvent::Type::Move, fingerId, {x, y}}); }
void InputSystem::Release(float x, float y, int fingerId) { Post({PointerEvent::Type::Up, fingerId, {x, y}}); }
void InputSystem::Release(int fingerId) { Post({PointerEvent::Type::Up, fingerId, {}, false}); }
void InputSystem::Cancel(int fingerId) { Post({PointerEvent::Type::Cancel, fingerId, {}, false}); }

void InputSystem::CancelAll() {
    // Resolved at the frame: whichever fingers are down then.
    Post({PointerEvent::Type::Cancel, -1, {}, false});
}

void InputSystem::PostText(const std::string& utf8) {
    std::lock_guard lock(mutex_);
    pendingText_ += utf8;
}

void InputSystem::PostKey(Key key) {
    std::lock_guard lock(mutex_);
    pendingKeys_.push_back(key);
    if (key == Key::Backspace) pendingText_ += '\b';
    if (key == Key::Return) pendingText_ += '\n';
}

void InputSystem::SetScript(InputScript script) {
    script_ = std::move(script);
    scriptNext_ = 0;
}

void InputSystem::SetScreenSize(int width, int height) {
    screenWidth_ = std::max(1, width);
    screenHeight_ = std::max(1, height);
}

const Touch& InputSystem::GetTouch(int index) const {
    assert(index >= 0 && index < touchCount() && "touch index out of range");
    return touches_[static_cast<size_t>(index)];
}

const Touch* InputSystem::FindTouch(int fingerId) const {
    for (const Touch& t : touches_)
        if (t.fingerId == fingerId) return &t;
    return nullptr;
}

bool InputSystem::pointerPresent() const {
    return primaryFinger_ >= 0 || pressedThisFrame_ || releasedThisFrame_ || mousePresent();
}

bool InputSystem::GetKeyDown(Key key) const { return std::find(keysDown_.begin(), keysDown_.end(), key) != keysDown_.end(); }

Touch* InputSystem::Active(int fingerId) {
    for (Touch& t : touches_)
        if (t.fingerId == fingerId && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) return &t;
    return nullptr;
}

void InputSystem::Apply(const PointerEvent& e) {
    if (e.type == PointerEvent::Type::Cancel && e.fingerId < 0) {
        std::vector<int> down;
        for (const Touch& t : touches_)
            if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) down.push_back(t.fingerId);
        for (int id : down) Apply({PointerEvent::Type::Cancel, id, {}, false});
        return;
    }

    Touch* t = Active(e.fingerId);
    switch (e.type) {
    case PointerEvent::Type::Down: {
        if (t) { // a second down without an up: the finger just moved there
            Apply({PointerEvent::Type::Move, e.fingerId, e.position});
            return;
        }
        // A finger that lifted earlier this frame and comes down again starts a new touch.
        std::erase_if(touches_, [&](const Touch& o) { return o.fingerId == e.fingerId; });
        Touch n;
        n.fingerId = e.fingerId;
        n.position = n.rawPosition = e.position;
        n.phase = TouchPhase::Began;
        touches_.push_back(n);
        if (primaryFinger_ < 0) {
            primaryFinger_ = lastPrimaryFinger_ = e.fingerId;
            pressedThisFrame_ = true;
            mousePosition_ = e.position;
        }
        break;
    }
    case PointerEvent::Type::Move:
        if (!t) {
            // Hover of a mouse (finger 0) with no button down.
            if (e.fingerId == 0 && primaryFinger_ < 0) mousePosition_ = e.position;
            break;
        }
        t->deltaPosition += e.position - t->position;
        t->position = e.position;
        if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
        if (primaryFinger_ == e.fingerId) mousePosition_ = e.position;
        break;
    case PointerEvent::Type::Up:
    case PointerEvent::Type::Cancel: {
        if (!t) return; // nothing is down: a stray up (the mouse let go outside the window)
        Vec2 p = e.hasPosition ? e.position : t->position;
        t->deltaPosition += p - t->position;
        t->position = p;
        t->phase = e.type == PointerEvent::Type::Up ? TouchPhase::Ended : TouchPhase::Canceled;
        if (primaryFinger_ == e.fingerId) {
            // A cancelled pointer is released too, so nothing the game holds stays stuck down.
            primaryFinger_ = -1;
            releasedThisFrame_ = true;
            mousePosition_ = p;
        }
        PointerEvent applied = e;
        applied.position = p;
        applied.hasPosition = true;
        frameEvents_.push_back(applied);
        return;
    }
    }
    frameEvents_.push_back(e);
}

void InputSystem::OnInput() {
    // Touches that ended last frame are gone; the rest start the frame at rest.
    std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
    for (Touch& t : touches_) {
        t.deltaPosition = {};
        t.phase = TouchPhase::Stationary;
    }
    pressedThisFrame_ = releasedThisFrame_ = false;
    frameEvents_.clear();
    inputString_.clear();
    keysDown_.clear();

    // Script events come first: they are due by the clock, posted events arrived before now.
    const double now = world_.time().unscaledTime + 1e-6;
    while (scriptNext_ < script_.events.size() && script_.events[scriptNext_].time <= now)
        Apply(script_.events[scriptNext_++].event);

    // The lists trade places with the pending ones (emptied above), so each keeps its room and
    // posting allocates nothing in steady play.
    applying_.clear();
    {
        std::lock_guard lock(mutex_);
        applying_.swap(pendingPointer_);
        inputString_.swap(pendingText_);
        keysDown_.swap(pendingKeys_);
    }
    for (const PointerEvent& e : applying_) Apply(e);
}

} // namespace engine
