#pragma once
// Working storage for a function that may run inside itself (an event whose handler invokes it
// again, an OnDestroy that destroys more): one T per nesting depth, kept from call to call, so
// the lists in it keep their room and a steady call allocates nothing.
//
//   thread_local NestedScratch<std::vector<Handler>> scratch;
//   auto lease = scratch.Take(); // this depth's, until the lease ends
//   std::vector<Handler>& list = *lease;
//
// A T keeps whatever the last call at its depth left in it: clear it before use.

#include <cstddef>
#include <deque>

namespace engine {

template <class T>
class NestedScratch {
public:
    class Lease {
    public:
        T& operator*() const { return *item_; }
        T* operator->() const { return item_; }
        ~Lease() { --owner_.depth_; }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

    private:
        friend NestedScratch;
        Lease(NestedScratch& owner, T& item) : owner_(owner), item_(&item) {}
        NestedScratch& owner_;
        T* item_;
    };

    Lease Take() {
        if (depth_ == items_.size()) items_.emplace_back(); // a deque: the shallower ones stay put
        T& item = items_[depth_++];
        return Lease(*this, item);
    }

private:
    std::deque<T> items_;
    size_t depth_ = 0;
};

} // namespace engine
