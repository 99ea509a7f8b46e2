#pragma once
// A value per finger on the screen, in a flat list: a handful of fingers at most, so a lookup
// is a short scan and a finger going down allocates nothing once the list has its room.

#include <algorithm>
#include <utility>
#include <vector>

namespace engine {

template <class T>
class FingerMap {
public:
    using Entry = std::pair<int, T>;

    FingerMap() { entries_.reserve(16); }

    T& operator[](int finger) {
        if (Entry* e = Find(finger)) return e->second;
        return entries_.emplace_back(finger, T{}).second;
    }
    Entry* Find(int finger) {
        auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == finger; });
        return it == entries_.end() ? nullptr : &*it;
    }
    const Entry* Find(int finger) const { return const_cast<FingerMap*>(this)->Find(finger); }
    void Erase(int finger) {
        std::erase_if(entries_, [&](const Entry& e) { return e.first == finger; });
    }
    // Drops the entries pred(entry) holds for, visiting each once in order.
    template <class Pred>
    void EraseIf(Pred pred) {
        std::erase_if(entries_, pred);
    }

private:
    std::vector<Entry> entries_;
};

} // namespace engine
