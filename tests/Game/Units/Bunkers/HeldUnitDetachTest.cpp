// A soldier that goes while its group, its squad, the selection, a hot-key
// group and a bunker or a transport hold it: once detached and deleted,
// nothing names it any more, and everything that held it still works with
// the soldier that is left (run under the address sanitizer, a stale pointer
// anywhere is a fault).
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <memory>
#include <vector>

#include "Game/Units/Buildings/BuildingWorld.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_Squad.h"
#include "Units/Types/BL_BunkerUnit.h"
#include "Units/Types/BL_TransportUnit.h"
#include "Presentation/Overlay/BL_Selection.h"

namespace {

using BuildingWorld::At;

// Compares addresses and never follows the pointer it is given, so it can still be asked about a
// soldier that has already been deleted.
template <class List> bool Names(const List& list, const BLUnit* unit) {
    return std::find(list.begin(), list.end(), unit) != list.end();
}

// Builds soldiers, a bunker and a transport by hand, with no model file behind them. Each one goes
// into App.m_Units as a raw pointer and stays there until Remove takes it out.
class HeldUnitDetachTest : public BuildingWorld::Fixture {
protected:
    HeldUnitDetachTest() {
        g_GameSettings.g_UseSquads = 1;
        // A BLSelection is made only while the global is null; the test reaches it through
        // g_pBLSelection in either case.
        if (!g_pBLSelection)
            Selection = std::make_unique<BLSelection>();
    }
    // Runs before Selection and the base fixture are destroyed, while the units can still be
    // written to. A failed ASSERT leaves the test body early and skips its own clean-up, so the
    // raw pointers are dropped again here.
    ~HeldUnitDetachTest() override {
        if (BLPlayer* local = Process.m_pLocalPlayer) {
            local->m_SelectedUnits.clear();
            for (auto& hotkeys : local->m_HotkeyGroups)
                hotkeys.clear();
        }
        // Cuts the way back from each member to its squad, so that a unit torn down later does not
        // follow a pointer to a squad that has gone first.
        for (const auto& squad : AI->m_Squads)
            for (BLUnit* member : squad->m_Members)
                member->m_pSquad = nullptr;
    }
    BLUnit* Soldier(int player, const D3DXVECTOR3& at) {
        auto* unit = new BLUnit();
        unit->m_pModel = new BLChrEntity();
        unit->m_iUnitKind = BLUnitKind::Infantry;
        unit->SetActiveState(player == 0 ? 1 : 3);
        unit->SetPlayer(player);
        unit->enCombatSide = player;
        unit->m_bPlaced = true;
        unit->m_fMaxHealth = unit->m_fHealth = 100.0f;
        unit->SetPosition(at);
        App.m_Units.push_back(unit);
        // App.m_Units has just changed, so the order by side is made anew; Bunker, Transport and
        // Remove keep the same rule.
        App.SortUnitsBySide();
        return unit;
    }
    BLBunkerUnit* Bunker(int player) {
        auto* bunker = new BLBunkerUnit();
        bunker->m_pModel = new BLChrEntity();
        bunker->SetActiveState(player == 0 ? 1 : 3);
        bunker->SetPlayer(player);
        bunker->enCombatSide = player;
        bunker->m_bPlaced = true;
        bunker->m_fMaxHealth = bunker->m_fHealth = 1000.0f;
        bunker->SetPosition(At(8, 8));
        // One place on each side of the bunker. Four places against the two soldiers of the test
        // leave room whether one or both are inside.
        const D3DXVECTOR3 deltas[] = {{1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, -1}};
        for (int i = 0; i < 4; ++i) {
            bunker->m_Places[i].Number = i;
            bunker->m_Places[i].PosDelta = deltas[i];
            bunker->m_Places[i].Rotation = BLBunkerUnit::NoRotation;
        }
        bunker->m_iPlaces = 4;
        bunker->m_iSquadCount = 2;
        App.m_Units.push_back(bunker);
        App.SortUnitsBySide();
        return bunker;
    }
    BLTransportUnit* Transport(int player) {
        auto* carrier = new BLTransportUnit();
        carrier->m_pModel = new BLChrEntity();
        carrier->m_iUnitKind = BLUnitKind::Vehicle;
        carrier->SetActiveState(player == 0 ? 1 : 3);
        carrier->SetPlayer(player);
        carrier->enCombatSide = player;
        carrier->m_bPlaced = true;
        carrier->m_fMaxHealth = carrier->m_fHealth = 500.0f;
        // Room for two squads: with the one squad of the test aboard, GetFreePlaces has to give 2
        // - 1 = 1.
        carrier->m_iSquadCount = 2;
        carrier->SetPosition(At(4, 4));
        App.m_Units.push_back(carrier);
        App.SortUnitsBySide();
        return carrier;
    }
    // Detaches the unit as the frame loop does and deletes it.
    void Remove(BLUnit* unit) {
        unit->m_bDetached = true;
        AI->DetachUnit(unit);
        // The unit leaves the list before the sort and the delete, so the sort walks live units
        // only.
        std::erase(App.m_Units, unit);
        App.SortUnitsBySide();
        delete unit;
    }

