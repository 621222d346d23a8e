// A unit's element of the units file: the level form writes only what differs
// from the type's prototype, the saved-game form restores orders, selection,
// squads, health, mana, stasis and references; broken or hostile values are
// refused with the key named, and a file's players trade places when the
// local player plays side 0.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Data/TXMLDoc.h"
#include "Game/Units/UnitWorld.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_ProcessWorker.h"
#include "Simulation/Core/BL_Squad.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Map/BL_WalkableMap.h"
#include "Simulation/Match/BL_Player.h"
#include "World/Objects/BL_ChrEntity.h"

namespace UnitPersistenceTestFile {

namespace {

// The tests build units on a small map and push them through one of two round trips. The level
// form goes from Save to Load. The saved-game form goes from SaveState to LoadState, followed by
// ResolveReferences as a second pass, because references are ids that can only be turned into
// pointers once the units and groups they name exist. The fixture owns the documents, the path
// queue and the groups, while units go into the shared App.m_Units list. Fatal messages and path
// requests pile up across steps, so tests that count them empty those lists first.
constexpr float Cell = 100.0f;
// Positions the tests give to units and goals stay below 32 * 100 = 3200 on both axes; the largest
// coordinate used is 2100. Lower either constant only after checking those points.
constexpr int Side = 32;

// Names come back in document order, so comparing the result with a literal list checks the order
// of the keys and the absence of extra ones, not just their presence.
std::vector<std::string> ChildNames(TXMLNode* node) {
    std::vector<std::string> names;
    for (TXMLNode* child : TXMLGetChildren(node))
        names.push_back(child->GetName());
    return names;
}

class UnitPersistenceTest : public UnitWorld::Fixture {
protected:
    // Process keeps only a raw pointer to the worker made here. The destructor has to point it
    // back at the process's own worker, and does so in its body, before the Worker member is
    // destroyed.
    UnitPersistenceTest() {
        LoadTemplates();
        Worker = std::make_unique<BLProcessWorker>(false);
        Process.m_pWorker = Worker.get();
        AI = std::make_unique<BLAI>();
        UnitWorld::OpenMap(*AI, Side, Cell);
        Doc.reset(TXMLDoc::Create());
        // Root is a raw pointer into Doc and is shared by every element a test saves, so elements
        // from earlier saves in the same test stay in front of later ones.
        Root = Doc->CreateNode("Units");
        Doc->SetRoot(Root);
    }
    ~UnitPersistenceTest() override {
        // MakeGroup hands out plain pointers and nothing else here frees them.
        for (BLGroup* group : Groups)
            delete group;
        // Loading puts raw unit pointers into the players' selection and hot-key lists. They are
        // emptied here, ahead of the base fixture's own teardown, so the lists do not outlive the
        // units they name.
        for (auto& player : Process.m_Players) {
            player->m_SelectedUnits.clear();
            for (auto& hotkeys : player->m_HotkeyGroups)
                hotkeys.clear();
        }
        // This setting and the skirmish choice below are shared beyond one test. Tests change them
        // and do not all put them back, so the reset here keeps one test's choice from leaking
        // into the next.
        g_GameSettings.g_UseSquads = 0;
        App.m_SkirmishChoice = {};
        AI.reset();
        Process.m_pWorker = Process.m_OwnWorker.get();
    }
    // Gives a unit that already counts as placed and owned. Player 0 gets LocalCounted and any
    // other number gets OtherCounted, so ownership and player agree before a test changes
    // anything.
    BLUnit* Make(int type = 0, int player = 0) {
        BLUnit* unit = g_pBLAllUnits->CreateUnit(type, "", player, true);
        App.m_Units.push_back(unit);
        unit->SetOwnership(player == 0 ? BLOwnership::LocalCounted : BLOwnership::OtherCounted, 1);
        unit->m_bPlaced = true;
        return unit;
    }
    // A unit made from a saved element, as the units file's reader does.
    BLUnit* LoadSaved(TXMLNode* element) {
        // The unit starts with player -1, so its player has to come from the element. Only the
        // first pass runs here: references such as the current enemy stay unset until the caller
        // also calls ResolveReferences with the same element.
        BLUnit* unit = g_pBLAllUnits->CreateUnit(
            BLAllUnits::GetTypeId(element->GetAttribute("Type", "")), "", -1, false);
        App.m_Units.push_back(unit);
        unit->LoadState(element);
        return unit;
    }
    // An element parsed from text (the first child of a "Units" document).
    TXMLNode* Parse(const std::string& text) {
        // The text goes through a real file because the document is read from a path. Each call
        // overwrites the same file.
        const std::string path = Folders.Temp.Path + "/parsed.xml";
        FILE* file = std::fopen(path.c_str(), "wb");
        std::fputs(("<Units>" + text + "</Units>").c_str(), file);
        std::fclose(file);
        // Replacing Parsed destroys the document of the previous call, so an element returned
        // earlier must not be used after parsing another one. The result is null when the text
        // could not be read as a document.
        Parsed.reset(TXMLDoc::CreateFromFile(path));
        return Parsed ? Parsed->GetRoot("Units")->FindChild("Unit") : nullptr;
    }
    // Copies only the message texts, so a test can compare the whole list at once; that also
    // catches a second, unexpected message. The captions have to be checked separately.
    std::vector<std::string> FatalTexts() const {
        std::vector<std::string> texts;
        for (const UnitWorld::Fatal& fatal : UnitWorld::Fatals())
            texts.push_back(fatal.Text);
        return texts;
    }
    // The group stays owned by the fixture and lives until the test ends, so units may point at it
    // for the whole test.
    BLGroup* MakeGroup(int number) {
        auto* group = new BLGroup();
        group->m_nNumber = number;
        Groups.push_back(group);
        return group;
    }

