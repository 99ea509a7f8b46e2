#pragma once
// Touches and the primary pointer of a world, latched once a frame.
//
// Front ends, scripts, tests and the bot report pointer events (any thread); OnInput applies
// everything that arrived since the last frame, in order, so a down and an up in the same frame
// give both "pressed this frame" and "released this frame". Game code reads the latched state
// from its frame updates:
//
//   auto& input = world().System<InputSystem>();
//   if (input.GetMouseButtonUp(0)) Fire(input.mousePosition());
//
// The primary pointer (mouse button 0) is the finger that went down while no other finger was
// down, until it lifts. Positions are screen pixels with the origin at the bottom left.

#include "platform/core/WorldSystem.hpp"
#include "platform/input/InputScript.hpp"
#include "platform/input/Touch.hpp"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

class World;

struct InputSettings {
    int screenWidth = 540; // the portrait reference screen
    int screenHeight = 960;
};

class InputSystem final : public WorldSystem {
public:
    explicit InputSystem(World& world, InputSettings settings = {});

    // --- feeding (thread-safe; takes effect at the next frame's input) ------------------------
    void Post(const PointerEvent& event);
    void Press(float x, float y, int fingerId = 0);
    void Move(float x, float y, int fingerId = 0);
    void Release(float x, float y, int fingerId = 0);
    void Release(int fingerId = 0); // where the finger last was
    void Cancel(int fingerId = 0);  // the system took the touch away (focus lost, call)
    void CancelAll();
    // Typed text in UTF-8 and keys, for the focused text input.
    void PostText(const std::string& utf8);
    void PostKey(Key key);

    // Plays a script: each event is applied in the first frame whose real time has reached it.
    void SetScript(InputScript script);
    bool scriptFinished() const { return scriptNext_ >= script_.events.size(); }

    // Screen size in pixels, set by the front end.
    void SetScreenSize(int width, int height);
    int screenWidth() const { return screenWidth_.load(); }
    int screenHeight() const { return screenHeight_.load(); }
    // A mouse hovering over the window (desktop); touch screens have no hover.
    void SetMousePresent(bool present) { mousePresent_ = present; }
    bool mousePresent() const { return mousePresent_.load(); }

    // --- this frame ---------------------------------------------------------------------------
    int touchCount() const { return static_cast<int>(touches_.size()); }
    // Touches in the order their fingers went down; ended ones stay for the frame they ended.
    const Touch& GetTouch(int index) const;
    const std::vector<Touch>& touches() const { return touches_; }
    const Touch* FindTouch(int fingerId) const;

    // Button 0 is the primary pointer; other buttons are never down.
    bool GetMouseButtonDown(int button) const { return button == 0 && pressedThisFrame_; }
    bool GetMouseButton(int button) const { return button == 0 && primaryFinger_ >= 0; }
    bool GetMouseButtonUp(int button) const { return button == 0 && releasedThisFrame_; }
    // The primary pointer's position; it stays where the pointer last was.
    Vec2 mousePosition() const { return mousePosition_; }
    // The pointer is on the screen: held, pressed or released this frame, or a hovering mouse.
    bool pointerPresent() const;
    // The finger of the primary pointer while it is held or was pressed or released this frame;
    // -1 otherwise (a hovering mouse has no finger).
    int primaryFingerId() const { return primaryFinger_ >= 0 || releasedThisFrame_ ? lastPrimaryFinger_ : -1; }

    // Characters typed this frame ('\b' for a backspace, '\n' for return), as UTF-8.
    const std::string& inputString() const { return inputString_; }
    bool GetKeyDown(Key key) const;

    // The events applied this frame, in order (the UI replays them for presses and clicks).
    const std::vector<PointerEvent>& frameEvents() const { return frameEvents_; }

    void OnInput() override;

private:
    void Apply(const PointerEvent& e);
    Touch* Active(int fingerId);

    World& world_;
    std::atomic<int> screenWidth_;
    std::atomic<int> screenHeight_;
    std::atomic<bool> mousePresent_{false};

    std::mutex mutex_; // guards the pending queues
    std::vector<PointerEvent> pendingPointer_;
    std::vector<PointerEvent> applying_; // the frame's share of pendingPointer_, being applied
    std::string pendingText_;
    std::vector<Key> pendingKeys_;

    InputScript script_;
    size_t scriptNext_ = 0;

    std::vector<Touch> touches_;
    std::vector<PointerEvent> frameEvents_;
    int primaryFinger_ = -1;
    int lastPrimaryFinger_ = -1; // stays after the lift, for the frame of the release
    bool pressedThisFrame_ = false;
    bool releasedThisFrame_ = false;
    Vec2 mousePosition_;
    std::string inputString_;
    std::vector<Key> keysDown_;
};

} // namespace engine