    std::unique_ptr<BLSelection> Selection;
};

TEST_F(HeldUnitDetachTest, NothingNamesADeletedSoldierWhereverItWasHeld) {
    enum Holder { Standing, InBunker, InTransport };
    for (Holder holder : {Standing, InBunker, InTransport}) {
        SCOPED_TRACE(holder);
        BLPlayer* local = Process.m_pLocalPlayer;
        ASSERT_NE(local, nullptr);
        const int player = local->m_iNumber;
        auto* group = new BLGroup();
        group->m_nNumber = 40 + holder;
        AI->m_Groups.push_back(group);
        // The index is the size before the push, so it equals the slot the squad lands in: with no
        // squads yet it is 0 and the count becomes 1.
        const int index = static_cast<int>(AI->m_Squads.size());
        auto owned = std::make_unique<BLSquad>(index);
        // The plain pointer is taken first, because owned is empty after the move.
        BLSquad* squad = owned.get();
        AI->m_Squads.push_back(std::move(owned));
        AI->m_nSquadCount = index + 1;
        BLUnit* leaving = Soldier(player, At(6, 6));
        BLUnit* staying = Soldier(player, At(6, 7));
        // Group and hot-key group are linked from both sides, the list naming the unit and the
        // unit naming the list, as they would be in play.
        for (BLUnit* unit : {leaving, staying}) {
            squad->AddUnit(unit, true);
            group->m_Units.push_back(unit);
            unit->m_iGroupNumber = group->m_nNumber;
            local->m_HotkeyGroups[3].push_back(unit);
            unit->m_HotkeyGroupIndices.push_back(3);
        }
        ASSERT_TRUE(g_pBLSelection->SelectUnit(leaving));
        ASSERT_TRUE(Names(local->m_SelectedUnits, leaving));
        BLBunkerUnit* bunker = holder == InBunker ? Bunker(player) : nullptr;
        BLTransportUnit* carrier = holder == InTransport ? Transport(player) : nullptr;
        if (bunker) {
            // Only the leaving soldier is passed in, yet its squad mate is expected aboard as
            // well: the check after the removal finds staying among the loaded units.
            ASSERT_TRUE(bunker->TryLoadUnit(leaving));
        }
        if (carrier) {
            ASSERT_TRUE(carrier->TryLoadUnit(leaving));
        }

        // From here on leaving is a dead address, used for comparison only.
        Remove(leaving);

        EXPECT_FALSE(Names(group->m_Units, leaving));
        EXPECT_FALSE(Names(group->m_SecondUnits, leaving));
        // Comparing the whole list also shows that the other soldier was neither dropped nor
        // entered twice.
        EXPECT_EQ(squad->m_Members, std::vector<BLUnit*>{staying});
        EXPECT_FALSE(Names(local->m_SelectedUnits, leaving));
        EXPECT_FALSE(Names(g_pBLSelection->m_RememberedUnits, leaving));
        EXPECT_FALSE(Names(local->m_HotkeyGroups[3], leaving));
        EXPECT_FALSE(Names(AI->m_LastOrderUnits, leaving));
        // What held it goes on with the one that is left.
        EXPECT_EQ(squad->GetLeader(), staying);
        EXPECT_EQ(squad->GetCenter(), staying->GetPosition());
        EXPECT_GT(squad->GetHitPoints(), 0.0f);
        if (bunker) {
            EXPECT_EQ(bunker->m_LoadedUnits, std::vector<BLUnit*>{staying});
            EXPECT_EQ(bunker->FindNearestOccupant(At(8, 8)), staying);
            bunker->UpdatePlacePositions();
            EXPECT_TRUE(bunker->HasFreePlaces());
            bunker->UnloadAll(false);
            EXPECT_TRUE(bunker->m_LoadedUnits.empty());
        }
        if (carrier) {
            EXPECT_EQ(carrier->m_LoadedUnits, std::vector<BLUnit*>{staying});
            // The carrier moves first and Update then has to bring its passenger along, so equal x
            // values show that the remaining soldier is still carried.
            carrier->SetPosition(At(5, 4));
            carrier->Update(1.0f);
            EXPECT_EQ(staying->GetPosition().x, carrier->GetPosition().x);
            EXPECT_EQ(carrier->GetFreePlaces(), 1);
            EXPECT_TRUE(carrier->UnloadUnits(carrier->m_LoadedUnits));
            EXPECT_TRUE(carrier->m_LoadedUnits.empty());
        }
        // Selecting the soldier that is left shows that the selection still works. The lists are
        // then emptied, because the next holder uses the same player and the same hot-key group 3.
        g_pBLSelection->DeselectAll(false);
        EXPECT_TRUE(g_pBLSelection->SelectUnit(staying));
        g_pBLSelection->DeselectAll(false);
        local->m_SelectedUnits.clear();
        local->m_HotkeyGroups[3].clear();
    }
}

} // namespace