    std::unique_ptr<BLProcessWorker> Worker;
    std::unique_ptr<BLAI> AI;
    // Doc holds what the tests save, Parsed holds what Parse read last. Keeping them apart lets a
    // test parse text without losing its saved elements.
    std::unique_ptr<TXMLDoc> Doc, Parsed;
    TXMLNode* Root = nullptr;
    std::vector<BLGroup*> Groups;
};

// These four keys are written even when nothing was changed, so a reader can count on them. Every
// other key is left out while its value equals the prototype's.
TEST_F(UnitPersistenceTest, AUnitEqualToItsPrototypeWritesOnlyTheMandatoryKeys) {
    BLUnit* unit = Make(0, 1);
    unit->m_sName = "Rifleman";
    unit->SetPosition(D3DXVECTOR3(450.0f, 0.0f, 650.0f));
    TXMLNode* element = unit->Save(Root);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetName(), "Unit");
    EXPECT_EQ(element->GetAttribute("Name", ""), "Rifleman");
    EXPECT_EQ(element->GetAttribute("Type", ""), BLAllUnits::GetTypeName(0));
    EXPECT_EQ(ChildNames(element),
              (std::vector<std::string>{"Position", "Rotation", "GroupNumber", "PlayerNumber"}));
    // The default of 7 is no player used here, so a missing key could not pass for the stored 1.
    EXPECT_EQ(element->GetChildInt("PlayerNumber", 7), 1);

    // Read back into a new unit of the type: the prototype's values.
    BLUnit* loaded = Make(0, 0);
    // The new unit was made for player 0 while the element says 1, so the player checked below can
    // only have come from the file.
    loaded->Load(element);
    const BLUnit* prototype = g_pBLAllUnits->GetPrototype(0);
    EXPECT_EQ(loaded->m_iPlayer, 1);
    EXPECT_EQ(loaded->m_sName, "Rifleman");
    EXPECT_EQ(loaded->GetPosition(), D3DXVECTOR3(450.0f, 0.0f, 650.0f));
    EXPECT_EQ(loaded->m_fDamage, prototype->m_fDamage);
    EXPECT_EQ(loaded->m_fSightRange, prototype->m_fSightRange);
    EXPECT_EQ(loaded->m_fMaxHealth, prototype->m_fMaxHealth);
    EXPECT_TRUE(loaded->m_bLevelUnit);
}

// The changed values are increments on top of what the prototype gives, so they differ from it
// whatever the type's template holds, and each must therefore show up as a key.
TEST_F(UnitPersistenceTest, ValuesThatDifferFromThePrototypeAreWrittenAndReadBack) {
    BLUnit* unit = Make(0, 0);
    unit->m_fDamage += 5.0f;
    unit->m_fAttackRadiusNear += 10.0f;
    unit->m_fAttackRadiusFar += 20.0f;
    unit->m_fSightRange += 30.0f;
    unit->m_bIsImportant = true;
    unit->m_fManaRegenSpeed = 2.5f;
    unit->m_iGroupNumber = 4;
    unit->SetScale(D3DXVECTOR3(2.0f, 2.0f, 2.0f));
    unit->SetRotation(D3DXVECTOR3(0.0f, 90.0f, 0.0f));
    TXMLNode* element = unit->Save(Root);
    EXPECT_EQ(
        ChildNames(element),
        (std::vector<std::string>{"Position", "Rotation", "Scale", "GroupNumber", "PlayerNumber",
                                  "Damage", "AttackRadiusNear", "AttackRadiusFar", "SightRange",
                                  "IsImportant", "ManaRegenSpeed"}));
    BLUnit* loaded = Make(0, 0);
    loaded->Load(element);
    EXPECT_EQ(loaded->m_fDamage, unit->m_fDamage);
    EXPECT_EQ(loaded->m_fAttackRadiusNear, unit->m_fAttackRadiusNear);
    EXPECT_EQ(loaded->m_fAttackRadiusFar, unit->m_fAttackRadiusFar);
    EXPECT_EQ(loaded->m_fSightRange, unit->m_fSightRange);
    EXPECT_TRUE(loaded->m_bIsImportant);
    EXPECT_EQ(loaded->m_fManaRegenSpeed, 2.5f);
    // No group with number 4 exists in this test: the number is kept as written, without looking
    // the group up.
    EXPECT_EQ(loaded->m_iGroupNumber, 4);
    ASSERT_NE(loaded->m_pModel, nullptr);
    EXPECT_EQ(loaded->m_pModel->m_vScale, D3DXVECTOR3(2.0f, 2.0f, 2.0f));
    EXPECT_EQ(loaded->GetRotation(), D3DXVECTOR3(0.0f, 90.0f, 0.0f));
}

// The element's Type is never looked at here, because Load fills units that already exist. That
// lets the same element be applied to a unit of type 53 and to one of type 0, so only the type can
// explain the different group numbers.
TEST_F(UnitPersistenceTest, LevelFileDefaultsAndTypesWithoutGroups) {
    // Scale 0, 0, 0 is no scale; neutral types 51 and 53 never keep a group;
    // MaxHealth and SpecialHealth set the health.
    TXMLNode* element = Parse(R"(<Unit Name="C" Type="X">
        <Scale x="0" y="0" z="0"/><GroupNumber x="5"/>
        <MaxHealth x="500"/><SpecialHealth x="120"/></Unit>)");
    ASSERT_NE(element, nullptr);
    BLUnit* cover = Make(53, 0);
    // The scale is noted before loading, because 0, 0, 0 must leave the model as it was and not
    // shrink it to nothing.
    const D3DXVECTOR3 scale = cover->m_pModel ? cover->m_pModel->m_vScale : D3DXVECTOR3(1, 1, 1);
    cover->Load(element);
    EXPECT_EQ(cover->m_iGroupNumber, -1);
    if (cover->m_pModel) {
        EXPECT_EQ(cover->m_pModel->m_vScale, scale);
    }
    EXPECT_EQ(cover->m_fMaxHealth, 500.0f);
    // The health follows SpecialHealth and is not filled up to the new maximum: 120 out of 500.
    EXPECT_EQ(cover->m_fHealth, 120.0f);
    BLUnit* rifleman = Make(0, 0);
    rifleman->Load(element);
    EXPECT_EQ(rifleman->m_iGroupNumber, 5);
}

TEST_F(UnitPersistenceTest, PlayersTradePlacesWhenTheLocalPlayerPlaysSideZero) {
    // Players in this test run from -1 to 1, so -2 can stand for "keeps the player it had" without
    // clashing with a real number.
    constexpr int Unchanged = -2;
    // Keys is placed inside the unit's element as it stands. A PlayerNumber of -1 leaves the
    // choice to CombatSide, and the swap applies to that result too: humans give player 0, which
    // becomes 1 when the local player has side 0.
    struct Case {
        bool SideZero;
        const char* Keys;
        int Player;
    };
    // Player 0 plays the humans (side 1) unless the skirmish chose side 0.
    const Case cases[] = {
        {false, R"(<PlayerNumber x="0"/>)", 0},
        {false, R"(<PlayerNumber x="1"/>)", 1},
        {true, R"(<PlayerNumber x="0"/>)", 1},
        {true, R"(<PlayerNumber x="1"/>)", 0},
        {false, R"(<PlayerNumber x="-1"/><CombatSide side="humans"/>)", 0},
        {false, R"(<PlayerNumber x="-1"/><CombatSide side="demons"/>)", 1},
        {true, R"(<PlayerNumber x="-1"/><CombatSide side="humans"/>)", 1},
        {true, R"(<PlayerNumber x="-1"/><CombatSide side="neutrals"/>)", Unchanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Keys) + (c.SideZero ? " side 0" : ""));
        // The skirmish choice and the side of player 0 are set together, so both tell the loader
        // the same story in each case.
        App.m_SkirmishChoice.Skirmish = c.SideZero;
        App.m_SkirmishChoice.Side = 0;
        if (c.SideZero)
            Process.m_Players[0]->SetCombatSide(0);
        else
            Process.m_Players[0]->SetCombatSide(1);
        BLUnit* unit = g_pBLAllUnits->CreateUnit(0, "", -1, true);
        App.m_Units.push_back(unit);
        // The player is read back from the new unit instead of being assumed, as the neutral case
        // is about keeping whatever was there.
        const int before = unit->m_iPlayer;
        unit->Load(Parse(std::string("<Unit Type=\"RussianInfantry\">") + c.Keys + "</Unit>"));
        EXPECT_EQ(unit->m_iPlayer, c.Player == Unchanged ? before : c.Player);
    }
    // The last cases leave player 0 on side 0. The destructor resets the skirmish choice but not
    // this side, so it is put back here.
    Process.m_Players[0]->SetCombatSide(1);
}

