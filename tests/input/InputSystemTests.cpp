/*
 * Drives an InputSystem inside a real World and checks what game code would read in each frame.
 * Press, Move, Release and the other posting calls take effect at the next world step, so each
 * test posts first, then calls Frame, then reads. Button edges, text and key presses last for one
 * frame, while the held state and pointer position carry over. The last test feeds the same system
 * from a parsed InputScript instead of direct calls.
 */
#include "platform/core/World.hpp"
#include "platform/input/InputSystem.hpp"

#include <gtest/gtest.h>

#include <thread>

using namespace engine;

namespace {

constexpr double kFrame = 1.0 / 60.0;

// State of button 0 in one frame. pressed and released are edges seen during the frame, while held
// is the state after its last event, so all combinations tested here can occur.
struct PointerFrame {
    bool pressed, held, released;
};

PointerFrame Read(const InputSystem& in) { return {in.GetMouseButtonDown(0), in.GetMouseButton(0), in.GetMouseButtonUp(0)}; }

struct InputFixture : ::testing::Test {
    World world;
    // Refers to a system owned by the world, so world must be declared first and outlive it.
    InputSystem& input = world.System<InputSystem>();
    void Frame() { world.Step(kFrame); }
};

} // namespace

TEST_F(InputFixture, PressHoldReleaseAcrossFrames) {
    input.Press(100, 200);
    Frame();
    PointerFrame f = Read(input);
    EXPECT_TRUE(f.pressed && f.held && !f.released);
    EXPECT_EQ(input.mousePosition(), Vec2(100, 200));
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);

    Frame();
    f = Read(input);
    EXPECT_TRUE(!f.pressed && f.held && !f.released);
    // With no event posted, a finger that is still down turns from Began to Stationary.
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Stationary);

    input.Move(110, 190);
    Frame();
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Moved);
    // The delta is measured from the previous frame's position: 110 - 100 = 10 and 190 - 200 =
    // -10.
    EXPECT_EQ(input.GetTouch(0).deltaPosition, Vec2(10, -10));
    EXPECT_EQ(input.mousePosition(), Vec2(110, 190));

    input.Release();
    Frame();
    f = Read(input);
    EXPECT_TRUE(!f.pressed && !f.held && f.released);
    ASSERT_EQ(input.touchCount(), 1); // the ended touch is reported for its last frame
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(input.GetTouch(0).position, Vec2(110, 190));

    Frame();
    f = Read(input);
    EXPECT_TRUE(!f.pressed && !f.held && !f.released);
    EXPECT_EQ(input.touchCount(), 0);
    EXPECT_EQ(input.mousePosition(), Vec2(110, 190)); // the pointer stays where it lifted
}

TEST_F(InputFixture, DownAndUpInOneFrameGiveBothEdges) {
    input.Press(10, 20);
    input.Release(30, 40);
    Frame();
    PointerFrame f = Read(input);
    // Both edges survive although the finger is already up when the frame is read, so a quick tap
    // isn't lost.
    EXPECT_TRUE(f.pressed && !f.held && f.released);
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(input.mousePosition(), Vec2(30, 40));
    ASSERT_EQ(input.frameEvents().size(), 2u);
    // The event list keeps the press at its own position, while mousePosition shows only the final
    // one.
    EXPECT_EQ(input.frameEvents()[0].position, Vec2(10, 20));

    // And an up then a new down in one frame: released, pressed again and held.
    input.Press(50, 50);
    Frame();
    input.Release();
    input.Press(60, 60);
    Frame();
    f = Read(input);
    EXPECT_TRUE(f.pressed && f.held && f.released);
    ASSERT_EQ(input.touchCount(), 1);
    // The finger is reused within the frame, so one touch is reported and the new press decides
    // its phase.
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
}

TEST_F(InputFixture, MultiTouchAndPrimaryPointer) {
    input.Press(10, 10, 0);
    input.Press(300, 300, 1);
    Frame();
    ASSERT_EQ(input.touchCount(), 2);
    EXPECT_EQ(input.GetTouch(0).fingerId, 0);
    EXPECT_EQ(input.GetTouch(1).fingerId, 1);
    EXPECT_EQ(input.mousePosition(), Vec2(10, 10)); // the first finger drives the pointer

    input.Move(320, 320, 1);
    input.Release(0);
    Frame();
    EXPECT_TRUE(input.GetMouseButtonUp(0));
    EXPECT_FALSE(input.GetMouseButton(0)); // the second finger does not become the pointer
    // Finger 0 has lifted but still counts for this frame as an ended touch; it is gone after the
    // next step.
    EXPECT_EQ(input.touchCount(), 2);
    Frame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).fingerId, 1);
    EXPECT_EQ(input.GetTouch(0).position, Vec2(320, 320));

    input.CancelAll();
    Frame();
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Canceled);
    Frame();
    EXPECT_EQ(input.touchCount(), 0);
}

