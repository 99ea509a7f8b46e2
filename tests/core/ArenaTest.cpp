#include "platform/core/GameObject.hpp"
#include "platform/core/ObjectArena.hpp"
#include "platform/core/World.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

using namespace engine;

namespace {

bool Aligned(const void* p) { return reinterpret_cast<uintptr_t>(p) % arena::kAlignment == 0; }

class Arena : public ::testing::Test {
protected:
    void SetUp() override {
        if (!arena::kPooled) GTEST_SKIP() << "this build hands every block to the plain allocator";
    }
};

} // namespace

TEST_F(Arena, AFreedBlockIsHandedOutAgainForTheSameSizeOnly) {
    // Other tests leave blocks cached, so the counts are checked as changes.
    const arena::Stats before = arena::GetStats();
    void* a = arena::Allocate(40);
    void* b = arena::Allocate(200);
    EXPECT_EQ(arena::GetStats().bytesInUse, before.bytesInUse + 48 + 208);

    const size_t cachedBeforeFree = arena::GetStats().bytesCached;
    arena::Free(a, 40);
    EXPECT_EQ(arena::GetStats().bytesCached, cachedBeforeFree + 48);
    // Another size does not take the freed block; a size that rounds to the same class does.
    void* other = arena::Allocate(100);
    EXPECT_NE(other, a);
    const size_t cachedBeforeReuse = arena::GetStats().bytesCached;
    void* same = arena::Allocate(33);
    EXPECT_EQ(same, a);
    EXPECT_EQ(arena::GetStats().bytesCached, cachedBeforeReuse - 48);

    arena::Free(same, 33);
    arena::Free(other, 100);
    arena::Free(b, 200);
    EXPECT_EQ(arena::GetStats().bytesInUse, before.bytesInUse);
}

TEST_F(Arena, FreedBlocksComeBackLowestAddressFirst) {
    // A teardown frees in its own order; what is built next takes the old places from the
    // bottom up, as the first build laid them out. A size no other test uses keeps the list clean.
    constexpr size_t kBytes = 2992;
    std::vector<void*> blocks;
    for (int i = 0; i < 40; ++i) blocks.push_back(arena::Allocate(kBytes));
    std::vector<void*> order = blocks;
    for (size_t i = 0; i < order.size(); ++i) std::swap(order[i], order[(i * 17 + 5) % order.size()]);
    for (void* p : order) arena::Free(p, kBytes);

    std::vector<void*> again;
    for (size_t i = 0; i < blocks.size(); ++i) again.push_back(arena::Allocate(kBytes));
    EXPECT_TRUE(std::is_sorted(again.begin(), again.end(), std::less<>()));
    std::sort(blocks.begin(), blocks.end(), std::less<>());
    EXPECT_EQ(again, blocks);
    for (void* p : again) arena::Free(p, kBytes);
}

TEST_F(Arena, BlocksFreedBetweenHandOutsStillComeBackLowestAddressFirst) {
    // Each hand-out merges what was freed since into the waiting list: here into one that
    // already holds blocks, above and below the new ones.
    constexpr size_t kBytes = 2976;
    std::vector<void*> blocks;
    for (int i = 0; i < 30; ++i) blocks.push_back(arena::Allocate(kBytes));
    std::vector<void*> sorted = blocks;
    std::sort(sorted.begin(), sorted.end(), std::less<>());
    for (size_t i = 0; i < blocks.size(); i += 2) arena::Free(blocks[i], kBytes);
    void* first = arena::Allocate(kBytes); // merges the even ones
    for (size_t i = 1; i < blocks.size(); i += 2) arena::Free(blocks[i], kBytes);
    arena::Free(first, kBytes);

    std::vector<void*> again;
    for (size_t i = 0; i < blocks.size(); ++i) again.push_back(arena::Allocate(kBytes));
    EXPECT_EQ(again, sorted);
    for (void* p : again) arena::Free(p, kBytes);
}

TEST_F(Arena, BlocksOfOneSizeLieSideBySideWhateverIsMadeBetweenThem) {
    // As a character's parts are made: a body, then a few other things, then the next body.
    // Sizes no other test uses keep the free lists out of it.
    constexpr size_t kBody = 2224, kOther = 1504;
    std::vector<char*> bodies;
    std::vector<void*> others;
    for (int i = 0; i < 4; ++i) {
        bodies.push_back(static_cast<char*>(arena::Allocate(kBody)));
        for (int k = 0; k < 3; ++k) others.push_back(arena::Allocate(kOther));
    }
    for (size_t i = 1; i < bodies.size(); ++i) EXPECT_EQ(bodies[i] - bodies[i - 1], static_cast<std::ptrdiff_t>(kBody)) << i;
    for (char* b : bodies) arena::Free(b, kBody);
    for (void* o : others) arena::Free(o, kOther);
}

