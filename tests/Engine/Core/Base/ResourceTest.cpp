// Resource registry: name rules per type, reference counts, list integrity.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"

using namespace Zelkor;

namespace {

// These tests follow resources into and out of the engine's per-type lists and lists made by the
// tests themselves. A resource starts with a count of 1; Release, DeleteResource and a list's
// Delete lower it, and at zero the object is destroyed and leaves its list. RecordingResource
// writes its name to the fixture's vector as it is destroyed, through this pointer, so a test can
// see what was freed, and in what order, without touching freed memory. The engine's lists outlive
// a test, so TearDown empties them.
std::vector<std::string>* g_destroyed = nullptr;

// A resource that records its destruction, put straight into an engine list.
class RecordingResource : public ZKEngineResource {
public:
    // Name and Type are set by hand because these objects do not come from CreateResource.
    // DeleteResource is given no list, so for an object in an engine list Type has to match that
    // list.
    explicit RecordingResource(const char* name, int type) {
        Name = name;
        Type = type;
    }
    ~RecordingResource() override {
        // The pointer is null outside a running test, and an object destroyed then records
        // nothing. Objects on the stack record their names too, but only once the test body has
        // ended.
        if (g_destroyed)
            g_destroyed->push_back(Name);
    }
};

class ResourceRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { g_destroyed = &destroyed; }
    void TearDown() override {
        for (int type = 0; type < ZK_RESOURCE_TYPE_COUNT; ++type)
            ZK.DeleteAllResource(type);
        // Reset only after the lists are emptied, because the destructors run by DeleteAllResource
        // still write through it.
        g_destroyed = nullptr;
    }
    std::vector<std::string> destroyed;
};

TEST_F(ResourceRegistryTest, CreateBuildsTheClassOfTheTypeInItsList) {
    for (int type = 0; type < ZK_RESOURCE_TYPE_COUNT; ++type) {
        ZKEngineResource* resource = ZK.CreateResource("item", type);
        ASSERT_NE(resource, nullptr) << type;
        EXPECT_EQ(resource->Type, type);
        EXPECT_EQ(resource->RefCount, 1);
        EXPECT_EQ(resource->Name, "item");
        // Index 0 means the new resource is the only or first entry, which relies on the list
        // having been empty beforehand.
        EXPECT_EQ(ZK.GetResourceList(type)->GetResourceIndex(resource), 0) << type;
    }
    EXPECT_EQ(ZK.Textures.GetNumResources(), 1);
    EXPECT_EQ(ZK.Cameras.GetNumResources(), 1);
}

TEST_F(ResourceRegistryTest, TypesOutsideTheTableAreIgnored) {
    EXPECT_EQ(ZK.CreateResource("x", 22), nullptr);
    EXPECT_EQ(ZK.CreateResource("x", -1), nullptr);
    EXPECT_EQ(ZK.FindResource("x", -1), nullptr);
    EXPECT_EQ(ZK.FindResource("x", 22), nullptr);
    ZK.DeleteAllResource(22);
    // This object lives on the stack with a count of 1. If its unknown type did not stop
    // DeleteResource, the count would reach zero and a stack object would be deleted.
    ZKEngineResource stray;
    stray.Type = 40;
    ZK.DeleteResource(&stray); // nothing happens
    EXPECT_EQ(stray.RefCount, 1);
    ZK.DeleteResource(nullptr);

    // Release still counts down and frees the last reference: no list holds it.
    auto* loose = new RecordingResource("loose", 40);
    loose->AddRef();
    EXPECT_EQ(loose->Release(), 1);
    EXPECT_TRUE(destroyed.empty());
    EXPECT_EQ(loose->Release(), 0);
    EXPECT_EQ(destroyed, std::vector<std::string>{"loose"});
}

// Adding does not raise the count, so a resource listed twice still has a count of 1 and a single
// DeleteResource destroys it. Both nodes must go with it, or the one left would point to freed
// memory.
TEST_F(ResourceRegistryTest, APointerListedTwiceLeavesWithAllItsNodes) {
    auto* twice = new RecordingResource("twice", ZK_RESOURCE_TEXTURE);
    auto* other = new RecordingResource("other", ZK_RESOURCE_TEXTURE);
    ZK.Textures.Add(twice);
    ZK.Textures.Add(other);
    ZK.Textures.Add(twice);
    ZK.DeleteResource(twice);
    EXPECT_EQ(destroyed, std::vector<std::string>{"twice"});
    ASSERT_EQ(ZK.Textures.GetNumResources(), 1);
    EXPECT_EQ(ZK.Textures.GetResource(0), other);
}

struct NameCase {
    int type;
    const char* firstName;
    const char* secondName;
    const char* lookup;
    int expectedIndex; // which of the two is found, -1 none
};

