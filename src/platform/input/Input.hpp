#pragma once
// Static shorthand for game code: the input of the world that is running (World::Current()).
//   if (Input::GetMouseButtonDown(0)) ...
// Code that has a world at hand can use world.System<InputSystem>() directly.

#include "platform/input/InputSystem.hpp"

namespace engine {

class Input {
public:
    static InputSystem& Current(); // asserts that a world exists

    static int touchCount() { return Current().touchCount(); }
    static const Touch& GetTouch(int index) { return Current().GetTouch(index); }
    static bool GetMouseButtonDown(int button) { return Current().GetMouseButtonDown(button); }
    static bool GetMouseButton(int button) { return Current().GetMouseButton(button); }
    static bool GetMouseButtonUp(int button) { return Current().GetMouseButtonUp(button); }
    static Vec2 mousePosition() { return Current().mousePosition(); }
    static bool GetKeyDown(Key key) { return Current().GetKeyDown(key); }
    static int screenWidth() { return Current().screenWidth(); }
    static int screenHeight() { return Current().screenHeight(); }
};

} // namespace engine
