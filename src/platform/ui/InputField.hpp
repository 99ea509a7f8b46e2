#pragma once
// A single-line text input. A press on it focuses it; typed characters and backspaces from the
// front end edit its text while it is focused; return, a press elsewhere or disabling it ends
// the edit. Its text is shown through `textComponent`, and `placeholder` shows while it is empty.

#include "platform/core/Event.hpp"
#include "platform/ui/Selectable.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/UiEvent.hpp"

#include <string>

namespace engine {

enum class ContentType { Standard, IntegerNumber, DecimalNumber };

template <>
struct EnumNames<ContentType> {
    static constexpr std::pair<ContentType, std::string_view> values[] = {{ContentType::Standard, "Standard"},
                                                                          {ContentType::IntegerNumber, "IntegerNumber"},
                                                                          {ContentType::DecimalNumber, "DecimalNumber"}};
};

class InputField final : public Selectable {
public:
    std::string text;
    Ref<Text> textComponent;
    Ref<Graphic> placeholder;
    int characterLimit = 0; // characters; 0 is no limit
    ContentType contentType = ContentType::Standard;
    CallbackList onValueChanged; // designer bindings
    CallbackList onEndEdit;
    UiEvent<const std::string&> valueChanged; // code listeners, with the text
    UiEvent<const std::string&> endEdit;

    static void Reflect(TypeBuilder<InputField>& t);

    bool isFocused() const { return focused_; }
    void ActivateInputField();
    void DeactivateInputField(); // ends the edit when focused
    void SetText(const std::string& value);
    void SetTextWithoutNotify(const std::string& value);

    // Applies this frame's typing: UTF-8 characters, '\b' deletes the last one, '\n' or '\r'
    // ends the edit. Characters the content type does not accept are dropped. The value-changed
    // callbacks run once when the text changed.
    void ProcessTyping(const std::string& typed);
    // Shows the text and the placeholder.
    void Refresh();

    void OnPointerDown() override { ActivateInputField(); }
    void Start() override { Refresh(); }
    void OnDisable() override;

private:
    friend class UiSystem;
    bool Accepts(const std::string& current, const std::string& ch) const;
    bool focused_ = false;
};

} // namespace engine
