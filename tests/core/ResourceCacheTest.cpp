/*
 * Checks how the cache turns paths into keys, what a removal by prefix takes with it, and who owns
 * an entry afterwards. A path becomes one string with a slash after each segment, and removal
 * compares the beginnings of such strings. Weak pointers watch entries without keeping them alive,
 * so the tests can tell whether an object was destroyed, is still held by a caller or was handed
 * to the releaser.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/ResourceCache.h"

namespace {

using Segments = std::vector<std::string>;

struct Entry {
    int value = 0;
};

// Collects the keys in a sorted set, so comparisons don't depend on the order in which the cache
// holds its entries.
std::set<std::string> keys(const ResourceCache<Entry>& cache) {
    std::set<std::string> result;
    for (const auto& [key, object] : cache.entries) {
        result.insert(key);
    }
    return result;
}

// The names are chosen to collide: "demo2" and "main2" begin with the text of "demo" and "main",
// so a prefix match that ignores where a segment ends would remove too much.
ResourceCache<Entry> filledCache() {
    ResourceCache<Entry> cache;
    for (const Segments& path : std::vector<Segments>{{"projects", "demo"},
                                                      {"projects", "demo", "circuit"},
                                                      {"projects", "demo", "circuit", "main"},
                                                      {"projects", "demo", "circuit", "main2"},
                                                      {"projects", "demo2"},
                                                      {"projects", "other"},
                                                      {"devices", "SIM00001"}}) {
        cache.put(path, std::make_shared<Entry>());
    }
    return cache;
}

} // namespace

TEST(ResourceCache, KeyClosesEverySegment) {
    EXPECT_EQ(ResourceCache<Entry>::pathToHash({"projects", "demo", "circuit", "main"}),
              "/projects/demo/circuit/main/");
    EXPECT_EQ(ResourceCache<Entry>::pathToHash({"projects", "demo"}), "/projects/demo/");
    // The empty path is the bare slash with which the other keys begin, so as a prefix it matches
    // them all.
    EXPECT_EQ(ResourceCache<Entry>::pathToHash({}), "/");
}

TEST(ResourceCache, RemovalByPrefix) {
    struct Case {
        Segments removed;
        std::set<std::string> kept;
    };
    const std::vector<Case> cases = {
        {{"projects", "demo"}, {"/projects/demo2/", "/projects/other/", "/devices/SIM00001/"}},
        {{"projects", "demo", "circuit", "main"},
         {"/projects/demo/", "/projects/demo/circuit/", "/projects/demo/circuit/main2/", "/projects/demo2/",
          "/projects/other/", "/devices/SIM00001/"}},
        {{"devices", "SIM00001"},
         {"/projects/demo/", "/projects/demo/circuit/", "/projects/demo/circuit/main/", "/projects/demo/circuit/main2/",
          "/projects/demo2/", "/projects/other/"}},
        // "demo" occurs inside other keys, but only a match at the start counts
        {{"demo"},
         {"/projects/demo/", "/projects/demo/circuit/", "/projects/demo/circuit/main/", "/projects/demo/circuit/main2/",
          "/projects/demo2/", "/projects/other/", "/devices/SIM00001/"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        ResourceCache<Entry> cache = filledCache();
        // For {"projects", "demo"} the prefix is "/projects/demo/". It begins four of the seven
        // keys but not "/projects/demo2/", because the closing slash differs from the "2". The
        // last case, the empty path, leaves nothing.
        cache.removeByPrefix(c.removed);
        EXPECT_EQ(keys(cache), c.kept) << ResourceCache<Entry>::pathToHash(c.removed);
    }
}

TEST(ResourceCache, RemovalByRawKeyPrefix) {
    ResourceCache<Entry> cache = filledCache();
    // Here the caller supplies the key text itself, so both the leading and the closing slash have
    // to be written out.
    cache.removeByKeyPrefix("/devices/SIM00001/");
    EXPECT_FALSE(cache.contains({"devices", "SIM00001"}));
    EXPECT_EQ(cache.entries.size(), 6u);
}

TEST(ResourceCache, StoringReplacesAndSharesOwnership) {
    ResourceCache<Entry> cache;
    auto first = std::make_shared<Entry>(Entry{1});
    // Watches the object without owning it, so expired() turns true as soon as the last shared
    // owner lets go.
    std::weak_ptr<Entry> firstWatch = first;
    cache.put({"projects", "demo"}, first);
    first.reset();
    ASSERT_FALSE(firstWatch.expired()); // the cache keeps it alive

    std::shared_ptr<Entry> heldElsewhere = cache.get({"projects", "demo"});
    cache.put({"projects", "demo"}, std::make_shared<Entry>(Entry{2}));
    EXPECT_EQ(cache.get({"projects", "demo"})->value, 2);
    EXPECT_FALSE(firstWatch.expired()); // still held by somebody else
    // The cache gave up its share when the second object was stored, so this was the last owner
    // and the object is destroyed here.
    heldElsewhere.reset();
    EXPECT_TRUE(firstWatch.expired());
}

TEST(ResourceCache, MissesAndCaseSensitiveKeys) {
    ResourceCache<Entry> cache;
    cache.put({"projects", "Demo"}, std::make_shared<Entry>(Entry{7}));
    EXPECT_EQ(cache.get({"projects", "demo"}), nullptr);
    EXPECT_FALSE(cache.contains({"projects", "demo"}));
    // Stops the test on a null result, as the next line dereferences it.
    ASSERT_NE(cache.get({"projects", "Demo"}), nullptr);
    EXPECT_EQ(cache.get({"projects", "Demo"})->value, 7);
    // root folder and extension play no part: only segments make the key
    EXPECT_TRUE(cache.contains({"projects", "Demo"}));
}

TEST(ResourceCache, DroppedAndReplacedEntriesGoToTheReleaser) {
    ResourceCache<Entry> cache = filledCache();
    std::vector<std::shared_ptr<Entry>> released;
    // The releaser takes over the share of the cache and parks it in the vector, which must exist
    // as long as entries can be dropped.
    cache.setReleaser([&released](std::shared_ptr<Entry> entry) { released.push_back(std::move(entry)); });

    std::weak_ptr<Entry> main = cache.get({"projects", "demo", "circuit", "main"});
    // Three entries go: the circuit itself, "main" and "main2". The weak pointer stays valid only
    // because the vector now holds the object.
    cache.removeByPrefix({"projects", "demo", "circuit"});
    EXPECT_EQ(released.size(), 3u);
    EXPECT_FALSE(main.expired());

    // Replacing hands over the old object; storing the same object again hands over nothing.
    std::shared_ptr<Entry> other = cache.get({"projects", "other"});
    cache.put({"projects", "other"}, other);
    EXPECT_EQ(released.size(), 3u);
    cache.put({"projects", "other"}, std::make_shared<Entry>(Entry{5}));
    // Must hold before back() is read, and a wrong count would also make the comparison
    // meaningless.
    ASSERT_EQ(released.size(), 4u);
    EXPECT_EQ(released.back(), other);
    // A fresh path replaces nothing.
    cache.put({"projects", "fresh"}, std::make_shared<Entry>());
    EXPECT_EQ(released.size(), 4u);

    // Clearing the vector drops the last shares, which shows that the cache kept none of its own
    // for the removed entries.
    released.clear();
    EXPECT_TRUE(main.expired());

    // Without a releaser, dropped entries go at once.
    cache.setReleaser(nullptr);
    std::weak_ptr<Entry> unit = cache.get({"devices", "SIM00001"});
    cache.removeByKeyPrefix("/devices/");
    EXPECT_TRUE(unit.expired());
    EXPECT_TRUE(released.empty());
}