// Nearly every saved field gets a value of its own, so a field that is dropped or swapped with
// another shows up. The references point at four separate helpers, among them a group, which
// travels through a different attribute than the units do.
TEST_F(UnitPersistenceTest, ASavedStateIsRestoredAfterResolvingReferences) {
    g_GameSettings.g_UseSquads = 1;
    BLUnit* enemy = Make(0, 1);
    BLUnit* mother = Make(0, 0);
    BLUnit* bunker = Make(0, 0);
    BLGroup* group = MakeGroup(6);
    BLUnit* unit = Make(0, 0);
    unit->SetPosition(D3DXVECTOR3(1550.0f, 0.0f, 1550.0f)); // a free cell: it can hold there
    unit->m_iUnitState = BLUnitState::Move;
    unit->m_iMoveType = 3;
    unit->m_FinishPoints = {D3DXVECTOR3(1200.0f, 0.0f, 1300.0f)};
    unit->m_bHold = true;
    unit->SetSelectionFlag(1);
    unit->m_iSquad = 2;
    // Only the unit's own list is filled here. The local player's hot-key groups 3 and 7 must be
    // filled by loading, which is checked further down.
    unit->m_HotkeyGroupIndices = {3, 7};
    unit->m_fHealth = 40.0f;
    unit->m_fCurrentMana = 55.5f;
    unit->m_fManaRegenSpeed = 1.25f;
    unit->m_iIterPointNumber = 4;
    unit->m_iArmor = 3;
    unit->SetCurrentEnemy(enemy);
    unit->m_pMousePointUnit = enemy;
    unit->m_pMotherBuildingUnit = mother;
    unit->m_pBunker = bunker;
    unit->m_iBunkerPlaceNumber = 7;
    unit->m_iBackupGroup = 5;
    unit->m_bSetNoWalkAsSoonAsPossible = true;
    unit->m_iStasisState = 2;
    unit->m_fStasisStateTime = 1.5f;
    unit->m_fStasisStateAlphaTime = 0.75f;
    unit->m_bScriptBlink = true;
    unit->m_bNotEnemy = true;
    unit->m_pEnemyGroup = group;
    // One above the prototype's value, wrapped so that it stays within 0 to 6: a 2 becomes 3 and a
    // 6 becomes 0. It therefore always differs from what a new unit of the type starts with.
    unit->m_iSpeciesState = (g_pBLAllUnits->GetPrototype(0)->m_iSpeciesState + 1) % 7;
    unit->m_bImmortal = true;
    // The id is copied now because the unit is deleted before the loaded one is compared with it.
    const std::int32_t id = unit->m_nLoadId;

    TXMLNode* element = unit->SaveState(Root);
    ASSERT_NE(element, nullptr);
    // Passing false only looks for the State element, so a save that failed to write one gives
    // null instead of a fresh empty element.
    TXMLNode* state = BLUnit::GetStateElement(element, false);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(ChildNames(state), (std::vector<std::string>{"Active",
                                                           "UnitState",
                                                           "Hold",
                                                           "MoveType",
                                                           "FinishPoint",
                                                           "Selected",
                                                           "SquadNumber",
                                                           "QuickSquads",
                                                           "CurrentHealth",
                                                           "CurrentMana",
                                                           "ManaRegenSpeed",
                                                           "IterPointNumber",
                                                           "Armor",
                                                           "InTransport",
                                                           "BunkerPlaceNumber",
                                                           "BackupGroup",
                                                           "CombatSideState",
                                                           "PlayerNumberState",
                                                           "bSetNoWalkAsSoonAsPossible",
                                                           "StasisState",
                                                           "StasisStateTime",
                                                           "StasisStateAlphaTime",
                                                           "bScriptBlink",
                                                           "bNotEnemy",
                                                           "SpeciesState",
                                                           "m_bImmortal",
                                                           "fGrenadeTimeRemain"}));
    EXPECT_EQ(state->GetAttribute("Id", ""), std::to_string(id));
    // References are stored as id strings in attributes of State, not as child elements, which is
    // why they are missing from the list of children above.
    EXPECT_EQ(state->GetAttribute("CurrentEnemy", ""), enemy->GetIdString());
    EXPECT_EQ(state->GetAttribute("m_pEnemyGroup", ""), group->GetIdString());

    // The saved unit is gone; a new one takes its id back.
    std::erase(App.m_Units, unit);
    // The unit leaves the list before it is deleted, so the list never holds a dead pointer. It
    // must be gone before loading, or its id would still be in use when the new unit claims it.
    delete unit;
    BLUnit* loaded = LoadSaved(element);
    EXPECT_EQ(loaded->m_nLoadId, id);
    EXPECT_EQ(BLLoadIdGenerator::Find(static_cast<std::uint32_t>(id)), loaded);
    EXPECT_EQ(loaded->GetCurrentEnemy(), nullptr); // until references resolve
    // The second pass reads the same element again. The enemy, mother building, bunker and group
    // are still alive under the ids that were written, so each can be found.
    loaded->ResolveReferences(element);

    EXPECT_EQ(loaded->GetOwnership(), BLOwnership::LocalCounted);
    EXPECT_EQ(loaded->m_iMoveType, 3);
    EXPECT_TRUE(loaded->m_bHold);
    EXPECT_TRUE(loaded->m_FinishPoints.empty()); // held: it stays
    EXPECT_NE(loaded->GetSelectionFlag(), 0);
    // The whole list is compared, so this also shows that the deleted unit did not stay selected
    // beside the new one.
    EXPECT_EQ(Process.m_pLocalPlayer->m_SelectedUnits, std::vector<BLUnit*>{loaded});
    EXPECT_EQ(loaded->m_iSquad, 2);
    EXPECT_EQ(loaded->m_HotkeyGroupIndices, (std::vector<int>{3, 7}));
    EXPECT_EQ(Process.m_pLocalPlayer->m_HotkeyGroups[3], std::vector<BLUnit*>{loaded});
    EXPECT_EQ(Process.m_pLocalPlayer->m_HotkeyGroups[7], std::vector<BLUnit*>{loaded});
    EXPECT_EQ(loaded->m_fHealth, 40.0f);
    EXPECT_EQ(loaded->m_fCurrentMana, 55.5f);
    EXPECT_EQ(loaded->m_fManaRegenSpeed, 1.25f);
    EXPECT_EQ(loaded->m_iIterPointNumber, 4);
    EXPECT_EQ(loaded->m_iArmor, 3);
    EXPECT_EQ(loaded->GetCurrentEnemy(), enemy);
    EXPECT_EQ(loaded->m_pMousePointUnit, enemy);
    EXPECT_EQ(loaded->m_pMotherBuildingUnit, mother);
    EXPECT_EQ(loaded->m_pBunker, bunker);
    EXPECT_EQ(loaded->m_iBunkerPlaceNumber, 7);
    EXPECT_EQ(loaded->m_iBackupGroup, 5);
    EXPECT_TRUE(loaded->m_bSetNoWalkAsSoonAsPossible);
    EXPECT_EQ(loaded->m_iStasisState, 2);
    EXPECT_EQ(loaded->m_fStasisStateTime, 1.5f);
    EXPECT_EQ(loaded->m_fStasisStateAlphaTime, 0.75f);
    EXPECT_TRUE(loaded->m_bScriptBlink);
    EXPECT_TRUE(loaded->m_bNotEnemy);
    EXPECT_EQ(loaded->m_pEnemyGroup, group);
    EXPECT_EQ(loaded->m_iSpeciesState, (g_pBLAllUnits->GetPrototype(0)->m_iSpeciesState + 1) % 7);
    EXPECT_TRUE(loaded->m_bImmortal);
    EXPECT_TRUE(FatalTexts().empty());
}

