#pragma once
// The children of a transform, in sibling order. Most transforms have a few or none; those are
// kept inside the transform, so a walk down the hierarchy (marking poses dirty, say) does not
// also chase a separate buffer for every node. Larger families move to the heap.

#include <cassert>
#include <cstdint>
#include <cstring>
#include <span>

namespace engine {

class Transform;

class ChildList {
public:
    ChildList() = default;
    ChildList(const ChildList&) = delete; // data_ may point into this object
    ChildList& operator=(const ChildList&) = delete;
    ~ChildList() {
        if (data_ != inline_) delete[] data_;
    }

    uint32_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    Transform* operator[](size_t i) const {
        assert(i < size_);
        return data_[i];
    }
    Transform* const* begin() const { return data_; }
    Transform* const* end() const { return data_ + size_; }
    std::span<Transform* const> span() const { return {data_, size_}; }

    void Insert(size_t index, Transform* child) {
        assert(index <= size_);
        if (size_ == capacity_) Grow();
        std::memmove(data_ + index + 1, data_ + index, (size_ - index) * sizeof(Transform*));
        data_[index] = child;
        ++size_;
    }
    void PushBack(Transform* child) { Insert(size_, child); }
    // Removes `child` if it is here; the others keep their order.
    void Remove(const Transform* child) {
        for (uint32_t i = 0; i < size_; ++i)
            if (data_[i] == child) {
                std::memmove(data_ + i, data_ + i + 1, (size_ - i - 1) * sizeof(Transform*));
                --size_;
                return;
            }
    }
    // Index of `child`, or size() when it is not here.
    uint32_t IndexOf(const Transform* child) const {
        uint32_t i = 0;
        while (i < size_ && data_[i] != child) ++i;
        return i;
    }

private:
    static constexpr uint32_t kInline = 5;

    void Grow() {
        const uint32_t capacity = capacity_ * 2;
        auto* grown = new Transform*[capacity];
        std::memcpy(grown, data_, size_ * sizeof(Transform*));
        if (data_ != inline_) delete[] data_;
        data_ = grown;
        capacity_ = capacity;
    }

    Transform** data_ = inline_;
    uint32_t size_ = 0;
    uint32_t capacity_ = kInline;
    Transform* inline_[kInline] = {};
};

} // namespace engine
