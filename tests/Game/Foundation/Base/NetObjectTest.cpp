// The network object registry: ids by owner and kind, slot reuse and
// shrinking, old ids, refused peer ids and dead reckoning.
#include <gtest/gtest.h>

#include <memory>

#include "Foundation/Base/BL_NetBaseObject.h"
#include "Core/Engine/ZK_Engine.h"
#include "Game/Foundation/UserFolders.h"
#include "Units/Model/BL_Unit.h"
#include "World/Objects/BL_Entity.h"

using Zelkor::ZK;

namespace {

// Each test gets its own registry. The folders are built before the constructor body and destroyed
// after the destructor body, so they are there for whatever the registry logs at either end.
class NetObjectTest : public testing::Test {
protected:
    NetObjectTest() { BLNetBaseObject::CreateRegistry(); }
    ~NetObjectTest() override { BLNetBaseObject::DestroyRegistry(); }
    static std::size_t ListSize(int owner, int kind) {
        // There is one list for each pair of kind and owner, three owners to a kind: kind 1 with
        // owner 2 is list 5.
        return BLNetBaseObject::GetRegistry()->m_Lists[kind * 3 + owner].size();
    }
    UserFolders Folders; // clashes and refusals are logged
};

// The owner is set before the id is first asked for, because the id is built from it.
std::unique_ptr<BLUnit> UnitOf(int owner) {
    auto unit = std::make_unique<BLUnit>();
    unit->SetOwner(owner);
    return unit;
}

TEST_F(NetObjectTest, UnitsOfOwnerOneTakeSlotsAndFreedOnesComeBack) {
    auto a = UnitOf(1), b = UnitOf(1), c = UnitOf(1);
    // The owner starts at bit 26, the kind at bit 22, and the low 22 bits are the slot. Owner 1,
    // kind 0, slot 0 gives 0x04000000.
    EXPECT_EQ(a->GetNetId(), 0x04000000u);
    EXPECT_EQ(b->GetNetId(), 0x04000001u);
    EXPECT_EQ(c->GetNetId(), 0x04000002u);
    b.reset();
    EXPECT_EQ(ListSize(1, 0), 3u); // a slot in the middle stays, free
    auto d = UnitOf(1);
    EXPECT_EQ(d->GetNetId(), 0x04000001u);
    c.reset();
    EXPECT_EQ(ListSize(1, 0), 2u); // the last slot goes
    // The id is reused, so it now finds the new unit and not the one that held it before.
    EXPECT_EQ(BLNetBaseObject::FindByNetId(0x04000001u), d.get());
}

TEST_F(NetObjectTest, KindsAndOwnersMakeTheIds) {
    BLEntity entity;
    entity.SetOwner(0);
    // Owner 0 and kind 1: only bit 22 is set.
    EXPECT_EQ(entity.GetNetId(), 0x00400000u);
    // Neither a unit nor an entity, so it falls into kind 2. With the starting owner 2 that makes
    // 0x08000000 plus 0x00800000.
    struct Other : BLNetBaseObject {
    } other;
    EXPECT_EQ(other.GetNetId(), 0x08800000u); // neutral, any other kind
}

TEST_F(NetObjectTest, AskingTwiceRegistersOnce) {
    auto unit = UnitOf(0);
    const std::uint32_t id = unit->GetNetId(); // asking registers it
    EXPECT_EQ(BLNetBaseObject::FindByNetId(id), unit.get());
    // An object that has an id gets the same one back instead of a second slot.
    EXPECT_EQ(BLNetBaseObject::MakeNetId(unit.get()), id);
    EXPECT_EQ(ListSize(0, 0), 1u);
}

TEST_F(NetObjectTest, OldIdsFindTheObjectUntilItGoes) {
    auto unit = UnitOf(0);
    const std::uint32_t old = unit->GetNetId();
    unit->SetNetId(BLNetBaseObject::MakeId(1, 0, 5));
    // The object now lives in slot 5 of owner 1; the map keeps its former id working beside the
    // new one.
    BLNetBaseObject::AddToIdMap(old, unit.get());
    EXPECT_EQ(BLNetBaseObject::FindByNetId(old), unit.get());
    EXPECT_EQ(BLNetBaseObject::FindByNetId(BLNetBaseObject::MakeId(1, 0, 5)), unit.get());
    unit.reset();
    // Destroying the object must also remove its old id, or the lookup would return a dangling
    // pointer.
    EXPECT_EQ(BLNetBaseObject::FindByNetId(old), nullptr);
    auto again = UnitOf(0);
    BLNetBaseObject::AddToIdMap(0x123, again.get());
    // Clearing empties the map even though the object is still alive.
    BLNetBaseObject::ClearRegistry();
    EXPECT_EQ(BLNetBaseObject::FindByNetId(0x123), nullptr);
}

TEST_F(NetObjectTest, PeerIdsOutsideTheFormatAreRefused) {
    BLUnit unit;
    // Owner 3 and kind 3 are one past the last list, the slot 0x3FFFFF has all 22 bits set, and
    // the last id uses a bit above the owner.
    for (std::uint32_t id : {BLNetBaseObject::MakeId(3, 0, 0), BLNetBaseObject::MakeId(0, 3, 0),
                             BLNetBaseObject::MakeId(1, 0, 0x3FFFFF), 0x80000000u}) {
        EXPECT_FALSE(BLNetBaseObject::RegisterNetId(&unit, id)) << std::hex << id;
        EXPECT_EQ(BLNetBaseObject::FindByNetId(id), nullptr);
    }
    // A refused id must not have grown the list.
    EXPECT_EQ(ListSize(1, 0), 0u);
    EXPECT_EQ(BLNetBaseObject::FindByNetId(0x7FFFFFFFu), nullptr);
    EXPECT_TRUE(BLNetBaseObject::RegisterNetId(&unit, BLNetBaseObject::MakeId(2, 1, 3)));
    // Slot 3 needs a list of four, so the three slots before it are created as well.
    EXPECT_EQ(ListSize(2, 1), 4u);
    EXPECT_TRUE(BLNetBaseObject::UnregisterNetId(BLNetBaseObject::MakeId(2, 1, 3), &unit));
}

TEST_F(NetObjectTest, OnlyItsOwnObjectFreesASlot) {
    auto first = UnitOf(0), second = UnitOf(0);
    const std::uint32_t id = BLNetBaseObject::MakeId(0, 0, 0);
    first->SetNetId(id);
    // The peer's object takes the same id: the clash is resolved for it.
    BLNetBaseObject::RegisterNetId(second.get(), id);
    // The slot now belongs to the second unit. Freeing it by id alone would make that unit
    // impossible to find.
    first.reset();
    EXPECT_EQ(BLNetBaseObject::FindByNetId(id), second.get());
}

// The speed between the last two samples is carried on to the present. In the first case 5 units
// in 1 second, with 1 second gone since the latest sample, take 10 to 15. The other cases fall
// back to the latest position; equal times would otherwise divide by zero.
TEST_F(NetObjectTest, DeadReckoningCarriesOnTheLastMove) {
    struct Case {
        D3DXVECTOR3 Previous;
        float PreviousTime;
        D3DXVECTOR3 Latest;
        float LatestTime;
        bool Samples;
        D3DXVECTOR3 Expected;
    };
    const Case cases[] = {
        {{5, 0, 0}, 1, {10, 0, 0}, 2, true, {15, 0, 0}},
        {{5, 0, 0}, 2, {10, 0, 0}, 2, true, {10, 0, 0}},  // equal times
        {{10, 0, 0}, 1, {10, 0, 0}, 2, true, {10, 0, 0}}, // no move
        {{0, 0, 0}, 1, {10, 0, 0}, 2, true, {10, 0, 0}},  // previous at the origin
        {{5, 0, 0}, 1, {10, 0, 0}, 2, false, {10, 0, 0}}, // no samples
    };
    // Sets the engine clock to 3 seconds, one second after the latest sample.
    ZK.Timer.StartTickCount = 0;
    ZK.Timer.CurrentTickCount = 3000;
    for (const Case& c : cases) {
        BLEntity object;
        object.m_bHasNetSamples = c.Samples;
        object.m_Previous.m_vPosition = c.Previous;
        object.m_Previous.m_fTime = c.PreviousTime;
        object.m_Latest.m_vPosition = c.Latest;
        object.m_Latest.m_fTime = c.LatestTime;
        const D3DXVECTOR3 got = object.GetInterpolatedPosition();
        // The engine clock is milliseconds x 0.001 in single precision.
        EXPECT_NEAR(got.x, c.Expected.x, 1e-5f) << c.Previous.x << " " << c.Samples;
        EXPECT_EQ(got.y, 0.0f);
        EXPECT_EQ(got.z, 0.0f);
    }
}

TEST_F(NetObjectTest, FreshObjectsHaveNoId) {
    BLEntity entity;
    // This value stands for no id, and a lookup with it finds nothing.
    EXPECT_EQ(entity.m_nNetId, 0x7FFFFFFFu);
    EXPECT_EQ(entity.GetOwner(), 2);
    EXPECT_EQ(entity.m_Latest.m_vThird, D3DXVECTOR3(1, 1, 1));
    EXPECT_EQ(entity.BeginObjectMessage(1, 0), nullptr);
}

} // namespace
