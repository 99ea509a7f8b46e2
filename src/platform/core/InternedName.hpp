#pragma once
// A name kept once per process and held by a four-byte handle: for records a step walks by the
// hundred, where a std::string would take half a cache line of cold text beside the hot fields.
// Equal texts get equal handles; the texts live until the process ends (they are content's
// names, a small and fixed set). Safe to make and read from any thread.

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace engine {

class InternedName {
public:
    InternedName() = default; // the empty name
    InternedName(std::string_view text) : id_(Intern(text)) {}
    InternedName(const std::string& text) : InternedName(std::string_view(text)) {}
    InternedName(const char* text) : InternedName(std::string_view(text)) {}

    std::string_view view() const;
    std::string str() const { return std::string(view()); }
    operator std::string_view() const { return view(); }
    bool empty() const { return id_ == 0; }

    friend bool operator==(InternedName a, InternedName b) { return a.id_ == b.id_; }
    friend bool operator==(InternedName a, std::string_view b) { return a.view() == b; }

private:
    static uint32_t Intern(std::string_view text);
    uint32_t id_ = 0;
};

inline std::ostream& operator<<(std::ostream& out, InternedName name) { return out << name.view(); }

} // namespace engine
