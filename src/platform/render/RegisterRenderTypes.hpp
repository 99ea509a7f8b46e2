#pragma once
// Makes the render module's component types known by name to content and the registry.

namespace engine {
void RegisterRenderTypes();
}