TEST_F(ResourceRegistryTest, NameRulesFollowTheType) {
    // Case-insensitive types return the oldest match; meshes, entities and
    // cameras compare exactly and return the newest.
    const NameCase cases[] = {
        {ZK_RESOURCE_TEXTURE, "Rock.tga", "ROCK.TGA", "rock.TgA", 0},
        {ZK_RESOURCE_MATERIAL, "Rock", "rock", "ROCK", 0},
        {ZK_RESOURCE_SOUNDFILE, "a.wav", "b.wav", "B.WAV", 1},
        {ZK_RESOURCE_TEXTURE, "Rock.tga", "Rock.tga", "Rock.tg", -1},
        {ZK_RESOURCE_CAMERA, "Main", "Main", "Main", 1},
        {ZK_RESOURCE_CAMERA, "Main", "Main", "main", -1},
        {ZK_RESOURCE_OBJECT, "Tank", "Tank", "Tank", 1},
        {ZK_RESOURCE_ENTITY, "Tank", "Tank", "TANK", -1},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.lookup);
        ZKEngineResource* first = ZK.CreateResource(c.firstName, c.type);
        ZKEngineResource* second = ZK.CreateResource(c.secondName, c.type);
        // With two equal names the index tells which rule applies: 0 when the older entry wins, 1
        // when the newer does. The camera "Main", made twice, gives 1, and looking up "main" gives
        // no result at all.
        ZKEngineResource* expected = c.expectedIndex == 0   ? first
                                     : c.expectedIndex == 1 ? second
                                                            : nullptr;
        EXPECT_EQ(ZK.FindResource(c.lookup, c.type), expected);
        EXPECT_EQ(first->RefCount, 1); // lookups do not count
        // Empties the list so that the next case of the same type finds only its own two entries.
        ZK.DeleteAllResource(c.type);
    }
}

TEST_F(ResourceRegistryTest, DeleteResourceCountsDownAndUnlinksAtZero) {
    auto* resource = new RecordingResource("tree", ZK_RESOURCE_TEXTURE);
    ZK.Textures.Add(resource);
    // The count is now 2, so the first DeleteResource leaves 1 and the entry stays listed; the
    // second reaches 0 and destroys it.
    resource->AddRef();
    ZK.DeleteResource(resource);
    EXPECT_EQ(ZK.Textures.GetNumResources(), 1);
    EXPECT_EQ(resource->RefCount, 1);
    EXPECT_TRUE(destroyed.empty());
    ZK.DeleteResource(resource);
    EXPECT_EQ(ZK.Textures.GetNumResources(), 0);
    EXPECT_EQ(destroyed, std::vector<std::string>{"tree"});
    EXPECT_EQ(ZK.FindResource("tree", ZK_RESOURCE_TEXTURE), nullptr);
}

// Here the count is lowered on the object itself, with no call to the engine or the list, and the
// entry must still disappear when it reaches zero.
TEST_F(ResourceRegistryTest, ReleaseOfTheLastReferenceLeavesNoDanglingEntry) {
    auto* resource = new RecordingResource("leaf", ZK_RESOURCE_MATERIAL);
    ZK.Materials.Add(resource);
    resource->AddRef();
    EXPECT_EQ(resource->Release(), 1);
    EXPECT_EQ(ZK.Materials.GetNumResources(), 1);
    EXPECT_EQ(resource->Release(), 0);
    EXPECT_EQ(destroyed, std::vector<std::string>{"leaf"});
    // The list no longer holds the deleted pointer: walking it is safe.
    EXPECT_EQ(ZK.Materials.GetNumResources(), 0);
    EXPECT_EQ(ZK.FindResource("leaf", ZK_RESOURCE_MATERIAL), nullptr);
}

TEST_F(ResourceRegistryTest, DeleteAllResourceIgnoresCounts) {
    auto* a = new RecordingResource("a", ZK_RESOURCE_TEXTURE);
    auto* b = new RecordingResource("b", ZK_RESOURCE_TEXTURE);
    ZK.Textures.Add(a);
    ZK.Textures.Add(b);
    // Raises a's count to 3 while b stays at 1; one call still destroys both, in list order.
    a->AddRef();
    a->AddRef();
    ZK.DeleteAllResource(ZK_RESOURCE_TEXTURE);
    EXPECT_EQ(destroyed, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(ZK.Textures.GetNumResources(), 0);
}

TEST_F(ResourceRegistryTest, ListIndexingAndDeleteByName) {
    ZKResourceList list;
    RecordingResource a("a", 0), b("b", 0);
    list.Add(&a);
    list.Add(&b);
    EXPECT_EQ(list.GetResource(1), &b);
    EXPECT_EQ(list.GetResource(2), nullptr);
    EXPECT_EQ(list.GetResource(-1), nullptr);
    RecordingResource stranger("c", 0);
    EXPECT_EQ(list.GetResourceIndex(&stranger), -1);
    std::vector<std::string> seen;
    list.Iterate([&](ZKEngineResource* r) { seen.push_back(r->Name); });
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));

    // Made on the heap because the list destroys it when its count reaches zero; a and b must
    // never get that far.
    auto* heap = new RecordingResource("d", 0);
    list.Add(heap);
    heap->AddRef();
    // Lowers the count from 2 to 1, so d stays listed and the list still has three entries.
    list.Delete("d");
    EXPECT_EQ(list.GetNumResources(), 3);
    list.Delete("D"); // exact names only
    EXPECT_EQ(heap->RefCount, 1);
    list.Delete("d");
    EXPECT_EQ(list.GetNumResources(), 2);
    EXPECT_EQ(destroyed, std::vector<std::string>{"d"});
    // Destroying the list frees its nodes only; a and b live on the stack.
}

