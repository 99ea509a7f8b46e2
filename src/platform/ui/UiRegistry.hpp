#pragma once
// The components of one UI kind a world holds (its canvases, its controls), kept as they wake
// and are destroyed, so the UI system lists them without a scan of every object in the world.
//
// They are held in the order such a scan meets them, by object in creation order, then by place
// on the object: both follow the instance ids, which only grow, and an object's components are
// only ever appended. Listing gives what World::ForEachObjectOfType<T> gives: alive, not marked
// for destruction, on a non-template object active in the hierarchy.

#include "platform/core/GameObject.hpp"
#include "platform/core/Object.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace engine {

template <class T>
class UiRegistry {
public:
    // Adding one already listed does nothing.
    void Add(T& c) {
        const Key key{c.gameObject().GetInstanceID(), c.GetInstanceID()};
        auto at = std::lower_bound(entries_.begin(), entries_.end(), key,
                                   [](const Entry& e, const Key& k) { return e.key < k; });
        if (at != entries_.end() && at->key == key) return;
        entries_.insert(at, Entry{key, Ref<T>(&c)});
    }

    void Remove(const T& c) {
        std::erase_if(entries_, [&](const Entry& e) { return e.ref.Identity() == &c; });
    }

    // Calls f(T*) for each one listed that is in play; drops the destroyed ones first.
    template <class F>
    void ForEach(F&& f) {
        std::erase_if(entries_, [](const Entry& e) { return !e.ref; });
        for (size_t i = 0; i < entries_.size(); ++i) {
            T* c = entries_[i].ref.get();
            if (c && InPlay(*c)) f(c);
        }
    }

    size_t size() const { return entries_.size(); }

private:
    struct Key {
        int64_t object, component;
        auto operator<=>(const Key&) const = default;
    };
    struct Entry {
        Key key;
        Ref<T> ref;
    };

    static bool InPlay(const T& c) {
        const GameObject& go = c.gameObject();
        return go.activeInHierarchy() && !go.isTemplate() && !c.markedForDestruction();
    }

    std::vector<Entry> entries_;
};

} // namespace engine
