/*
 * Puts the UI component types into the global type registry, including Graphic and Selectable, the
 * bases whose reflected fields Text and Toggle inherit in their own Reflect functions.
 */
#include "platform/ui/RegisterUiTypes.hpp"

#include "platform/ui/Button.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/InputField.hpp"
#include "platform/ui/RectTransform.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/Toggle.hpp"

namespace engine {

void RegisterUiTypes() {
    auto& r = TypeRegistry::Global();
    r.Ensure<Canvas>();
    r.Ensure<RectTransform>();
    r.Ensure<Graphic>();
    r.Ensure<Image>();
    r.Ensure<Text>();
    r.Ensure<Selectable>();
    r.Ensure<Button>();
    r.Ensure<Toggle>();
    r.Ensure<InputField>();
}

} // namespace engine
