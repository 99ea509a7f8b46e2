/*
 * Gives each test its own world with the UI and input systems running, and builds canvases,
 * rectangles, images and buttons in it. The builders stack: a button is made on an image, an image
 * on a rectangle, and a rectangle under a parent object. They return references to components the
 * world owns, which end when the component is destroyed.
 */
#pragma once
// A world with the UI system and helpers that build canvases and controls.

#include "platform/core/GameObject.hpp"
#include "platform/core/World.hpp"
#include "platform/input/InputSystem.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/RectTransform.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/UiSystem.hpp"

#include <gtest/gtest.h>

struct UiFixture : ::testing::Test {
    engine::World world;
    // Members are initialised in order of declaration, so the world must stay above the two
    // references taken from it.
    engine::UiSystem& ui = world.System<engine::UiSystem>();
    engine::InputSystem& input = world.System<engine::InputSystem>();

    void Frame() { world.Step(1.0 / 60.0); }

    engine::GameObject& MakeCanvas(const char* name = "Canvas", int sortingOrder = 0) {
        engine::GameObject& go = world.CreateObject(name);
        go.AddComponent<engine::Canvas>().sortingOrder = sortingOrder;
        go.AddComponent<engine::RectTransform>();
        return go;
    }

    // A rectangle pinned by its bottom-left corner at `x, y` of the parent's bottom-left.
    engine::RectTransform& MakeRect(const char* name, engine::GameObject& parent, float x, float y, float w, float h) {
        engine::GameObject& go = world.CreateObject(name, &parent.transform());
        auto& rt = go.AddComponent<engine::RectTransform>();
        // With both anchors on one point, sizeDelta is the size itself and anchoredPosition the
        // offset: (10, 10) in a parent at (0, 860) lands at (10, 870).
        rt.anchorMin = rt.anchorMax = rt.pivot = {0, 0};
        rt.sizeDelta = {w, h};
        rt.anchoredPosition = {x, y};
        return rt;
    }

    engine::Image& MakeImage(const char* name, engine::GameObject& parent, float x, float y, float w, float h) {
        return MakeRect(name, parent, x, y, w, h).gameObject().AddComponent<engine::Image>();
    }

    engine::Button& MakeButton(const char* name, engine::GameObject& parent, float x, float y, float w, float h,
                               int* clicks = nullptr) {
        engine::Image& img = MakeImage(name, parent, x, y, w, h);
        auto& b = img.gameObject().AddComponent<engine::Button>();
        // The listener keeps the pointer, so the counter must outlive the button's last click.
        if (clicks) b.onClick.AddListener([clicks] { ++*clicks; });
        return b;
    }

    void Tap(float x, float y) {
        input.Press(x, y);
        // The press gets a frame of its own, so the UI sees it held before the release arrives.
        Frame();
        input.Release(x, y);
        Frame();
    }
};
