// A resource kept across levels must not be taken for another one that the
// engine later made at the same address: the class-wide effect models were,
// and an effect then drew (or cloned) whatever lived there.
#include <gtest/gtest.h>

#include <cstddef>
#include <set>

#include "Core/Base/ZK_Resource.h"
#include "Core/Engine/ZK_Engine.h"
#include "World/Environment/BL_EnvironmentResource.h"

namespace {

using Zelkor::ZK;
using Zelkor::ZKEngineResource;

// Every instance lives in one place, so a new one is made where the last
// freed one was: what the heap may do at any time.
struct SamePlace : ZKEngineResource {
    static void* operator new(std::size_t) { return Storage; }
    static void operator delete(void*) {}
    alignas(std::max_align_t) static inline unsigned char Storage[512];
};
static_assert(sizeof(SamePlace) <= sizeof(SamePlace::Storage));

TEST(ResourceRefTest, AResourceMadeWhereAFreedOneWasIsNotTheKeptOne) {
    Zelkor::ZKResourceList& list = *ZK.GetResourceList(Zelkor::ZK_RESOURCE_MATERIAL);
    auto* first = new SamePlace;
    list.Add(first);
    BLResourceRef<SamePlace> kept = first;
    EXPECT_TRUE(kept.IsListed());

    list.Delete(first);
    EXPECT_FALSE(kept.IsListed());
    auto* second = new SamePlace;
    list.Add(second);
    ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(first));
    EXPECT_TRUE(BLIsEngineResourceListed(second)); // the address alone says yes
    EXPECT_FALSE(kept.IsListed());

    BLResourceRef<SamePlace> fresh = second;
    EXPECT_TRUE(fresh.IsListed());
    BLReleaseEngineResource(kept); // not the kept one: the new one stays
    EXPECT_TRUE(fresh.IsListed());
    EXPECT_EQ(static_cast<SamePlace*>(kept), nullptr);
    BLReleaseEngineResource(fresh);
    EXPECT_FALSE(BLIsEngineResourceListed(second));
}

TEST(ResourceRefTest, EveryResourceAndEveryCopyHasItsOwnNumber) {
    ZKEngineResource a, b;
    ZKEngineResource c(a);
    b = a; // an assignment keeps the number of the one assigned to
    const std::set<std::uint64_t> numbers{a.Serial.Value, b.Serial.Value, c.Serial.Value};
    EXPECT_EQ(numbers.size(), 3u);
}

} // namespace