// A route is not saved point by point. Only its final goal is written, and loading asks for a new
// path to it.
TEST_F(UnitPersistenceTest, AMovingUnitIsSentToItsFinishPointAgain) {
    BLUnit* unit = Make(0, 0);
    unit->m_iUnitState = BLUnitState::Move;
    unit->m_iMoveType = 2;
    // With two destinations waiting, the last one is the goal: 1500, 1700 is written as
    // FinishPoint and 900, 900 is dropped.
    unit->m_PendingDestinations = {D3DXVECTOR3(900.0f, 0.0f, 900.0f),
                                   D3DXVECTOR3(1500.0f, 0.0f, 1700.0f)};
    TXMLNode* state = BLUnit::GetStateElement(unit->SaveState(Root), false);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->GetChildInt("UnitState", 0), ToInt(BLUnitState::Move));
    EXPECT_EQ(state->GetChildVector3("FinishPoint", 0, 0, 0), D3DXVECTOR3(1500.0f, 0.0f, 1700.0f));

    BLUnit* loaded = LoadSaved(Root->FindChild("Unit"));
    EXPECT_EQ(loaded->m_iMoveType, 2);
    // The destination goes to the path finder afresh.
    ASSERT_EQ(AI->m_IncomingRequests.size(), 1u);
    EXPECT_EQ(AI->m_IncomingRequests.front().Unit, loaded);
    EXPECT_EQ(AI->m_IncomingRequests.front().Target, D3DXVECTOR3(1500.0f, 0.0f, 1700.0f));

    // Still on its way with no destination left in its route: on its last
    // leg (bound for its move target), or ordered and waiting for its path
    // (bound for the path's target). Written moving, bound for that point.
    struct OnItsWay {
        // Name only labels the case in a failure message. Sent chooses whether the goal is known
        // from a queued path request or from the model's move target.
        const char* Name;
        bool Sent;
    };
    for (const OnItsWay& c : {OnItsWay{"on its last leg", false}, OnItsWay{"ordered", true}}) {
        SCOPED_TRACE(c.Name);
        BLUnit* walker = Make(0, 0);
        walker->SetPosition(D3DXVECTOR3(500.0f, 0.0f, 500.0f));
        const D3DXVECTOR3 goal(2100.0f, 0.0f, 900.0f);
        if (c.Sent) {
            // The model's target is set to where the unit already stands, so the goal that gets
            // written can only come from the pending path request.
            walker->m_pModel->SetMoveTarget(walker->GetPosition());
            AI->SendUnitToPoint(walker, goal);
        } else {
            walker->m_iUnitState = BLUnitState::Move;
            walker->m_pModel->SetMoveTarget(goal);
        }
        TXMLNode* element = walker->SaveState(Root);
        {
            // This drops both the request left over from the earlier load and the order just given
            // to the walker, so the single request counted below must come from loading. The inner
            // block releases the lock before LoadSaved queues that request.
            std::lock_guard incoming(AI->m_IncomingLock);
            AI->m_IncomingRequests.clear();
        }
        TXMLNode* saved = BLUnit::GetStateElement(element, false);
        EXPECT_EQ(saved->GetChildInt("UnitState", 0), ToInt(BLUnitState::Move));
        EXPECT_EQ(saved->GetChildVector3("FinishPoint", 0, 0, 0), goal);
        BLUnit* again = LoadSaved(element);
        ASSERT_EQ(AI->m_IncomingRequests.size(), 1u);
        EXPECT_EQ(AI->m_IncomingRequests.front().Unit, again);
        EXPECT_EQ(AI->m_IncomingRequests.front().Target, goal);
        std::lock_guard incoming(AI->m_IncomingLock);
        AI->m_IncomingRequests.clear();
    }

    // Moving with no destination left: written as standing.
    BLUnit* arrived = Make(0, 0);
    arrived->m_iUnitState = BLUnitState::Move;
    TXMLNode* standing = BLUnit::GetStateElement(arrived->SaveState(Root), false);
    EXPECT_EQ(standing->GetChildInt("UnitState", 0), ToInt(BLUnitState::Idle));
    // A standing unit carries neither key, so nothing in the file can send it off when it is
    // loaded.
    EXPECT_EQ(standing->FindChild("MoveType"), nullptr);
    EXPECT_EQ(standing->FindChild("FinishPoint"), nullptr);

    // Bound for exactly the origin, which the loader refuses: written as
    // standing, so the game still loads.
    BLUnit* lost = Make(0, 0);
    lost->m_iUnitState = BLUnitState::Move;
    lost->m_PendingDestinations = {D3DXVECTOR3(0.0f, 0.0f, 0.0f)};
    TXMLNode* origin = lost->SaveState(Root);
    EXPECT_EQ(BLUnit::GetStateElement(origin, false)->GetChildInt("UnitState", 0),
              ToInt(BLUnitState::Idle));
    // Messages are cleared just before loading so the check below speaks for this load alone.
    UnitWorld::Fatals().clear();
    LoadSaved(origin);
    EXPECT_TRUE(UnitWorld::Fatals().empty());
}

