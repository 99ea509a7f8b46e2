/*
 * Edits a line of text from typed UTF-8 while the field is focused. ProcessTyping applies a batch
 * of typing to a copy, asking Accepts about each character, then commits it through SetText, which
 * refreshes the display and notifies listeners. The UI system holds which field has the focus, and
 * DeactivateInputField keeps that in step with focused_.
 */
#include "platform/ui/InputField.hpp"

#include "platform/core/World.hpp"
#include "platform/ui/UiSystem.hpp"

namespace engine {

namespace {

// Counts the bytes that are not continuation bytes (10xxxxxx), so a two-byte "é" counts once.
size_t Utf8Length(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

void PopUtf8(std::string& s) {
    while (!s.empty()) {
        unsigned char c = static_cast<unsigned char>(s.back());
        s.pop_back();
        if ((c & 0xC0) != 0x80) break; // removed the lead byte of the last character
    }
}

} // namespace

void InputField::Reflect(TypeBuilder<InputField>& t) {
    t.Inherit<Selectable>();
    t.Field("text", &InputField::text);
    t.Field("textComponent", &InputField::textComponent);
    t.Field("placeholder", &InputField::placeholder);
    t.Field("characterLimit", &InputField::characterLimit);
    t.Field("contentType", &InputField::contentType);
    t.Field("onValueChanged", &InputField::onValueChanged);
    t.Field("onEndEdit", &InputField::onEndEdit);
    t.Method("ActivateInputField", &InputField::ActivateInputField);
    t.Method("DeactivateInputField", &InputField::DeactivateInputField);
    t.Method("SetText", &InputField::SetText);
}

void InputField::ActivateInputField() {
    if (!IsInteractable() || focused_) return;
    world().System<UiSystem>().SetFocus(this);
}

void InputField::DeactivateInputField() {
    if (!focused_) return;
    // Cleared before the calls below, so a nested call to this method returns at once and the
    // end-edit callbacks run once per edit.
    focused_ = false;
    if (UiSystem* ui = world().GetSystem<UiSystem>(); ui && ui->focusedInputField() == this) ui->SetFocus(nullptr);
    onEndEdit.Invoke();
    endEdit.Invoke(text);
}

void InputField::OnDisable() {
    Selectable::OnDisable();
    DeactivateInputField();
}

void InputField::SetTextWithoutNotify(const std::string& value) {
    text = value;
    Refresh();
}

void InputField::SetText(const std::string& value) {
    // An equal value returns early, with neither a refresh nor callbacks.
    if (value == text) return;
    SetTextWithoutNotify(value);
    onValueChanged.Invoke();
    valueChanged.Invoke(text);
}

// Judges one character against the text before it. The limit applies to every content type; a
// decimal field can build "-1.5" but drops a second '.' or a later '-'.
bool InputField::Accepts(const std::string& current, const std::string& ch) const {
    if (ch.size() == 1 && static_cast<unsigned char>(ch[0]) < 0x20) return false; // control characters
    if (characterLimit > 0 && Utf8Length(current) >= static_cast<size_t>(characterLimit)) return false;
    if (contentType == ContentType::Standard) return true;
    if (ch.size() != 1) return false;
    const char c = ch[0];
    if (c >= '0' && c <= '9') return true;
    if (c == '-') return current.empty(); // a sign only in front
    if (c == '.' && contentType == ContentType::DecimalNumber) return current.find('.') == std::string::npos;
    return false;
}

void InputField::ProcessTyping(const std::string& typed) {
    if (!focused_ || typed.empty()) return;
    std::string value = text;
    bool endEdit = false;
    for (size_t i = 0; i < typed.size() && !endEdit;) {
        unsigned char lead = static_cast<unsigned char>(typed[i]);
        // The lead byte gives the character's length; a byte that is no valid lead is taken alone,
        // so the loop always advances.
        size_t len = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
        std::string ch = typed.substr(i, len);
        i += len;
        if (ch == "\b") PopUtf8(value);
        else if (ch == "\n" || ch == "\r") endEdit = true;
        else if (Accepts(value, ch)) value += ch;
    }
    // Committed before the edit ends, so the value-changed callbacks run first and the end-edit
    // ones see the new text.
    SetText(value);
    if (endEdit) DeactivateInputField();
}

void InputField::Refresh() {
    if (Text* t = textComponent.get()) t->text = text;
    if (Graphic* p = placeholder.get()) p->SetEnabled(text.empty());
}

} // namespace engine
