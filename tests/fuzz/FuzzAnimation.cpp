// Fuzzes an animation set file the way the game reads one: the text through the JSON reader,
// then the animation library's reader, with the game's own sets in reach for "include". No
// exception may leave the reader: a field of the wrong type is a message.

#include "platform/animation/AnimationLibrary.hpp"
#include "platform/core/JsonText.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        engine::AnimationLibrary::Global().SetDirectory(RAGDOLL_CONTENT_DIR "/animations");
        return true;
    }();
    (void)ready;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto doc = engine::ParseJsonText(text, "content/animations/Fuzz.json", error);
    if (!doc) return 0;
    auto set = engine::AnimationLibrary::Global().Parse(*doc, "Fuzz", &error);
    (void)set;
    return 0;
}