// The member is saved although the order went to the leader: the target belongs to the squad, and
// any member's element can carry it back. Loading passes it on through the squad instead of
// leaving it with one unit.
TEST_F(UnitPersistenceTest, ASquadsTargetGoesToItsLeaderAndABunkerLengthensTheReach) {
    BLUnit* target = Make(0, 1);
    BLUnit* leader = Make(0, 0);
    BLUnit* member = Make(0, 0);
    BLUnit* bunker = Make(0, 0);
    BLSquad squad(0);
    squad.AddUnit(leader, true);
    squad.AddUnit(member, true);
    leader->OrderAttack(target); // kept by the squad
    // In a bunker the unit reaches 1.1 times as far as its prototype: its
    // own far radius is written.
    member->m_pBunker = bunker;
    TXMLNode* element = member->SaveState(Root);
    TXMLNode* state = BLUnit::GetStateElement(element, false);
    ASSERT_NE(state->FindChild("SquadMousePointUnit"), nullptr);
    EXPECT_EQ(state->FindChild("SquadMousePointUnit")->GetAttribute("id", ""),
              target->GetIdString());
    // A radius equal to the prototype's is normally left out, as the test of the mandatory keys
    // shows. Here it has to be written, and the default of -1 makes a missing key fail the check.
    EXPECT_EQ(element->GetChildFloat("AttackRadiusFar", -1.0f),
              g_pBLAllUnits->GetPrototype(0)->m_fAttackRadiusFar);

    // The old member leaves and the squad's target is cleared, so a target found after loading can
    // only have come from the saved element.
    squad.RemoveUnit(member);
    squad.m_pMousePointUnit = nullptr;
    BLUnit* loaded = LoadSaved(element);
    // The order matters: the unit joins the squad before its references are resolved, so the
    // target has a squad to go to. Once handed over, the unit's own copy is null again.
    squad.AddUnit(loaded, true); // already linked: the squad takes it at once
    loaded->ResolveReferences(element);
    EXPECT_EQ(loaded->m_pSquadMousePointUnit, nullptr);
    EXPECT_EQ(squad.m_pMousePointUnit, target);
    EXPECT_EQ(leader->GetMousePointUnit(), target);
    EXPECT_EQ(loaded->GetMousePointUnit(), target);
    EXPECT_EQ(loaded->m_pBunker, bunker);
    // The squad is a local of this test while the units live on in App.m_Units, so both leave it
    // before it goes out of scope.
    squad.RemoveUnit(loaded);
    squad.RemoveUnit(leader);

    // Outside a squad the target is kept but nobody is ordered.
    BLUnit* alone = Make(0, 0);
    alone->OrderAttack(target);
    EXPECT_EQ(
        BLUnit::GetStateElement(alone->SaveState(Root), false)->FindChild("SquadMousePointUnit"),
        nullptr);
}

