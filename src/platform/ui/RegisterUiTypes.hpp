#pragma once

namespace engine {

// Registers the UI component types (Canvas, RectTransform, Image, Text, Button, Toggle,
// InputField) so content can create them by name.
void RegisterUiTypes();

} // namespace engine
