/*
 * Keeps one process-wide table that turns each distinct text into a number and back, with both
 * directions under the same mutex. Handle 0 is the empty text and is answered without the table;
 * entry 0 is filled in advance so that real names start at 1.
 */
#include "platform/core/InternedName.hpp"

#include <cassert>
#include <deque>
#include <mutex>
#include <unordered_map>

namespace engine {

namespace {
struct NameTable {
    std::mutex mutex;
    std::deque<std::string> texts{std::string()}; // by handle; a deque keeps each text in place
    std::unordered_map<std::string_view, uint32_t> handles;
};

NameTable& Table() {
    static NameTable* table = new NameTable; // never destroyed: names may be read at exit
    return *table;
}
} // namespace

uint32_t InternedName::Intern(std::string_view text) {
    if (text.empty()) return 0;
    NameTable& t = Table();
    std::lock_guard lock(t.mutex);
    if (auto it = t.handles.find(text); it != t.handles.end()) return it->second;
    const auto id = static_cast<uint32_t>(t.texts.size());
    assert(id != 0 && "more names than a handle holds");
    const std::string& kept = t.texts.emplace_back(text);
    // The key views the stored copy, since the caller's text may not outlive the call.
    t.handles.emplace(kept, id);
    return id;
}

std::string_view InternedName::view() const {
    if (id_ == 0) return {};
    NameTable& t = Table();
    std::lock_guard lock(t.mutex);
    return t.texts[id_];
}

} // namespace engine