// Zero mana is stored by leaving the key out. Loading must therefore read a missing CurrentMana as
// 0 and not keep whatever a new unit starts with.
TEST_F(UnitPersistenceTest, AUnitWithoutManaComesBackWithout) {
    BLUnit* unit = Make(0, 0);
    unit->m_fCurrentMana = 0.0f;
    TXMLNode* element = unit->SaveState(Root);
    EXPECT_EQ(BLUnit::GetStateElement(element, false)->FindChild("CurrentMana"), nullptr);
    BLUnit* loaded = LoadSaved(element);
    EXPECT_EQ(loaded->m_fCurrentMana, 0.0f);
}

TEST_F(UnitPersistenceTest, DeadUnitsAreNotWrittenExceptTheNeutralCover) {
    BLUnit* dead = Make(0, 0);
    dead->SetHealth(0.0f);
    EXPECT_EQ(dead->SaveState(Root), nullptr);
    // This unit's health is untouched; its state alone keeps it out of the file.
    BLUnit* dying = Make(0, 0);
    dying->m_iUnitState = BLUnitState::Die;
    EXPECT_EQ(dying->SaveState(Root), nullptr);
    BLUnit* cover = Make(53, 0);
    cover->SetHealth(0.0f);
    EXPECT_NE(cover->SaveState(Root), nullptr);
    // Only the cover left an element under Root. A unit that is refused must not leave an empty
    // one behind, which would be loaded as a unit later.
    EXPECT_EQ(ChildNames(Root).size(), 1u);
}

// A stored zero differs from a missing key: the unit comes back with no health and can no longer
// be targeted, instead of with the health of its type.
TEST_F(UnitPersistenceTest, CurrentHealthZeroRestoresADeadUnit) {
    TXMLNode* element = Parse(R"(<Unit Type="RussianInfantry"><PlayerNumber x="0"/>
        <State><Active x="1"/><UnitState x="1"/><CurrentHealth x="0"/></State></Unit>)");
    BLUnit* unit = LoadSaved(element);
    EXPECT_EQ(unit->m_fHealth, 0.0f);
    EXPECT_FALSE(unit->IsTargetable());
    ASSERT_NE(unit->m_pModel, nullptr);
    EXPECT_EQ(unit->m_pModel->m_fAnimSpeed, 1000.0f);
}

// Only standing and appearing are set again from a saved state; the other
// states in range, both ends included, load without a complaint and leave
// the unit as it was.
TEST_F(UnitPersistenceTest, SavedUnitStatesInRangeLoadWithoutAComplaint) {
    // Stored is the number in the file and After the state the unit must end in. State 2, moving,
    // is not in the table because it also needs a move type and a finish point.
    const struct {
        int Stored;
        BLUnitState After;
    } cases[] = {
        {0, BLUnitState::Turn},   {1, BLUnitState::Idle},  {3, BLUnitState::Turn},
        {8, BLUnitState::Appear}, {14, BLUnitState::Turn}, {21, BLUnitState::Turn},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stored);
        UnitWorld::Fatals().clear();
        TXMLNode* element = Parse("<Unit Type=\"RussianInfantry\"><State><Active x=\"1\"/>"
                                  "<UnitState x=\"" +
                                  std::to_string(c.Stored) + "\"/></State></Unit>");
        ASSERT_NE(element, nullptr);
        BLUnit* unit = g_pBLAllUnits->CreateUnit(0, "", -1, false);
        App.m_Units.push_back(unit);
        // LoadSaved cannot be used here, since the state has to be set between creating the unit
        // and loading it. Starting from Turn gives "left as it was" a visible value: a stored 14
        // leaves Turn, while a stored 8 changes it to Appear.
        unit->m_iUnitState = BLUnitState::Turn;
        unit->LoadState(element);
        EXPECT_TRUE(FatalTexts().empty());
        EXPECT_EQ(unit->m_iUnitState, c.After);
    }
}

