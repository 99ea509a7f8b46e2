// Fuzzes an --input file (a scripted pointer) through InputScript::Parse.

#include "platform/input/InputScript.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    engine::InputScript script;
    std::string error;
    engine::InputScript::Parse(text, "input.json", script, error);
    return 0;
}
