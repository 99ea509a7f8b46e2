/*
 * Plays typed text, keys and taps into one input field and checks its text, focus and events.
 * SetUp builds the field with a label and a placeholder and records endEdit and valueChanged in
 * the fixture. Posted input takes effect in the next Frame, and typing goes to the field that has
 * focus, so a test taps or activates it before expecting a change.
 */
#include "UiFixture.hpp"

#include "platform/ui/InputField.hpp"

using namespace engine;

namespace {

struct InputFieldFixture : UiFixture {
    InputField* field = nullptr;
    Text* shown = nullptr;
    Text* hint = nullptr;
    std::vector<std::string> ended;
    int changes = 0;

    void SetUp() override {
        GameObject& canvas = MakeCanvas();
        Image& box = MakeImage("LevelJump", canvas, 0, 0, 200, 50);
        field = &box.gameObject().AddComponent<InputField>();
        shown = &MakeRect("Text", box.gameObject(), 0, 0, 200, 50).gameObject().AddComponent<Text>();
        hint = &MakeRect("Placeholder", box.gameObject(), 0, 0, 200, 50).gameObject().AddComponent<Text>();
        // Both texts cover the box completely; left out of the pointer's search, they let a tap
        // land on the box itself.
        shown->raycastTarget = hint->raycastTarget = false;
        field->textComponent = shown;
        field->placeholder = hint;
        field->contentType = ContentType::IntegerNumber;
        field->endEdit.AddListener([this](const std::string& t) { ended.push_back(t); });
        field->valueChanged.AddListener([this](const std::string&) { ++changes; });
        Frame();
    }
    // The world outlives this fixture's members and ends a focused edit as it goes: the
    // listeners that write into them go first.
    void TearDown() override {
        field->endEdit.RemoveAllListeners();
        field->valueChanged.RemoveAllListeners();
    }
};

} // namespace

TEST_F(InputFieldFixture, TypingEditsTheFocusedField) {
    input.PostText("12");
    Frame();
    EXPECT_EQ(field->text, "") << "not focused yet";

    Tap(50, 25);
    EXPECT_TRUE(field->isFocused());
    EXPECT_EQ(ui.focusedInputField(), field);
    // The letter and the point are dropped, the rest stays in order: -1a2.5 becomes -125.
    input.PostText("-1a2.5");
    Frame();
    EXPECT_EQ(field->text, "-125") << "an integer field keeps digits and a leading sign";
    EXPECT_EQ(shown->text, "-125");
    EXPECT_FALSE(hint->enabled());
    input.PostKey(Key::Backspace);
    input.PostKey(Key::Backspace);
    Frame();
    EXPECT_EQ(field->text, "-1");
    EXPECT_TRUE(ended.empty());

    input.PostKey(Key::Return);
    Frame();
    EXPECT_EQ(ended, (std::vector<std::string>{"-1"}));
    EXPECT_FALSE(field->isFocused());
    // Empty to -125 is one change; the two backspaces share a frame and count as the second.
    EXPECT_EQ(changes, 2); // once per frame that changed the text
}

TEST_F(InputFieldFixture, APressElsewhereEndsTheEdit) {
    Tap(50, 25);
    input.PostText("7");
    Frame();
    Tap(400, 800); // on the game, not on UI
    EXPECT_EQ(ended, (std::vector<std::string>{"7"}));
    EXPECT_FALSE(field->isFocused());

    Tap(50, 25);
    field->gameObject().SetActive(false); // hiding the field ends the edit too
    // No Frame runs after the hiding: endEdit fires during SetActive itself.
    EXPECT_EQ(ended.size(), 2u);
}

TEST_F(InputFieldFixture, CharacterLimitAndPlaceholder) {
    field->contentType = ContentType::Standard;
    field->characterLimit = 3;
    EXPECT_TRUE(hint->enabled());
    field->ActivateInputField();
    input.PostText("héllo");
    Frame();
    // é takes two bytes in UTF-8, so a byte limit would cut the text after two letters.
    EXPECT_EQ(field->text, "hél"); // three characters, not three bytes
    input.PostKey(Key::Backspace);
    Frame();
    EXPECT_EQ(field->text, "hé");
}