// Where a value has limits, the cases sit just outside them: states run from 0 to 21, so -1 and 22
// are refused, and bunker places from -1 to 9, so -2 and 10 are. Text such as 1e999 is well formed
// but too large for a floating-point number, so it counts as not finite, and 1e30 does not fit an
// integer.
TEST_F(UnitPersistenceTest, BrokenSavedValuesAreRefusedNamingTheKey) {
    struct Case {
        // State goes inside the State element and Unit directly under the unit's own element. The
        // two are read by different methods, which is why the expected messages name either
        // LoadState or Load.
        const char* State;
        const char* Unit;
        const char* Fatal;
    };
    const Case cases[] = {
        {R"(<UnitState x="-1"/>)", "", "BLUnit::LoadState, Unit with unknown State!!!"},
        {R"(<UnitState x="22"/>)", "", "BLUnit::LoadState, Unit with unknown State!!!"},
        {R"(<UnitState x="2"/><MoveType x="-1"/><FinishPoint x="5" y="0" z="5"/>)", "",
         "BLUnit::LoadState, Unit's MoveType incorrect!!!"},
        {R"(<UnitState x="2"/><MoveType x="1"/><FinishPoint x="0" y="0" z="0"/>)", "",
         "BLUnit::LoadState, Unit's FinishPoint incorrect!!!"},
        {R"(<UnitState x="1"/><QuickSquads><QuickSquadNumber x="-1"/></QuickSquads>)", "",
         "BLUnit::LoadState, QuickSquadNumber<0!!!"},
        {R"(<UnitState x="1"/><Active x="6"/>)", "",
         "BLUnit::LoadState, Unit's Active incorrect!!!"},
        {R"(<UnitState x="1"/><Active x="-1"/>)", "",
         "BLUnit::LoadState, Unit's Active incorrect!!!"},
        {R"(<UnitState x="1"/><StasisState x="4"/>)", "",
         "BLUnit::LoadState, Unit's StasisState incorrect!!!"},
        {R"(<UnitState x="1"/><StasisState x="-1"/>)", "",
         "BLUnit::LoadState, Unit's StasisState incorrect!!!"},
        {R"(<UnitState x="1"/><BunkerPlaceNumber x="10"/>)", "",
         "BLUnit::LoadState, Unit's BunkerPlaceNumber incorrect!!!"},
        {R"(<UnitState x="1"/><BunkerPlaceNumber x="-2"/>)", "",
         "BLUnit::LoadState, Unit's BunkerPlaceNumber incorrect!!!"},
        {R"(<UnitState x="1"/><CurrentHealth x="nan"/>)", "",
         "BLUnit::LoadState, Unit's CurrentHealth is not a finite number!!!"},
        {R"(<UnitState x="1"/><StasisStateTime x="inf"/>)", "",
         "BLUnit::LoadState, Unit's StasisStateTime is not a finite number!!!"},
        {R"(<UnitState x="1"/><CurrentMana x="1e999"/>)", "",
         "BLUnit::LoadState, Unit's CurrentMana is not a finite number!!!"},
        {R"(<UnitState x="2"/><MoveType x="1"/><FinishPoint x="nan" y="0" z="5"/>)", "",
         "BLUnit::LoadState, Unit's FinishPoint is not a finite number!!!"},
        {R"(<UnitState x="1"/><IterPointNumber x="1e30"/>)", "",
         "BLUnit::LoadState, Unit's IterPointNumber incorrect!!!"},
        {R"(<UnitState x="1"/><PlayerNumberState x="2"/>)", "",
         "BLUnit::LoadState, Unit's PlayerNumberState incorrect!!!"},
        {R"(<UnitState x="1"/>)", R"(<PlayerNumber x="99"/>)",
         "BLUnit::Load, Unit's PlayerNumber incorrect!!!"},
        {R"(<UnitState x="1"/>)", R"(<PlayerNumber x="-7"/>)",
         "BLUnit::Load, Unit's PlayerNumber incorrect!!!"},
        {R"(<UnitState x="1"/>)", R"(<Position x="nan" y="0" z="0"/>)",
         "BLUnit::Load, Unit's Position is not a finite number!!!"},
        {R"(<UnitState x="1"/>)", R"(<Damage x="-inf"/>)",
         "BLUnit::Load, Unit's Damage is not a finite number!!!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Unit) + c.State);
        UnitWorld::Fatals().clear();
        // Cleared for each case so the check below can show that a refused move type or finish
        // point sends no path request.
        AI->m_IncomingRequests.clear();
        TXMLNode* element = Parse(std::string("<Unit Type=\"RussianInfantry\">") + c.Unit +
                                  "<State>" + c.State + "</State></Unit>");
        ASSERT_NE(element, nullptr);
        BLUnit* unit = LoadSaved(element);
        // Exactly one message is expected: one broken value must not set off further complaints,
        // and the rest of the element must still be accepted.
        EXPECT_EQ(FatalTexts(), std::vector<std::string>{c.Fatal});
        EXPECT_EQ(UnitWorld::Fatals().front().Caption, "Error");
        // The refused value is not taken.
        EXPECT_TRUE(std::isfinite(unit->m_fHealth));
        EXPECT_TRUE(std::isfinite(unit->m_fStasisStateTime));
        EXPECT_TRUE(std::isfinite(unit->m_fCurrentMana));
        EXPECT_TRUE(std::isfinite(unit->GetPosition().x));
        EXPECT_TRUE(std::isfinite(unit->m_fDamage));
        EXPECT_GE(unit->m_iStasisState, 0);
        EXPECT_LE(unit->m_iStasisState, 3);
        EXPECT_GE(unit->m_iBunkerPlaceNumber, -1);
        EXPECT_LE(unit->m_iBunkerPlaceNumber, BLUnit::MaxBunkerPlace);
        // The Active key is read into the ownership, whose values run from 0 to 5; the cases with
        // 6 and -1 must not get through.
        EXPECT_GE(ToInt(unit->GetOwnership()), 0);
        EXPECT_LE(ToInt(unit->GetOwnership()), 5);
        EXPECT_TRUE(AI->m_IncomingRequests.empty());
        EXPECT_GE(unit->m_iPlayer, -1);
        EXPECT_LE(unit->m_iPlayer, 1);
    }
    AI->m_IncomingRequests.clear();
}

// Unlike a broken value, a reference that leads nowhere is no reason for a fatal message: it is
// dropped and the pointer stays null. Looking up an id must also check what kind of object it
// names, since units and groups take their ids from the same table.
TEST_F(UnitPersistenceTest, HostileReferencesAndNumbersLeaveTheUnitSound) {
    BLUnit* target = Make(0, 1);
    BLGroup* group = MakeGroup(2);
    const std::string unitId = target->GetIdString(), groupId = group->GetIdString();
    // References to nothing, to a group where a unit belongs, to a unit
    // where a group belongs, beyond the table, not numbers; a quick-group
    // number past the ten groups is kept on the unit only.
    TXMLNode* element =
        Parse("<Unit Type=\"RussianInfantry\"><State Id=\"999999\" CurrentEnemy=\"" + groupId +
              "\" MousePointUnit=\"4294967295\" MotherBuildingUnit=\"abc\" Bunker=\"-5\" "
              "m_pEnemyGroup=\"" +
              unitId +
              "\"><UnitState x=\"1\"/><QuickSquads><QuickSquadNumber x=\"2147483647\"/>"
              "</QuickSquads><SquadMousePointUnit id=\"" +
              groupId + "\"/></State></Unit>");
    ASSERT_NE(element, nullptr);
    BLUnit* unit = LoadSaved(element);
    unit->ResolveReferences(element);
    EXPECT_EQ(unit->GetCurrentEnemy(), nullptr);
    EXPECT_EQ(unit->m_pMousePointUnit, nullptr);
    EXPECT_EQ(unit->m_pMotherBuildingUnit, nullptr);
    EXPECT_EQ(unit->m_pBunker, nullptr);
    EXPECT_EQ(unit->m_pEnemyGroup, nullptr);
    EXPECT_EQ(unit->m_pSquadMousePointUnit, nullptr);
    // The number is the largest a 32-bit int can hold. It is kept on the unit, but using it as an
    // index into the player's hot-key groups would run far past their end, so those must all stay
    // empty.
    EXPECT_EQ(unit->m_HotkeyGroupIndices, std::vector<int>{2147483647});
    for (const auto& hotkeys : Process.m_pLocalPlayer->m_HotkeyGroups)
        EXPECT_TRUE(hotkeys.empty());
    EXPECT_TRUE(FatalTexts().empty());
    // The unit may have taken the id 999999 from its element. It is removed and deleted before the
    // table is trimmed, so no living unit still needs that high entry.
    std::erase(App.m_Units, unit);
    delete unit;
    BLLoadIdGenerator::TrimTable();
}

TEST_F(UnitPersistenceTest, NoUnitSitsInABunkerThatSitsInIt) {
    BLUnit* a = Make(0, 0);
    BLUnit* b = Make(0, 0);
    // Writes an element that holds nothing but the Bunker reference and resolves it at once, so
    // the order of the calls below decides which link is made first.
    const auto resolve = [&](BLUnit* unit, BLUnit* bunker) {
        TXMLNode* element = Root->AddChild("Unit");
        BLUnit::GetStateElement(element, true)->SetAttribute("Bunker", bunker->GetIdString());
        unit->ResolveReferences(element);
    };
    resolve(a, a);
    EXPECT_EQ(a->m_pBunker, nullptr);
    resolve(a, b);
    // The link from a to b already exists, so this one would close a loop and is refused. The
    // first link wins; with the two calls swapped, b would sit in a instead.
    resolve(b, a);
    EXPECT_EQ(a->m_pBunker, b);
    EXPECT_EQ(b->m_pBunker, nullptr);
    a->SetOwnership(BLOwnership::LocalUncounted, 1); // would never return with a loop
    // The change made on a reached b as well: a unit passes its ownership on to the bunker it sits
    // in, and that walk is what needs a chain without loops.
    EXPECT_EQ(b->GetOwnership(), BLOwnership::LocalUncounted);
}

TEST_F(UnitPersistenceTest, ReadUnitReferenceChangesTheReferenceOnlyForAUnit) {
    BLUnit* unit = Make(0, 0);
    BLUnit* other = Make(0, 1);
    BLGroup* group = MakeGroup(1);
    TXMLNode* element = Root->AddChild("State");
    element->SetAttribute("A", other->GetIdString());
    element->SetAttribute("G", group->GetIdString());
    element->SetAttribute("Z", "0");
    // The reference starts at a real unit rather than null, so "left unchanged" can be told apart
    // from "set to nothing" in the checks that follow.
    BLUnit* reference = unit;
    BLUnit::ReadUnitReference(element, "Missing", reference);
    EXPECT_EQ(reference, unit);
    // An id of 0 names no unit and is treated like a missing attribute: the reference keeps its
    // value.
    BLUnit::ReadUnitReference(element, "Z", reference);
    EXPECT_EQ(reference, unit);
    BLUnit::ReadUnitReference(element, "G", reference);
    EXPECT_EQ(reference, unit);
    BLUnit::ReadUnitReference(element, "A", reference);
    EXPECT_EQ(reference, other);

    EXPECT_EQ(BLUnit::GetStateElement(Root, false), element);
    // A parent without a State element gives null unless creation is asked for. Asking twice must
    // return the element made the first time, or a unit would end up with two State elements.
    TXMLNode* bare = Root->AddChild("Unit");
    EXPECT_EQ(BLUnit::GetStateElement(bare, false), nullptr);
    TXMLNode* made = BLUnit::GetStateElement(bare, true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetName(), "State");
    EXPECT_EQ(BLUnit::GetStateElement(bare, true), made);
}

} // namespace

} // namespace UnitPersistenceTestFile
