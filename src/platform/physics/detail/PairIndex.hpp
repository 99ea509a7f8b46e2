#pragma once
// The place of each touching pair in the physics system's list, by pair key, in one flat table
// (open addressing, linear probing): adding, finding and removing allocate nothing once the
// table has grown to the most pairs in touch at once, where a node map allocated per new pair.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace engine::physics_detail {

class PairIndex {
public:
    // The value under key, added as `value` when the key is absent; the flag says it was added.
    std::pair<uint32_t*, bool> TryEmplace(uint64_t key, uint32_t value) {
        if ((size_ + 1) * 4 > table_.size() * 3) Grow();
        size_t i = Home(key);
        while (table_[i].used) {
            if (table_[i].key == key) return {&table_[i].value, false};
            i = (i + 1) & mask();
        }
        table_[i] = {key, value, true};
        ++size_;
        return {&table_[i].value, true};
    }

    uint32_t* Find(uint64_t key) {
        if (table_.empty()) return nullptr;
        for (size_t i = Home(key); table_[i].used; i = (i + 1) & mask())
            if (table_[i].key == key) return &table_[i].value;
        return nullptr;
    }

    void Erase(uint64_t key) {
        if (table_.empty()) return;
        size_t i = Home(key);
        while (table_[i].used && table_[i].key != key) i = (i + 1) & mask();
        if (!table_[i].used) return;
        table_[i].used = false;
        --size_;
        // Close the gap: a later entry of the run moves up unless its home lies after the gap.
        for (size_t j = (i + 1) & mask(); table_[j].used; j = (j + 1) & mask()) {
            const size_t h = Home(table_[j].key);
            const bool staysPut = i <= j ? (i < h && h <= j) : (i < h || h <= j);
            if (staysPut) continue;
            table_[i] = table_[j];
            table_[j].used = false;
            i = j;
        }
    }

    size_t size() const { return size_; }

    // Room for `pairs` entries before the table grows.
    void Reserve(size_t pairs) {
        size_t n = table_.empty() ? 64 : table_.size();
        while (pairs * 4 > n * 3) n *= 2;
        if (n > table_.size()) Rehash(n);
    }

private:
    struct Entry {
        uint64_t key = 0;
        uint32_t value = 0;
        bool used = false;
    };

    size_t mask() const { return table_.size() - 1; }
    size_t Home(uint64_t key) const { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask(); }

    void Grow() { Rehash(table_.empty() ? 64 : table_.size() * 2); }

    void Rehash(size_t n) {
        std::vector<Entry> old;
        old.swap(table_);
        table_.resize(n);
        assert((table_.size() & mask()) == 0);
        size_ = 0;
        for (const Entry& e : old)
            if (e.used) TryEmplace(e.key, e.value);
    }

    std::vector<Entry> table_; // a power of two long, or empty
    size_t size_ = 0;
};

} // namespace engine::physics_detail
