#pragma once
// The default font, loaded once per test suite: loading and rasterising it is the slow part.

#include "frontends/desktop/Font.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

struct SharedFontTest : ::testing::Test {
    static void SetUpTestSuite() {
        std::string error;
        holder() = ragdoll::desktop::Font::Load(ragdoll::desktop::Font::kDefaultPath, error);
        font = holder().get();
        ASSERT_NE(font, nullptr) << error;
    }
    static void TearDownTestSuite() {
        holder().reset();
        font = nullptr;
    }
    static inline ragdoll::desktop::Font* font = nullptr;

private:
    static std::unique_ptr<ragdoll::desktop::Font>& holder() {
        static std::unique_ptr<ragdoll::desktop::Font> f;
        return f;
    }
};
