// A building inside a protection shield of its own player: full armour while
// covered, its type's armour again once the shield is gone, and the lent
// armour never reaches a saved state.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "Foundation/Data/TXMLDoc_TX.h"
#include "Game/Units/Buildings/BuildingWorld.h"
#include "World/Effects/BL_ProtectionShield.h"

namespace BuildingShieldTestFile {

namespace {

using BuildingWorld::At;

class BuildingShieldTest : public BuildingWorld::Fixture {
protected:
    // Shields of other tests stand aside while these run.
    BuildingShieldTest() { std::swap(Others, BLProtectionShield::s_Shields); }
    ~BuildingShieldTest() override {
        Shields.clear();
        std::swap(Others, BLProtectionShield::s_Shields);
    }
    // A standing shield of the player whose radius is radius world units.
    BLProtectionShield* Shield(int player, const D3DXVECTOR3& at, float radius) {
        auto shield = std::make_unique<BLProtectionShield>();
        shield->m_iPlayer = player;
        shield->m_iState = BLProtectionShield::Standing;
        shield->m_vPosition = at;
        shield->m_vScale = D3DXVECTOR3(radius / 1000.0f, 1.0f, radius / 1000.0f);
        Shields.push_back(std::move(shield));
        return Shields.back().get();
    }
    // A barracks whose type armour is 20, at the given place.
    BLBuildingUnit* Barracks(int player, const D3DXVECTOR3& at) {
        Prototype<BLBuildingUnit>(19, 400)->m_iArmor = 20;
        BLBuildingUnit* building = Building(player, at);
        building->m_iArmor = 20;
        building->m_fCollisionRadius = 100.0f;
        return building;
    }
    std::vector<std::unique_ptr<BLProtectionShield>> Shields;
    std::vector<BLProtectionShield*> Others;
};

TEST_F(BuildingShieldTest, OnlyAShieldOfItsOwnPlayerThatReachesItProtects) {
    struct Case {
        const char* Name;
        int ShieldPlayer;
        float Distance; // from the shield's centre
        int Ownership;  // of the building
        int Armor;      // after one update
    };
    // Radius 1000 plus the building's collision radius 100 reaches 1100.
    const Case cases[] = {
        {"own shield over it", 0, 0.0f, 1, 100},
        {"own shield, edge included", 0, 1100.0f, 1, 100},
        {"own shield, just beyond", 0, 1101.0f, 1, 20},
        {"another player's shield", 1, 0.0f, 1, 20},
        {"a building out of play", 0, 0.0f, 0, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const D3DXVECTOR3 centre = At(5, 5);
        BLBuildingUnit* building = Barracks(0, centre + D3DXVECTOR3(c.Distance, 0.0f, 0.0f));
        building->SetActiveState(c.Ownership);
        Shield(c.ShieldPlayer, centre, 1000.0f);
        building->Update(1.0f);
        EXPECT_EQ(building->m_iArmor, c.Armor);
        Shields.clear();
    }
}

TEST_F(BuildingShieldTest, WithoutAnyShieldTheArmourIsLeftAlone) {
    BLBuildingUnit* building = Barracks(0, At(5, 5));
    building->m_iArmor = 35; // differs from the type's 20
    building->Update(1.0f);
    EXPECT_EQ(building->m_iArmor, 35);
}

TEST_F(BuildingShieldTest, LeavingTheShieldGivesBackTheTypesArmourWithItsUpgrades) {
    BLBuildingUnit* building = Barracks(0, At(5, 5));
    Shield(0, At(5, 5), 1000.0f);
    building->Update(1.0f);
    ASSERT_EQ(building->m_iArmor, 100);
    // An upgrade raised the type while the shield stood.
    g_pBLAllUnits->GetPrototype(19)->m_iArmor = 22;
    Shields.clear();
    building->Update(1.0f);
    EXPECT_EQ(building->m_iArmor, 22);
    // Other shields elsewhere change nothing any more.
    Shield(0, At(12, 12), 1000.0f);
    building->Update(1.0f);
    EXPECT_EQ(building->m_iArmor, 22);
}

TEST_F(BuildingShieldTest, ACoveredBuildingTakesNoDamageFromAnEnemyShot) {
    BLBuildingUnit* building = Barracks(0, At(5, 5));
    building->m_iSpeciesState = 0;
    BLUnit* gun = Prototype(7, 100);
    gun->m_fDamage = 50.0f;
    const float before = building->m_fHealth;
    Shield(0, At(5, 5), 1000.0f);
    building->Update(1.0f);
    AI->ApplyDamage(nullptr, 7, 0, building, 1.0f, 0);
    EXPECT_FLOAT_EQ(building->m_fHealth, before);
    Shields.clear();
    building->Update(1.0f);
    AI->ApplyDamage(nullptr, 7, 0, building, 1.0f, 0);
    EXPECT_LT(building->m_fHealth, before);
}

TEST_F(BuildingShieldTest, ASaveWhileCoveredWritesTheTypesArmour) {
    BLBuildingUnit* building = Barracks(0, At(5, 5));
    Shield(0, At(5, 5), 1000.0f);
    building->Update(1.0f);
    ASSERT_EQ(building->m_iArmor, 100);
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    TXMLNode* root = doc->CreateNode("Units");
    doc->SetRoot(root);
    building->m_Element.Keep(root->AddChild("Unit"));
    TXMLNode* saved = building->SaveState(root);
    ASSERT_NE(saved, nullptr);
    TXMLNode* state = saved->FindChild("State");
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->GetChildInt("Armor", -1), 20);
    EXPECT_EQ(building->m_iArmor, 100); // still covered
}

} // namespace

} // namespace BuildingShieldTestFile