// A cancelled press gives the same button-up edge as a lift, so code that waits for the release
// isn't left with a held button.
TEST_F(InputFixture, CancelReleasesThePrimaryPointer) {
    input.Press(5, 5);
    Frame();
    input.Cancel();
    Frame();
    EXPECT_TRUE(input.GetMouseButtonUp(0));
    EXPECT_FALSE(input.GetMouseButton(0));
}

TEST_F(InputFixture, EventsFromAnotherThreadArriveAtTheNextFrame) {
    std::thread os([&] {
        for (int i = 0; i < 100; ++i) input.Move(static_cast<float>(i), 0);
        input.Press(1, 2);
    });
    // Joining before the step ensures all 101 events are posted. They must apply in order: the
    // press at 1, 2 comes after the moves, so its position is the one left.
    os.join();
    Frame();
    EXPECT_TRUE(input.GetMouseButtonDown(0));
    EXPECT_EQ(input.mousePosition(), Vec2(1, 2));
}

TEST_F(InputFixture, TextAndKeysLastOneFrame) {
    input.PostText("12");
    input.PostKey(Key::Backspace);
    Frame();
    // Backspace arrives both as a '\b' after the typed text and as a key press.
    EXPECT_EQ(input.inputString(), "12\b");
    EXPECT_TRUE(input.GetKeyDown(Key::Backspace));
    Frame();
    EXPECT_EQ(input.inputString(), "");
    EXPECT_FALSE(input.GetKeyDown(Key::Backspace));
}

TEST_F(InputFixture, ScreenSizeDefaultsToThePortraitReference) {
    EXPECT_EQ(input.screenWidth(), 540);
    EXPECT_EQ(input.screenHeight(), 960);
    // Unlike posted events, the size is readable at once, with no step in between.
    input.SetScreenSize(1080, 1920);
    EXPECT_EQ(input.screenWidth(), 1080);
}

TEST_F(InputFixture, ScriptEventsApplyAtTheirFrame) {
    InputScript script;
    std::string error;
    ASSERT_TRUE(InputScript::Parse(R"({"events":[
        {"t":0.05,"type":"down","x":100,"y":900},
        {"t":0.1,"type":"move","x":120,"y":880},
        {"t":0.1,"type":"down","x":400,"y":400,"id":1},
        {"t":0.2,"type":"up"},
        {"t":0.2,"type":"up","id":1},
        {"t":0.5,"type":"down","x":1,"y":1},
        {"t":0.5,"type":"up","x":2,"y":2}]})",
                                   "input.json", script, error))
        << error;
    input.SetScript(script);

    // One expected reading, taken just after the given frame. An event at time t lands on frame t
    // * 60: 0.1 s is frame 6, 0.2 s is frame 12 and 0.5 s is frame 30.
    struct Expect {
        int frame; // frames of 1/60 s: frame 3 is at 0.05 s
        PointerFrame pointer;
        int touches;
    };
    // Rows must be in ascending frame order, because the loop only steps forward. At frame 12 both
    // fingers lift and still count as two ended touches; frame 13 has none.
    const Expect table[] = {
        {2, {false, false, false}, 0},  {3, {true, true, false}, 1},   {4, {false, true, false}, 1},
        {6, {false, true, false}, 2},   {12, {false, false, true}, 2}, {13, {false, false, false}, 0},
        {30, {true, false, true}, 1}, // down and up in one frame
        {31, {false, false, false}, 0},
    };
    int frame = 0;
    for (const Expect& e : table) {
        // Steps through the frames between rows too, so edges from skipped frames must have
        // cleared by the next reading.
        while (frame < e.frame) {
            Frame();
            ++frame;
        }
        PointerFrame f = Read(input);
        EXPECT_EQ(f.pressed, e.pointer.pressed) << "frame " << e.frame;
        EXPECT_EQ(f.held, e.pointer.held) << "frame " << e.frame;
        EXPECT_EQ(f.released, e.pointer.released) << "frame " << e.frame;
        EXPECT_EQ(input.touchCount(), e.touches) << "frame " << e.frame;
        if (e.frame == 6 || e.frame == 12) { // the up at 0.2 s has no x/y: it lifts where it was
            EXPECT_EQ(input.mousePosition(), Vec2(120, 880)) << "frame " << e.frame;
        }
    }
    // The last row is frame 31, one past the final events at 0.5 s, so nothing in the script is
    // still waiting.
    EXPECT_TRUE(input.scriptFinished());
}