TEST_F(ResourceRegistryTest, ContainsFollowsEveryWayInAndOut) {
    ZKResourceList list;
    RecordingResource a("a", 0), b("b", 0), c("c", 0), stranger("s", 0);
    // Names the resources that Contains reports and checks that GetResourceIndex agrees on each.
    // The result follows the fixed order a, b, c, s and not the order of the list.
    const auto holds = [&] {
        std::string held;
        for (const RecordingResource* r : {&a, &b, &c, &stranger})
            if (list.Contains(r)) {
                EXPECT_GE(list.GetResourceIndex(r), 0) << r->Name;
                held += r->Name;
            } else {
                EXPECT_EQ(list.GetResourceIndex(r), -1) << r->Name;
            }
        return held;
    };
    EXPECT_EQ(holds(), "");
    list.Add(&a);
    list.Insert(0, &b);
    // The test never passes, so this takes the path that reaches the end of the list.
    list.InsertBefore([](const ZKEngineResource*) { return false; }, &c);
    EXPECT_EQ(holds(), "abc");
    // Listed twice: it stays listed until its last node goes.
    list.Add(&a);
    // Raised to 2 first, so the Delete below lowers it to 1 and does not destroy an object on the
    // stack. The same goes for b.
    a.AddRef();
    list.Delete(&a); // counts down only
    EXPECT_EQ(holds(), "abc");
    b.AddRef();
    list.Delete("b"); // counts down only
    EXPECT_EQ(holds(), "abc");

    auto* heap = new RecordingResource("d", 0);
    list.Add(heap);
    EXPECT_TRUE(list.Contains(heap));
    list.Delete("d");
    EXPECT_EQ(destroyed, std::vector<std::string>{"d"});
    EXPECT_EQ(holds(), "abc");
    auto* twice = new RecordingResource("t", 0);
    list.Add(twice);
    list.Add(twice);
    list.Delete(twice); // both nodes leave with the resource
    // Four nodes for three resources: a is still listed twice.
    EXPECT_EQ(list.GetNumResources(), 4);
    EXPECT_EQ(holds(), "abc");

    // The engine's lists: deleting through the engine, and clearing.
    auto* texture = new RecordingResource("tex", ZK_RESOURCE_TEXTURE);
    ZK.Textures.Add(texture);
    EXPECT_TRUE(ZK.Textures.Contains(texture));
    ZK.DeleteResource(texture);
    EXPECT_FALSE(ZK.Textures.Contains(texture));
    auto* cleared = new RecordingResource("cleared", ZK_RESOURCE_TEXTURE);
    ZK.Textures.Add(cleared);
    ZK.Textures.Clear();
    EXPECT_FALSE(ZK.Textures.Contains(cleared));
    EXPECT_EQ(ZK.Textures.GetNumResources(), 0);
}

TEST_F(ResourceRegistryTest, InsertBeforeTheFirstThatPassesTheTest) {
    ZKResourceList list;
    RecordingResource a("a", 0), c("c", 0), b("b", 0), z("z", 0), first("0", 0);
    // Builds a test that passes for names sorting after the given one. Inserting each resource
    // before the first such name keeps the list sorted.
    const auto after = [](const char* name) {
        return [name](const ZKEngineResource* r) { return r->Name > name; };
    };
    list.InsertBefore(after("a"), &a); // an empty list
    list.InsertBefore(after("c"), &c); // none passes: at the end
    // The walk passes "a", stops at "c", the first name greater than "b", and places b before it.
    list.InsertBefore(after("b"), &b); // between
    list.InsertBefore(after("y"), &z);
    list.InsertBefore(after(""), &first); // the head
    std::vector<std::string> seen;
    list.Iterate([&](ZKEngineResource* r) { seen.push_back(r->Name); });
    EXPECT_EQ(seen, (std::vector<std::string>{"0", "a", "b", "c", "z"}));
    EXPECT_EQ(list.GetNumResources(), 5);
    EXPECT_EQ(list.GetResourceIndex(&z), 4);
}

} // namespace