TEST_F(Arena, BlocksOfEverySizeAreAlignedAndDoNotOverlap) {
    // Sizes from one byte through the free-list classes, the shared map and past the largest block.
    const size_t sizes[] = {0, 1, 15, 16, 17, 100, 4096, 4097, 70000, arena::kLargestBlock, arena::kLargestBlock + 1};
    struct Block {
        unsigned char* p;
        size_t bytes;
        unsigned char fill;
    };
    std::vector<Block> blocks;
    for (int round = 0; round < 3; ++round) {
        for (size_t bytes : sizes) {
            auto* p = static_cast<unsigned char*>(arena::Allocate(bytes));
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(Aligned(p)) << bytes << " bytes";
            const auto fill = static_cast<unsigned char>(blocks.size() + 1);
            std::memset(p, fill, bytes);
            blocks.push_back({p, bytes, fill});
        }
    }
    for (const Block& b : blocks) {
        for (size_t i = 0; i < b.bytes; ++i) ASSERT_EQ(b.p[i], b.fill) << b.bytes << "-byte block overwritten";
        arena::Free(b.p, b.bytes);
    }
}

TEST_F(Arena, BlocksOfWholeCacheLinesStartOnALine) {
    // A large block carved just before leaves the chunk's cursor off a line; the slab of a size
    // not used before (47 lines) must still start on one, and so every block in it.
    void* odd = arena::Allocate(4112);
    std::vector<void*> blocks;
    for (int i = 0; i < 7; ++i) blocks.push_back(arena::Allocate(47 * arena::kCacheLine));
    for (void* b : blocks) EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % arena::kCacheLine, 0u);
    for (void* b : blocks) arena::Free(b, 47 * arena::kCacheLine);
    arena::Free(odd, 4112);
}

TEST_F(Arena, ObjectsAlignedToALineStayInTheArenaWithTheirTransformsOnALine) {
    World world;
    const arena::Stats before = arena::GetStats();
    std::vector<GameObject*> objects;
    for (int i = 0; i < 20; ++i) objects.push_back(&world.CreateObject("Bone"));
    EXPECT_GE(arena::GetStats().bytesInUse - before.bytesInUse, objects.size() * sizeof(GameObject));
    for (const GameObject* o : objects) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(o) % arena::kCacheLine, 0u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(&o->transform()) % arena::kCacheLine, 0u);
    }
    // A freed one's block serves the next object, still on a line.
    world.DestroyImmediate(objects[3]);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&world.CreateObject("Again")) % arena::kCacheLine, 0u);
}

TEST_F(Arena, LargeRequestsBypassThePoolAndAreNotCounted) {
    const arena::Stats before = arena::GetStats();
    void* big = arena::Allocate(arena::kLargestBlock + 1);
    EXPECT_EQ(arena::GetStats().bytesInUse, before.bytesInUse);
    arena::Free(big, arena::kLargestBlock + 1);
    EXPECT_EQ(arena::GetStats().bytesCached, before.bytesCached);
}

TEST_F(Arena, ThreadsAllocatingAndFreeingTogetherLeaveTheCountsBalanced) {
    const arena::Stats before = arena::GetStats();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            std::vector<std::pair<void*, size_t>> held;
            for (int i = 0; i < 20000; ++i) {
                const size_t bytes = 16 + static_cast<size_t>((i * 7 + t) % 300);
                auto* p = static_cast<unsigned char*>(arena::Allocate(bytes));
                p[0] = p[bytes - 1] = static_cast<unsigned char>(t);
                held.push_back({p, bytes});
                if (i % 3 == 2) {
                    // Keep some, give some back, so blocks cross between the threads' uses.
                    auto [q, n] = held[held.size() / 2];
                    held.erase(held.begin() + static_cast<std::ptrdiff_t>(held.size() / 2));
                    arena::Free(q, n);
                }
            }
            for (auto [p, n] : held) arena::Free(p, n);
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(arena::GetStats().bytesInUse, before.bytesInUse);
}

TEST_F(Arena, ObjectsAndComponentsLiveInTheArena) {
    const size_t before = arena::GetStats().bytesInUse;
    {
        World world;
        GameObject& parent = world.CreateObject("parent");
        for (int i = 0; i < 10; ++i) world.CreateObject("child").transform().SetParent(&parent.transform());
        EXPECT_GT(arena::GetStats().bytesInUse, before);
    }
    EXPECT_EQ(arena::GetStats().bytesInUse, before);
}
