// The match: queued tasks and their patrol reversal, the game process's
// players, end of match and options, the player's state and "Player"
// element, the order decisions, the formation planner's pure parts, the
// drag facing on a fake clock and the infantry reactions' first steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <set>

#include "AI/BL_Brain.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Util.h"
#include "Game/Units/UnitWorld.h"
#include "Simulation/Core/BL_UpgradeManager.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Map/BL_WalkableMap.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Task.h"
#include "Simulation/Buildings/BL_Hierarchy.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_Obstacles.h"
#include "Simulation/Core/BL_ProcessWorker.h"
#include "Terrain/ZK_Terrain.h"
#include "UI/Frame/BL_GameUI.h"
#include "UI/Frame/BL_UITemplate.h"
#include "UI/HUD/BL_HUDInterface.h"
#include "Units/Factions/BL_RussianBMP.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Types/BL_BuildingUnit.h"
#include "Units/Types/BL_NeutralBunker.h"
#include "Units/Types/BL_TransportUnit.h"
#include "World/Environment/BL_Terrain.h"
#include "Presentation/Input/BL_Input.h"
#include "World/Objects/BL_ChrEntity.h"
#include "Presentation/Overlay/BL_Selection.h"

namespace MatchTestFile {

namespace {

using UnitWorld::Fatal;
using UnitWorld::Fatals;

// Compares the three components exactly, with no tolerance. It suits points that are copied
// unchanged or hold round numbers; results that went through arithmetic are checked with
// EXPECT_NEAR or EXPECT_FLOAT_EQ instead.
bool Same(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// ---- Tasks ----

TEST(TaskTest, APatrolLegReversesAndBack) {
    const BLTask fresh(0);
    EXPECT_TRUE(Same(fresh.m_vTarget, {0, 0, 0}) && Same(fresh.m_vClicked, {0, 0, 0}) &&
                Same(fresh.m_vReturn, {0, 0, 0}));
    const D3DXVECTOR3 p(1, 0, 2), q(30, 0, 40);
    // The leg runs from p to q, so its target is q and its return point p. m_vClicked is left at
    // zero on purpose: the reversed task's clicked point must come from the swapped target, not
    // from this field.
    BLTask leg(1);
    leg.m_vTarget = q;
    leg.m_vReturn = p;
    BLTask back(0);
    // The first argument is the source and the second is overwritten, its kind included: back is
    // built with kind 0 and ends with kind 1.
    BLTask::SetFromOrder(leg, back);
    EXPECT_EQ(back.m_iKind, 1);
    EXPECT_TRUE(Same(back.m_vTarget, p) && Same(back.m_vClicked, p) && Same(back.m_vReturn, q));
    // Reversing twice restores target and return point. The clicked point follows the target each
    // time, so here it is q although leg never had one.
    BLTask again(0);
    BLTask::SetFromOrder(back, again);
    EXPECT_TRUE(Same(again.m_vTarget, q) && Same(again.m_vClicked, q) && Same(again.m_vReturn, p));
}

TEST(TaskTest, QueueOpsOnEmptyAndCycles) {
    // On an empty queue the last order is null, popping does nothing and starting a task answers
    // false, so a caller needs no emptiness check before these three.
    BLUnit unit;
    EXPECT_EQ(unit.GetLastOrder(), nullptr);
    unit.PopOrder();
    EXPECT_FALSE(unit.StartNextTask());
    // Two patrol legs keep cycling; a waypoint runs once.
    auto* there = new BLTask(1);
    // The two legs mirror each other: the return point of one is the target of the other. Both are
    // handed to the unit as raw pointers and the test never deletes them.
    there->m_vTarget = {100, 0, 0};
    there->m_vReturn = {0, 0, 0};
    auto* home = new BLTask(1);
    home->m_vTarget = {0, 0, 0};
    home->m_vReturn = {100, 0, 0};
    unit.AddTask(there);
    unit.AddTask(home);
    // Five starts go through both legs more than once. The queue still holds two tasks after each
    // start, and the unit's move type takes the task's kind, 1.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(unit.StartNextTask());
        EXPECT_EQ(unit.m_Tasks.size(), 2u);
        EXPECT_EQ(unit.m_iMoveType, 1);
    }
    // The patrol has to go first, since its legs never leave the queue by being started. The
    // single task of kind 0 that follows does leave it, so the queue ends empty.
    unit.ClearOrders();
    unit.AddTask(new BLTask(0));
    EXPECT_TRUE(unit.StartNextTask());
    EXPECT_TRUE(unit.m_Tasks.empty());
}

// ---- The game process ----

class MatchTest : public UnitWorld::Fixture {
protected:
    MatchTest() {
        Process.Create(-1); // the players with their own network ids
        // Reports made while the players were created are dropped, so a test can compare Fatals()
        // with exactly what its own calls caused.
        Fatals().clear();
    }
};

// With side -1 the side comes from the settings: the skirmish choice if Skirmish is set, otherwise
// the mission's combat side. In the two network rows the argument gives it. Player 1 gets the
// opposite side, so mission side 1 yields 1 and 0.
TEST_F(MatchTest, CreateMakesTwoPlayersBySide) {
    struct Case {
        int NetMode;
        bool Skirmish;
        int Side;
        const char* Name0;
        const char* Name1;
        int Side0, Side1, Net0, Net1;
    };
    const Case cases[] = {
        {0, false, -1, "PLAYER_HUMAN", "PLAYER_COMPUTER", 1, 0, 0, 1}, // the level's "humans"
        {0, true, -1, "PLAYER_HUMAN", "PLAYER_COMPUTER", 0, 1, 0, 1},  // skirmish side 0
        {1, false, 0, "PLAYER_LOCAL", "PLAYER_REMOTE", 0, 1, 0, 1},
        {2, false, 1, "PLAYER_LOCAL", "PLAYER_REMOTE", 1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        // Every row sets all the inputs again. The skirmish side is 0 and the mission side 1, so
        // player 0's side shows which of the two was read.
        App.BLNetMode = c.NetMode;
        App.m_SkirmishChoice.Skirmish = c.Skirmish;
        App.m_SkirmishChoice.Side = 0;
        Process.m_iMissionCombatSide = 1;
        Process.Create(c.Side);
        BLPlayer* p0 = Process.GetPlayer(0);
        BLPlayer* p1 = Process.GetPlayer(1);
        // An ASSERT, not an EXPECT, because both pointers are dereferenced right below.
        ASSERT_TRUE(p0 && p1);
        EXPECT_EQ(p0->m_sName, c.Name0);
        EXPECT_EQ(p1->m_sName, c.Name1);
        EXPECT_EQ(p0->m_iCombatSide, c.Side0) << c.Name0 << c.NetMode;
        EXPECT_EQ(p1->m_iCombatSide, c.Side1);
        EXPECT_EQ(p0->m_iNetOwner, c.Net0);
        EXPECT_EQ(p1->m_iNetOwner, c.Net1);
        EXPECT_EQ(Process.m_pLocalPlayer, p0);
        // These two numbers are player indexes, not sides: the humans' number is the player on
        // side 1 and the demons' number the player on side 0. In the skirmish row player 0 has
        // side 0, so the humans' number is 1.
        EXPECT_EQ(Process.m_iHumansPlayerNumber, c.Side0 == 1 ? 0 : 1);
        EXPECT_EQ(Process.m_iDemonsPlayerNumber, c.Side0 == 1 ? 1 : 0);
        // The colour goes with the player's index and not with the side: the first component is
        // full for player 0 and the third for player 1 in every row.
        EXPECT_EQ(p0->m_Color[0], 1.0f);
        EXPECT_EQ(p1->m_Color[2], 1.0f);
    }
    EXPECT_TRUE(Fatals().empty());
    // The network mode and skirmish choice are put back before the failing call, so that only the
    // side 2 is out of the ordinary. Sides are 0 or 1, and anything else is reported as fatal.
    // Only the first report is compared.
    App.BLNetMode = 0;
    App.m_SkirmishChoice = {};
    Process.Create(2);
    ASSERT_FALSE(Fatals().empty());
    EXPECT_EQ(Fatals().front(),
              (Fatal{"BLPlayer::SetCombatSide, bad Player CombatSide!!", "Error"}));
}

// Finishing a level can raise the number of accessible levels. Level 3 with 3 accessible gives 4,
// while level 2 with 5 accessible leaves 5. Level 14 does not go beyond 14, a skirmish on level 3
// opens nothing, and the level name "mainmenu" takes 0 to 1.
TEST_F(MatchTest, GameOverOpensLevelsOnce) {
    struct Case {
        const char* Level;
        int Before;
        bool Skirmish;
        int After;
    };
    const Case cases[] = {
        {"level03", 3, false, 4}, {"level14", 14, false, 14}, {"level02", 5, false, 5},
        {"level03", 3, true, 3},  {"mainmenu", 0, false, 1},
    };
    for (const Case& c : cases) {
        Process.Create(-1);
        // The previous row left the flag set, and a set flag makes GameOver do nothing, so it is
        // cleared before each row.
        Process.m_bGameOver = false;
        g_GameSettings.LevelName = c.Level;
        g_GameSettings.g_NumLevelsAccessible = c.Before;
        App.m_SkirmishChoice.Skirmish = c.Skirmish;
        Process.GameOver(0);
        EXPECT_TRUE(Process.m_bGameOver);
        EXPECT_EQ(g_GameSettings.g_NumLevelsAccessible, c.After) << c.Level;
        // A second call changes nothing.
        g_GameSettings.LevelName = "level09";
        // The level name has changed by now, yet the count stays as the first call left it:
        // m_bGameOver, already set, stops the second call.
        Process.GameOver(0);
        EXPECT_EQ(g_GameSettings.g_NumLevelsAccessible, c.After) << c.Level;
    }
    App.m_SkirmishChoice = {};
    EXPECT_TRUE(Fatals().empty());
}

TEST_F(MatchTest, TheMainMenusBattleEndsNoMatch) {
    Process.Create(-1);
    Process.m_bGameOver = false;
    g_GameSettings.LevelName = "mainmenu";
    // The flag decides here, not the level name: the name "mainmenu" alone still lets GameOver
    // run, as the last row of the test before shows.
    g_GameSettings.IsMainMenu = 1;
    g_GameSettings.g_NumLevelsAccessible = 3;
    // Both ways to end a match are tried, the death of an important unit and a direct GameOver.
    // Neither may set the flag or change the number of levels.
    Process.ImportantUnitDie(Process.m_iHumansPlayerNumber);
    Process.GameOver(1);
    EXPECT_FALSE(Process.m_bGameOver);
    EXPECT_EQ(g_GameSettings.g_NumLevelsAccessible, 3);
    // The settings are global, so the flag is cleared again; left at 1 it would keep GameOver from
    // working in later tests.
    g_GameSettings.IsMainMenu = 0;
    EXPECT_TRUE(Fatals().empty());
}

TEST_F(MatchTest, PauseLookupsAndMissionOptions) {
    Timer.m_fTargetSpeed = 1.0f;
    Process.SetPaused(true);
    EXPECT_EQ(Timer.m_fTargetSpeed, 0.0f);
    // A value that SetPaused itself does not write. If the second SetPaused(true) acted again, the
    // speed would be back at 0 instead of 0.5.
    Timer.m_fTargetSpeed = 0.5f;
    Process.SetPaused(true); // already paused: nothing else
    EXPECT_EQ(Timer.m_fTargetSpeed, 0.5f);
    // Leaving the pause sets the target speed to 1 and does not bring back the 0.5 written in
    // between.
    Process.SetPaused(false);
    EXPECT_EQ(Timer.m_fTargetSpeed, 1.0f);
    EXPECT_FALSE(Process.IsPaused());

    // Both lookups answer null for a number without a player, but only the one with the int
    // argument reports it. The u suffix matters: the silent answer is checked with an unsigned
    // number.
    EXPECT_EQ(Process.GetPlayer(2u), nullptr);
    EXPECT_TRUE(Fatals().empty());
    EXPECT_EQ(Process.GetPlayer(7), nullptr);
    EXPECT_EQ(Fatals().back().Text, "BLGameProcess::GetPlayer, UNKNOWN PLAyER NUMBER!!!");

    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    TXMLNode* root = doc->CreateNode("Scene");
    doc->SetRoot(root);
    // The root is fetched again after SetRoot, and all later nodes hang on the pointer the
    // document returns. The document is owned by the unique_ptr above, so the nodes are used only
    // while it lives.
    root = doc->GetRoot("Scene");
    // Three values that differ from those written before loading, so that finding them afterwards
    // shows they came from the saved element.
    Process.m_iFinishedCondition = 3;
    Process.m_iGameType = 2;
    Process.m_bImpExist = true;
    TXMLNode* options = Process.Save(root);
    ASSERT_NE(options, nullptr);
    // The side is saved as a word and not as a number: "humans" stands for side 1, which the check
    // after loading confirms.
    EXPECT_EQ(options->GetAttribute("CombatSide", ""), "humans");
    // This is another name for the same process, not a second object. That is why the fields have
    // to be wiped before Load, or the test would pass without anything being read.
    BLGameProcess& loaded = Process;
    loaded.m_iFinishedCondition = 0;
    loaded.m_iGameType = 0;
    loaded.m_bImpExist = false;
    loaded.Load(options);
    EXPECT_EQ(loaded.m_iFinishedCondition, 3);
    EXPECT_EQ(loaded.m_iGameType, 2);
    EXPECT_TRUE(loaded.m_bImpExist);
    EXPECT_EQ(loaded.m_iMissionCombatSide, 1);
    TXMLNode* bare = root->AddChild("MissionOptions");
    // The unknown player number above has already left a report, and the check below looks at the
    // first one.
    Fatals().clear();
    // An element without attributes still loads: the game type falls back to 1, and the missing
    // combat side is reported instead of being passed over in silence.
    loaded.Load(bare);
    EXPECT_EQ(loaded.m_iGameType, 1); // the default
    EXPECT_EQ(Fatals().front().Text, "Player CombatSide is unknown!!!!");
}

// ---- The player ----

TEST_F(MatchTest, PlayerRoundTripAndMissingChildren) {
    BLPlayer* player = Process.GetPlayer(1);
    // Every value set here differs from what a fresh player is expected to hold, and together they
    // touch each part of the saved state: minerals, side, upgrades, cooldowns, statistics and the
    // mission's air strike counters.
    player->SetMinerals(1500);
    player->SetCombatSide(1);
    player->m_Upgrades[1].IsComplete = true;
    player->m_SpecAbilityCooldown[3] = 12.5f;
    player->m_Statistics.nEnemiesKilled = 7;
    player->m_bTimeReturnAvailable = true;
    player->m_iAirStrikesOrdered = 2;
    player->m_vLastAirStrike = {32000.0f, 600.0f, 13000.0f};
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    doc->SetRoot(doc->CreateNode("Players"));
    TXMLNode* root = doc->GetRoot("Players");
    TXMLNode* saved = player->SaveState(root);
    ASSERT_NE(saved, nullptr);

    // The copy starts with an empty name, so the name found after loading must come from the saved
    // element.
    BLPlayer copy("", 1);
    copy.LoadState(saved);
    EXPECT_EQ(copy.m_sName, "PLAYER_COMPUTER");
    EXPECT_EQ(copy.m_iMinerals, 1500);
    EXPECT_EQ(copy.m_iCombatSide, 1);
    // The process keeps the index of the player on side 1. Player 1 was put on that side, so the
    // humans' number is 1 here.
    EXPECT_EQ(Process.m_iHumansPlayerNumber, 1);
    EXPECT_TRUE(copy.m_Upgrades[1].IsComplete);
    // Upgrade 2 was never completed. Checking it shows that the flags are restored one by one and
    // not all set together.
    EXPECT_FALSE(copy.m_Upgrades[2].IsComplete);
    EXPECT_EQ(copy.m_SpecAbilityCooldown[3], 12.5f);
    EXPECT_EQ(copy.m_Statistics.nEnemiesKilled, 7);
    EXPECT_TRUE(copy.m_bTimeReturnAvailable);
    EXPECT_EQ(copy.m_iAirStrikesOrdered, 2);
    EXPECT_EQ(copy.m_vLastAirStrike, D3DXVECTOR3(32000.0f, 600.0f, 13000.0f));

    // A "Player" with only some children keeps the rest.
    TXMLNode* partial = root->AddChild("Player");
    partial->AddChild("State")->AddChildInt("Minerals", 40);
    // The same copy is loaded a second time. The element holds nothing but 40 minerals, so the
    // cooldown of 12.5, the finished upgrade and the 7 kills can only be left over from the first
    // load.
    copy.LoadState(partial);
    EXPECT_EQ(copy.m_iMinerals, 40);
    EXPECT_EQ(copy.m_SpecAbilityCooldown[3], 12.5f);
    EXPECT_TRUE(copy.m_Upgrades[1].IsComplete);
    EXPECT_EQ(copy.m_Statistics.nEnemiesKilled, 7);
    EXPECT_EQ(copy.m_iAirStrikesOrdered, 2);
    Process.GetPlayer(0)->SetCombatSide(1);
}

TEST_F(MatchTest, MineralsFoodAndHotkeys) {
    // A change is made completely or not at all. With 400 minerals, -500 answers false and leaves
    // 400; with 500 the same amount is allowed and leaves exactly 0. A change of 0 succeeds even
    // with nothing in stock.
    struct Case {
        int Has, Amount;
        bool Answer;
        int After;
    };
    for (const Case& c : {Case{400, -500, false, 400}, Case{500, -500, true, 0},
                          Case{10, 25, true, 35}, Case{0, 0, true, 0}}) {
        Process.GetPlayer(0)->SetMinerals(c.Has);
        EXPECT_EQ(BLScript::ChangeMinerals(c.Amount, 0), c.Answer) << c.Has << c.Amount;
        EXPECT_EQ(Process.GetPlayer(0)->GetMinerals(), c.After);
    }
    BLPlayer* player = Process.GetPlayer(0);
    // Unlike ChangeMinerals this does not look at the stock: the last row left 0, so the result is
    // -100. Callers have to check the price first.
    player->SubMinerals(100); // unchecked: may go below 0
    EXPECT_EQ(player->GetMinerals(), -100);
    player->m_iFoodUsage = 3;
    // 3 - 5 would give -2; the usage is held at 0 and the log notes it. The number in the log is
    // the amount applied, -5, not the result.
    player->RemoveFoodUsage(5);
    EXPECT_EQ(player->m_iFoodUsage, 0);
    EXPECT_NE(MainLog().find("Detected incorrect food set -5; recalculate"), std::string::npos);
    // Food behaves differently from food usage: the negative value is reported as fatal but kept,
    // so m_iFood stays at -1.
    player->AddFood(-1);
    EXPECT_EQ(player->m_iFood, -1);
    EXPECT_EQ(Fatals().back().Text, "BLPlayer::AddFood, Food <0!!!!!!!!!!!");

    BLUnit a, b;
    player->m_SelectedUnits = {&a, &b};
    player->AssignHotkeyGroup(4);
    EXPECT_EQ(player->m_HotkeyGroups[4], (std::vector<BLUnit*>{&a, &b}));
    player->m_SelectedUnits.clear();
    player->AssignHotkeyGroup(4); // empty selection: kept
    EXPECT_EQ(player->m_HotkeyGroups[4].size(), 2u);
    player->m_SelectedUnits = {&b};
    // b is in group 4 already, so adding the selection leaves two entries and makes no duplicate.
    player->AddToHotkeyGroup(4); // already listed
    EXPECT_EQ(player->m_HotkeyGroups[4].size(), 2u);
    // Groups hold plain pointers to units, so a unit that goes away has to be taken out of them.
    // Only a is removed; the group itself and b stay.
    player->ForgetUnit(&a);
    EXPECT_EQ(player->m_HotkeyGroups[4], std::vector<BLUnit*>{&b});
    EXPECT_EQ(player->GetHotkeyGroup(10), nullptr);
    player->m_SelectedUnits.clear();
}

TEST_F(MatchTest, LaboratoryRuleAndArmourUpgrade) {
    LoadTemplates();
    BLPlayer* player = Process.GetPlayer(0);
    BLUnit* lab = g_pBLAllUnits->CreateUnit(45, "", 0, true); // ChineseLaboratory
    ASSERT_NE(lab, nullptr);
    App.m_Units.push_back(lab);
    // The laboratory is put in the match's unit list, given counted ownership and set to idle
    // before the recount, so that it stands as a finished building of player 0.
    lab->SetOwnership(BLOwnership::LocalCounted, 1);
    lab->m_iUnitState = BLUnitState::Idle;
    player->UpdateUnitClassAvailability(nullptr);
    // One laboratory opens classes 42 and 28 in the hierarchy. Class 2 ends closed, since the
    // recount rewrites the flags and does not only add to them.
    EXPECT_TRUE(player->m_UnitClasses[42].IsEnabledHier);
    EXPECT_TRUE(player->m_UnitClasses[28].IsEnabledHier);
    EXPECT_FALSE(player->m_UnitClasses[2].IsEnabledHier); // cleared by the recount
    EXPECT_TRUE(player->m_Upgrades[2].IsEnabled);
    // The grenadier class, not the clone, opens upgrade 2.
    player->m_UnitClasses[27].IsEnabled = false;
    // IsEnabled and IsEnabledHier are separate flags. With IsEnabled off for class 27, upgrade 2
    // closes although the laboratory still stands, while upgrade 13 stays open.
    player->UpdateUnitClassAvailability(nullptr);
    EXPECT_FALSE(player->m_Upgrades[2].IsEnabled);
    EXPECT_TRUE(player->m_Upgrades[13].IsEnabled);

    BLUnit* bmp = g_pBLAllUnits->CreateUnit(35, "", 0, true);
    ASSERT_NE(bmp, nullptr);
    App.m_Units.push_back(bmp);
    bmp->m_iArmor = 50;
    bmp->m_iMinArmor = 0;
    bmp->m_iMaxArmor = 100;
    BLUpgrade armour;
    armour.Type = 12;
    armour.IncArmorDelta = 40;
    player->ApplyUpgrade(armour);
    // The upgrade is applied twice on purpose: 50 + 40 = 90, and the second 40 would give 130,
    // which is cut to the unit's maximum of 100.
    player->ApplyUpgrade(armour);
    EXPECT_EQ(bmp->m_iArmor, 100);
}

// ---- Orders ----

// Records what the logic core is asked to send.
class RecordingAI : public BLAI {
public:
    // Only the mode and the number of units are kept. Which unit was meant is checked on the units
    // themselves, as with the mine target.
    struct Sent {
        int Mode;
        std::size_t Count;
    };
    // Replacing the real planner means that no points are generated and no path is requested. The
    // tests never hand this object to the player; creating it is enough for the player's orders to
    // reach it.
    void SendUnits(int mode, const std::vector<BLUnit*>& units, const D3DXVECTOR3&,
                   const D3DXVECTOR3&, bool) override {
        Sends.push_back({mode, units.size()});
    }
    void LaunchAirStrike(BLPlayer*, const D3DXVECTOR3&, float, int) override { ++Strikes; }
    std::vector<Sent> Sends;
    int Strikes = 0;
};

// A 10,000-unit map: the order point's bounds need its size.
void SetMap(BLAI& ai) {
    // ASSERT macros return from the function they stand in, which therefore has to be void. A
    // failure here leaves the helper but does not stop the calling test.
    ASSERT_NE(ai.m_pPathFinder, nullptr);
    BLPathFinder::Instance = ai.m_pPathFinder.get();
    // 100 cells of 100 units make the 10,000. Width and cell size are set directly, without a
    // walkable map, so this suits only tests that need the bounds and no free cells; the others
    // use OpenMap.
    ai.m_pPathFinder->m_iWidth = ai.m_pPathFinder->m_iHeight = 100;
    ai.m_pPathFinder->m_fCellSizeX = ai.m_pPathFinder->m_fCellSizeZ = 100.0f;
}

TEST_F(MatchTest, AirStrikeNeedsMineralsAndAReadySlot) {
    RecordingAI ai;
    SetMap(ai);
    BLUpgradeManager upgrades;
    auto strike = std::make_unique<BLUpgrade>();
    // The only upgrade in the manager is the air strike, with type 3, a price of 1500 and a
    // cooldown of 60 s. The rows below follow from these numbers: 2000 - 1500 = 500 left and 60 s
    // in the cooldown slot.
    strike->Type = 3;
    strike->Price = 1500;
    strike->Cooldown = 60.0f;
    upgrades.m_Upgrades.push_back(std::move(strike));
    BLPlayer* player = Process.GetPlayer(0);
    BLUnit unit;
    player->m_SelectedUnits = {&unit};
    struct Case {
        int Minerals;
        float Cooldown;
        float X;
        int Strikes, After;
        float CooldownAfter;
        int ModeAfter;
    };
    const Case cases[] = {
        {1000, 0.0f, 5000.0f, 0, 1000, 0.0f, 0},   // short of minerals: mode cleared
        {2000, 0.0f, 5000.0f, 1, 500, 60.0f, 0},   // fires
        {2000, 0.01f, 5000.0f, 0, 2000, 0.01f, 0}, // cooldown not exactly 0
        {2000, 0.0f, 2000.0f, 0, 2000, 0.0f, 5},   // on the margin: rejected, mode kept
        {2000, 0.0f, 2000.01f, 1, 500, 60.0f, 0},
    };
    // Each strike that flies is counted with its point, for a task that asks
    // for one somewhere.
    int ordered = 0;
    for (const Case& c : cases) {
        // The recorder and the last strike's point are cleared for each row, so a refused strike
        // shows 0 for both. The player's strike counter is left running, which is why it is
        // compared with a sum.
        ai.Strikes = 0;
        player->m_vLastAirStrike = {0, 0, 0};
        player->SetMinerals(c.Minerals);
        player->m_SpecAbilityCooldown[0] = c.Cooldown;
        // Command mode and flags are set again in each row because the rows leave different modes
        // behind: most clear it, while a point outside the bounds keeps it so that the player can
        // click again.
        player->m_iCommandMode = BLCommandMode::AirStrike;
        player->m_bOrdersChanged = true;
        player->m_bOrderPending = true;
        player->m_vOrderPoint = {c.X, 0, 5000};
        player->UpdateSendedUnits();
        EXPECT_EQ(ai.Strikes, c.Strikes) << c.Minerals << " " << c.X;
        EXPECT_EQ(player->GetMinerals(), c.After);
        EXPECT_EQ(player->m_SpecAbilityCooldown[0], c.CooldownAfter);
        EXPECT_EQ(ToInt(player->m_iCommandMode), c.ModeAfter);
        // The pending order is used up in every row, refused or not, so a bad click is not tried
        // again on the next update.
        EXPECT_FALSE(player->m_bOrderPending);
        ordered += c.Strikes;
        EXPECT_EQ(player->m_iAirStrikesOrdered, ordered);
        // The point is stored only when the strike flies; otherwise it stays at the zero written
        // at the start of the row.
        EXPECT_EQ(player->m_vLastAirStrike.x, c.Strikes ? c.X : 0.0f);
    }
    // The selection holds plain pointers to units on this test's stack, so it is emptied while
    // they still exist.
    player->m_SelectedUnits.clear();
}

// A point the air strike aims at must be in sight: fog value 129 is, 128 is not.
TEST_F(MatchTest, AnAirStrikePointMustBeInSight) {
    RecordingAI ai;
    SetMap(ai);
    // Sight matters only with the fog of war on, so it is switched on here before any point is
    // checked.
    g_GameSettings.FogOfWarEnabled = 1;
    BLTerrain terrain;
    ASSERT_NE(terrain.m_pTerrain, nullptr);
    // With 100 cells of 100 units the point 5050 falls in cell 5050 / 100 = 50, and the cells lie
    // row after row, so its index is 50 * 100 + 50.
    terrain.m_pTerrain->Width = terrain.m_pTerrain->Height = 100;
    terrain.m_pTerrain->WorldScale = 100;
    terrain.m_FogCells.assign(100 * 100, 0);
    BLPlayer* player = Process.GetPlayer(0);
    // The check depends on the command mode: the same point is validated differently for a portal,
    // where blocked cells count.
    player->m_iCommandMode = BLCommandMode::AirStrike;
    const D3DXVECTOR3 point(5050, 0, 5050); // cell (50, 50)
    for (int value : {0, 128, 129, 255}) {
        terrain.m_FogCells[50 * 100 + 50] = static_cast<std::uint8_t>(value);
        EXPECT_EQ(player->ValidateOrderPoint(point), value > 128) << value;
    }
    player->m_iCommandMode = BLCommandMode::None;
}

TEST_F(MatchTest, RightClickSendsByTargetKind) {
    RecordingAI ai;
    SetMap(ai);
    BLPlayer* player = Process.GetPlayer(0);
    BLUnit a, b;
    player->m_SelectedUnits = {&a, &b};
    struct Case {
        int Mode, TargetKind, Sent;
    };
    // Without a command a click on the ground sends with mode 0 and a click with target kind 1
    // sends with mode 2. Command mode 1 on the ground sends with mode 1.
    for (const Case& c : {Case{0, 0, 0}, Case{1, 0, 1}, Case{0, 1, 2}}) {
        ai.Sends.clear();
        player->m_iCommandMode = static_cast<BLCommandMode>(c.Mode);
        player->m_iTargetKind = c.TargetKind;
        player->m_bOrdersChanged = true;
        player->m_bOrderPending = true;
        player->m_vOrderPoint = {3000, 0, 3000};
        player->UpdateSendedUnits();
        // The whole selection goes out in a single call, since the planner needs all the units at
        // once to form them up.
        ASSERT_EQ(ai.Sends.size(), 1u);
        EXPECT_EQ(ai.Sends[0].Mode, c.Sent);
        EXPECT_EQ(ai.Sends[0].Count, 2u);
        EXPECT_EQ(player->m_iCommandMode, BLCommandMode::None);
    }
    player->m_SelectedUnits.clear();
}

TEST_F(MatchTest, ShiftWaypointWithEmptyQueuesSendsNobody) {
    RecordingAI ai;
    SetMap(ai);
    BLPlayer* player = Process.GetPlayer(0);
    BLUnit a, b;
    player->m_SelectedUnits = {&a, &b};
    player->m_bOrdersChanged = true;
    player->m_bOrderPending = true;
    // With this flag the units start their queued tasks instead of going straight to the order
    // point. Neither a nor b has a task, so nobody is sent and a line goes to the path log.
    player->m_bQueuedOrder = true;
    player->m_vOrderPoint = {3000, 0, 3000};
    player->UpdateSendedUnits();
    EXPECT_TRUE(ai.Sends.empty());
    // The logs are closed first so that the line is in the file when it is read.
    BL_Util::CloseGameLogs();
    EXPECT_NE(UnitWorld::ReadFile(Folders.State() + "path_log.txt")
                  .find("BLPlayer::UpdateSendedUnits Mouse overclicking with shift detected !!!"),
              std::string::npos);
    player->m_SelectedUnits.clear();
}

// An open 64 x 64 map of 100-unit cells.
void OpenMap(BLAI& ai) {
    // The order of these steps matters: the map and its extent come first, then the path finder is
    // attached to it and builds its grids from it. 64 cells over 6400 units give the 100 units per
    // cell.
    ai.m_pWalkableMap->CreateOpen(64);
    ai.m_pWalkableMap->SetTerrainExtent(6400.0f, 6400.0f);
    ai.m_pPathFinder->AttachMap(ai.m_pWalkableMap.get());
    ai.m_pPathFinder->BuildGrids();
    ai.m_pPathFinder->PrepareMarkGrids();
    BLPathFinder::Instance = ai.m_pPathFinder.get();
}

TEST_F(MatchTest, PortalsNeedFewerThanTenBlockedCellsAround) {
    RecordingAI ai;
    OpenMap(ai);
    BLPlayer* player = Process.GetPlayer(0);
    player->m_iCommandMode = BLCommandMode::Portal0;
    const D3DXVECTOR3 point(3250, 0, 3250); // cell (32, 32)
    for (int blocked : {9, 10}) {
        // The map is opened again each round so that the blocked cells of the round before do not
        // add up.
        ai.m_pWalkableMap->CreateOpen(64);
        for (int n = 0; n < blocked; ++n) // along the 9 x 9 square's top row, then the next
            ai.m_pWalkableMap->SetGroundPixel(28 + n % 9, 28 + n / 9, 0);
        // The path finder works on grids built from the map, so they have to be rebuilt after
        // cells change. The square around (32, 32) reaches from 28 to 36: nine blocked cells fill
        // its first row and pass, and the tenth, at (28, 29), makes the point invalid.
        ai.m_pPathFinder->BuildGrids();
        EXPECT_EQ(player->ValidateOrderPoint(point), blocked < 10) << blocked;
    }
    player->m_iCommandMode = BLCommandMode::None;
}

TEST_F(MatchTest, LayMinesSendsTheNearerLayer) {
    RecordingAI ai;
    OpenMap(ai);
    BLPlayer* player = Process.GetPlayer(0);
    BLUnit far, near;
    // Both units get the same type and number of mines, so only the distance can decide between
    // them.
    far.m_iUnitType = near.m_iUnitType = 7;
    far.m_iMines = near.m_iMines = 3;
    far.SetPosition({3300, 0, 3000});
    near.SetPosition({3100, 0, 3000});
    // The farther layer is first in the selection. It is 300 away and the other 100, so choosing
    // by selection order would send the wrong one.
    player->m_SelectedUnits = {&far, &near};
    player->m_iCommandMode = BLCommandMode::LayMines;
    player->m_bOrdersChanged = true;
    player->m_bOrderPending = true;
    player->m_vOrderPoint = {3000, 0, 3000};
    player->UpdateSendedUnits();
    ASSERT_EQ(ai.Sends.size(), 1u);
    EXPECT_EQ(ai.Sends[0].Count, 1u);
    // The mine target is written only on the unit that was chosen; the other keeps its zero point.
    EXPECT_TRUE(Same(near.m_vMineTarget, {3000, 0, 3000}));
    EXPECT_TRUE(Same(far.m_vMineTarget, {0, 0, 0}));
    EXPECT_EQ(player->m_iCommandMode, BLCommandMode::None);
    player->m_SelectedUnits.clear();
}

// Q (scan code 16) enters the mine-laying mode only while a selected layer
// holds a mine; the click on the ground then orders the laying and leaves the
// mode, so the next click is an ordinary one again.
TEST_F(MatchTest, QEntersMineLayingWithALoadedLayerAndTheLayingClickLeavesIt) {
    RecordingAI ai;
    OpenMap(ai);
    BLInput input;
    BLPlayer* player = Process.GetPlayer(0);
    BLRussianBMP empty(""), loaded("");
    BLUnit rifleman;
    for (BLUnit* unit : {static_cast<BLUnit*>(&empty), static_cast<BLUnit*>(&loaded), &rifleman})
        unit->m_iPlayer = 0;
    // The layer without mines is the nearer one to the later click, 100 against 300. Sending the
    // loaded one shows that having a mine comes before distance.
    empty.m_iMines = 0;
    loaded.m_iMines = 3;
    empty.SetPosition({3100, 0, 3000});
    loaded.SetPosition({3300, 0, 3000});
    const struct {
        const char* what;
        std::vector<BLUnit*> selection;
        bool enters;
    } cases[] = {
        {"no layer", {&rifleman}, false},
        {"a layer without mines", {&empty}, false},
        {"a layer with mines beside one without", {&rifleman, &empty, &loaded}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        player->m_SelectedUnits = c.selection;
        player->m_iSelectionKind = 0;
        // The mode is cleared before each key press, so a mode left by an earlier row cannot pass
        // for a new one.
        player->m_iCommandMode = BLCommandMode::None;
        input.HandleKey(16);
        EXPECT_EQ(player->m_iCommandMode, c.enters ? BLCommandMode::LayMines : BLCommandMode::None);
    }
    // The last row left all three units selected and the mine-laying mode on, and the click below
    // builds on that. A new row has to go before it, not after.
    input.m_vGroundPoint = D3DXVECTOR3(3000, 0, 3000);
    // The click only records a pending order at the ground point. The units are sent later, by
    // UpdateSendedUnits.
    Process.Input_LMouse_Play(0);
    EXPECT_TRUE(player->m_bOrderPending);
    player->m_bOrdersChanged = true; // the click's frame ended
    player->UpdateSendedUnits();
    ASSERT_EQ(ai.Sends.size(), 1u);
    EXPECT_EQ(ai.Sends[0].Count, 1u);
    EXPECT_TRUE(Same(loaded.m_vMineTarget, {3000, 0, 3000}));
    EXPECT_TRUE(Same(empty.m_vMineTarget, {0, 0, 0}));
    EXPECT_EQ(player->m_iCommandMode, BLCommandMode::None);
    player->m_SelectedUnits.clear();
}

// The match aims "here" where the live input object measured the ground, and
// nowhere once it has gone.
TEST_F(MatchTest, TheMatchReadsTheGroundPointTheLiveInputMeasured) {
    {
        BLInput input;
        input.m_vGroundPoint = D3DXVECTOR3(1200, 40, 800);
        EXPECT_TRUE(Same(BLGameProcess::GroundPoint(), {1200, 40, 800}));
        // FLT_MAX in the coordinates means that the cursor is over no terrain. It is passed on as
        // it is, so callers must test for it before they use the point.
        input.m_vGroundPoint = D3DXVECTOR3(FLT_MAX, FLT_MAX, FLT_MAX); // off the terrain
        EXPECT_EQ(BLGameProcess::GroundPoint().x, FLT_MAX);
        // A valid point is set last, so the FLT_MAX read after the object is gone cannot simply be
        // the earlier value.
        input.m_vGroundPoint = D3DXVECTOR3(300, 0, 500);
    }
    EXPECT_EQ(BLGameProcess::GroundPoint().x, FLT_MAX);
}

TEST_F(MatchTest, PatrolQueuesTwoLegsThatCycle) {
    BLPlayer* player = Process.GetPlayer(0);
    BLUnit unit;
    unit.SetPosition({100, 0, 100});
    unit.AddTask(new BLTask(0)); // replaced by the patrol
    player->m_SelectedUnits = {&unit};
    BLTask patrol(1);
    patrol.m_vClicked = {900, 0, 900};
    // The second argument holds one destination for each selected unit, in place of the single
    // clicked point.
    player->AddSelectedUnitsTask(patrol, {D3DXVECTOR3(900, 0, 900)});
    // The flag tells the next update to start the queues instead of sending the selection to the
    // clicked point.
    EXPECT_TRUE(player->m_bQueuedOrder);
    // The waypoint queued before is gone and two legs take its place. The unit's position at the
    // time of the order, (100, 100), becomes the return point of the first leg and the target of
    // the second.
    ASSERT_EQ(unit.m_Tasks.size(), 2u);
    EXPECT_TRUE(Same(unit.m_Tasks[0]->m_vTarget, {900, 0, 900}));
    EXPECT_TRUE(Same(unit.m_Tasks[0]->m_vReturn, {100, 0, 100}));
    EXPECT_TRUE(Same(unit.m_Tasks[1]->m_vTarget, {100, 0, 100}));
    EXPECT_TRUE(Same(unit.m_Tasks[1]->m_vReturn, {900, 0, 900}));
    // Not enough points for the selection is reported.
    BLUnit other;
    player->m_SelectedUnits = {&unit, &other};
    // Two units are selected but only one point is given, so the call is reported as fatal.
    player->AddSelectedUnitsTask(patrol, {D3DXVECTOR3(900, 0, 900)});
    EXPECT_EQ(Fatals().back().Text, "BLPlayer::AddSelectedUnitsTask, not enough points!!!");
    player->m_SelectedUnits.clear();
}

TEST_F(MatchTest, PeerValueAndDefeatAsBytes) {
    ConnectPeer(1);
    BLPlayer* remote = Process.GetPlayer(1);
    // Four different bytes, so that their order in the message can be seen: after the leading byte
    // 70 the value goes out lowest byte first, 04 03 02 01.
    remote->m_iPeerValue = 0x01020304;
    remote->SendStateToPeer();
    // Player 0's call adds nothing, so exactly one message is expected in total.
    Process.GetPlayer(0)->SendStateToPeer(); // only player 1's
    const std::vector<std::string> sent = HostMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], "70 04 03 02 01");
    // The state message is still in the pool; without clearing it the defeat message, a single
    // byte, would not stand alone.
    BLNetPacketPools::Host().Clear();
    Process.GetPlayer(0)->Lose();
    EXPECT_EQ(HostMessages(), std::vector<std::string>{"af"});
    App.BLNetMode = 0;
}

// ---- Formation planner ----

TEST(FormationTest, MostParallelTiesPickTheFarthest) {
    // Sorted by distance from the origin; the two along x are equally parallel.
    std::vector<D3DXVECTOR3> points = {{0, 0, 100}, {100, 0, 1}, {300, 0, 2}};
    // The points at x = 100 and x = 300 lie almost exactly along the direction, while the one at z
    // = 100 is at a right angle to it. The farther of the two is picked, and it is taken out of
    // the list, which leaves two.
    const D3DXVECTOR3 picked =
        BLAI::PopMostParralelAndFarthestPoint(points, D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(picked.x, 300.0f);
    EXPECT_EQ(points.size(), 2u);
    std::vector<D3DXVECTOR3> none;
    const D3DXVECTOR3 from(5, 0, 6);
    // With no points left the origin itself comes back, so a caller always gets a usable position.
    EXPECT_TRUE(Same(BLAI::PopMostParralelAndFarthestPoint(none, {1, 0, 0}, from), from));
}

TEST_F(MatchTest, ClickFilterTable) {
    BLAI ai;
    BLUnit a, b;
    const std::vector<BLUnit*> ab = {&a, &b}, ba = {&b, &a};
    // The filter remembers the order before, so each line depends on those above it and they
    // cannot be rearranged. The first order has nothing to be compared with and passes.
    EXPECT_FALSE(ai.IsRepeatedOrder(0, ab, {1000, 0, 1000}));
    EXPECT_TRUE(ai.IsRepeatedOrder(0, ab, {1100, 0, 1000}));  // within 150
    // x = 1300 is 200 from the last click and 300 from the first, so it is beyond 150 either way.
    EXPECT_FALSE(ai.IsRepeatedOrder(0, ab, {1300, 0, 1000})); // moved on from the last click
    EXPECT_FALSE(ai.IsRepeatedOrder(0, ba, {1300, 0, 1000})); // order of the units
    EXPECT_FALSE(ai.IsRepeatedOrder(1, ba, {1300, 0, 1000})); // another kind
    // Kind, units and point all match the call just above; only then is an order on the same spot
    // taken as a repeat.
    EXPECT_TRUE(ai.IsRepeatedOrder(1, ba, {1300, 0, 1000}));
}

TEST_F(MatchTest, SpiralVisitsCentreThenTurns) {
    BLAI ai;
    ai.m_pPathFinder.reset(); // no map: every point is free
    ai.m_bNoFormationOffsets = true;
    ai.m_fCellDiagonal = 100.0f;
    std::vector<BLUnit> units(5);
    std::vector<BLUnit*> list;
    // The planner takes pointers. The vector has its full size from the start and does not grow,
    // so the addresses stay valid.
    for (BLUnit& u : units)
        list.push_back(&u);
    std::vector<D3DXVECTOR3> points;
    ai.GenerateFormationPoints({5000, 0, 5000}, {0, 0, 1}, list, &points, false, false);
    ASSERT_EQ(points.size(), 5u);
    const float s = 300.0f; // three cell diagonals
    // Five units get five points: the clicked centre, one step along +x, one step along -z, then
    // two steps back along -x. Each side grows after two turns, which makes the spiral.
    const D3DXVECTOR3 expected[] = {{5000, 0, 5000},
                                    {5000 + s, 0, 5000},
                                    {5000 + s, 0, 5000 - s},
                                    {5000, 0, 5000 - s},
                                    {5000 - s, 0, 5000 - s}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(points[i].x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(points[i].z, expected[i].z) << i;
    }
}

// Units with bodies for the planner: movable, standing at their points.
class PlannerTest : public MatchTest {
protected:
    PlannerTest() {
        // No worker thread: the requests stay queued where the test counts them.
        Worker = std::make_unique<BLProcessWorker>(false);
        // The process points at this fixture's worker only for the length of the test; the
        // destructor gives it back its own.
        Process.m_pWorker = Worker.get();
        AI = std::make_unique<BLAI>();
        AI->m_pPathFinder.reset(); // no map: open ground everywhere
        AI->m_bNoFormationOffsets = true;
        AI->m_fCellDiagonal = 100.0f;
    }
    BLUnit* Add(int kind, float x, float z) {
        auto unit = std::make_unique<BLUnit>();
        unit->m_iUnitKind = static_cast<BLUnitKind>(kind);
        // Orders reach the model, which holds the move target and the movable flag, so a planner
        // unit needs one. It is created with a plain new and the test does not delete it.
        unit->m_pModel = new BLChrEntity();
        unit->m_pModel->m_bMovable = true;
        unit->SetPosition(D3DXVECTOR3(x, 0, z));
        unit->m_vMoveDirection = D3DXVECTOR3(1, 0, 0);
        Units.push_back(std::move(unit));
        return Units.back().get();
    }
    // Three tanks in a row sent together 5000 north: one echelon.
    std::vector<BLUnit*> SendThreeTanks() {
        std::vector<BLUnit*> units = {Add(2, 1000, 0), Add(2, 1200, 0), Add(2, 1400, 0)};
        // The destination is straight ahead in z, the units have the same kind and stand 200
        // apart, and so they end up in one echelon.
        AI->SendUnits(0, units, D3DXVECTOR3(1000, 0, 5000), D3DXVECTOR3(0, 0, 0), false);
        return units;
    }
    ~PlannerTest() override {
        // The planner goes first, while the worker it was created with is still in place. Only
        // then is the process given back its own worker, as this one is destroyed with the
        // fixture.
        AI.reset();
        Process.m_pWorker = Process.m_OwnWorker.get();
    }
    std::unique_ptr<BLProcessWorker> Worker;
    // Units are held through pointers, so those that Add returned stay valid when the vector
    // grows.
    std::vector<std::unique_ptr<BLUnit>> Units;
    std::unique_ptr<BLAI> AI;
};

TEST_F(PlannerTest, EchelonsByKindAndDistanceSearchOnceEach) {
    std::vector<BLUnit*> infantry, tanks;
    for (int i = 0; i < 5; ++i) {
        // Units from the two places are added in turn, one near x = 1000 and one near x = 8000, so
        // neighbours in the list belong to different groups. Grouping by list order would fail
        // here.
        infantry.push_back(Add(1, 1000.0f + 100.0f * static_cast<float>(i), 0.0f));
        infantry.push_back(Add(1, 8000.0f + 100.0f * static_cast<float>(i), 0.0f));
    }
    for (int i = 0; i < 3; ++i)
        tanks.push_back(Add(2, 4000.0f + 300.0f * static_cast<float>(i), 0.0f));
    std::vector<BLUnit*> all = infantry;
    all.insert(all.end(), tanks.begin(), tanks.end());
    AI->SendUnits(0, all, D3DXVECTOR3(4500, 0, 6000), D3DXVECTOR3(0, 0, 0), false);
    // Two infantry groups far apart and the tanks: three searches.
    EXPECT_EQ(AI->IncomingRequestCount(), 3u);
    std::set<int> infantryEchelons;
    for (BLUnit* unit : infantry) {
        // The infantry starts at once; only the tanks below are held back one after another.
        EXPECT_EQ(unit->m_fAttackPause, 0.0f);
        EXPECT_TRUE(unit->m_bSent);
        infantryEchelons.insert(unit->m_iEchelon);
    }
    EXPECT_EQ(infantryEchelons.size(), 2u);
    EXPECT_NE(tanks[0]->m_iEchelon, -1);
    EXPECT_EQ(tanks[0]->m_iEchelon, tanks[2]->m_iEchelon);
    // The infantry takes two echelons and the tanks a third, which matches the three requests: one
    // path search for each echelon, not for each unit.
    EXPECT_EQ(infantryEchelons.count(tanks[0]->m_iEchelon), 0u);
    // The tanks start one after another, 0.8 or 1.3 s apart (in distance order).
    std::vector<float> delays;
    for (BLUnit* tank : tanks)
        delays.push_back(tank->m_fAttackPause);
    // The delays follow the tanks' distance and not their order in the list, so they are sorted
    // before the gaps between neighbours are measured.
    std::sort(delays.begin(), delays.end());
    EXPECT_EQ(delays[0], 0.0f);
    for (int i = 1; i < 3; ++i) {
        const float gap = delays[i] - delays[i - 1];
        EXPECT_TRUE(std::fabs(gap - 0.8f) < 1e-4f || std::fabs(gap - 1.3f) < 1e-4f) << gap;
    }
    // Every leader got its own destination.
    std::set<std::pair<float, float>> spots;
    for (BLUnit* unit : all)
        spots.insert({unit->m_pModel->GetMoveTarget().x, unit->m_pModel->GetMoveTarget().z});
    // A set drops duplicates, so a size equal to the number of units, 13, means that no two of
    // them share a destination.
    EXPECT_EQ(spots.size(), all.size());
}

TEST_F(PlannerTest, ALeaderLeavingFirstHandsOver) {
    SendThreeTanks();
    ASSERT_EQ(AI->m_Echelons.size(), 1u);
    BLUnit* leader = AI->m_Echelons.front().Leader;
    ASSERT_NE(leader, nullptr);
    AI->LeaveEchelon(leader);
    // An echelon number of -1 means that the unit belongs to none.
    EXPECT_EQ(leader->m_iEchelon, -1);
    ASSERT_EQ(AI->m_Echelons.size(), 1u);
    // The echelon lives on with the two tanks left, and the first remaining member takes the lead,
    // so its path still has somebody to follow.
    EXPECT_EQ(AI->m_Echelons.front().Leader, AI->m_Echelons.front().Members.front().Unit);
    EXPECT_NE(AI->m_Echelons.front().Leader, leader);
}

// A unit stopped while its echelon still waits for the leader's path (key
// H, a rifleman who throws, a medic that deploys) stays where it stopped:
// it is no longer one of those the echelon starts.
TEST_F(PlannerTest, AStoppedUnitLeavesItsWaitingEchelon) {
    const std::vector<BLUnit*> units = SendThreeTanks();
    BLUnit *b = units[1], *c = units[2];
    ASSERT_EQ(AI->m_Echelons.size(), 1u);
    // The worker runs no thread, so the leader's path never arrives and the echelon stays in its
    // waiting state.
    ASSERT_FALSE(AI->m_Echelons.front().Started);
    // The unit to stop must not be the leader, whose leaving is a case of its own. If b leads, c
    // is stopped; otherwise b.
    BLUnit* stopped = AI->m_Echelons.front().Leader == b ? c : b;
    stopped->PlaceOnWalkableMap(false, true);
    EXPECT_EQ(stopped->m_iEchelon, -1);
    for (const auto& member : AI->m_Echelons.front().Members)
        EXPECT_NE(member.Unit, stopped);
    // Even when asked for directly, the echelon does not start a unit that has left it.
    EXPECT_FALSE(AI->RunUnitInEchelonIfPossible(stopped));
    // Without the cancel flag the unit only stands: it keeps its place.
    BLUnit* kept = stopped == b ? c : b;
    kept->PlaceOnWalkableMap(false, false);
    EXPECT_NE(kept->m_iEchelon, -1);
}

TEST_F(PlannerTest, AnEnclosedUnitEndsTheSpiralWithAWarning) {
    // A flying unit wider than the grid finds no free point anywhere.
    AI->m_pPathFinder = std::make_unique<BLPathFinder>();
    // A footprint radius of 20 cells cannot fit in a grid of 8 x 8, so the spiral never meets a
    // free place and has to end by itself.
    AI->m_pPathFinder->m_iWidth = AI->m_pPathFinder->m_iHeight = 8;
    BLUnit* flyer = Add(2, 100, 100);
    flyer->m_fFlyingHeightConst = 500.0f;
    flyer->m_iFootprintRadius = 20;
    std::vector<D3DXVECTOR3> points;
    AI->GenerateFormationPoints({400, 0, 400}, {0, 0, 1}, {flyer}, &points, false, false);
    // There is still one point for the unit, the clicked centre. Callers can rely on a point for
    // each unit even when no place is free, and the log carries the warning.
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].x, 400.0f);
    EXPECT_EQ(points[0].z, 400.0f);
    BL_Util::CloseGameLogs();
    EXPECT_NE(UnitWorld::ReadFile(Folders.State() + "path_log.txt")
                  .find("BLAI::GenerateFormationPoints no free place"),
              std::string::npos);
    AI->m_pPathFinder.reset();
}

// ---- Input ----

TEST_F(MatchTest, DragFacingOnAFakeClock) {
    g_GameSettings.g_UnitsDirectionEnable = 1;
    BLInput input;
    BLPlayer* player = Process.GetPlayer(0);
    BLUnit unit;
    player->m_SelectedUnits = {&unit};
    player->m_iSelectionKind = 0;
    // Moves the cursor by changing only its x on the ground; z stays at 1000, so drag lengths can
    // be read from x alone.
    auto at = [&](float x) { input.m_vGroundPoint = D3DXVECTOR3(x, 0, 1000); };

    // Released within 0.3 s: no facing.
    Clock(1.0f, 10.0f);
    at(1000);
    Process.Input_RMouse_Play(0);
    // Only 0.2 s after the press, so the order point and the drag end both follow the cursor to
    // 1050.
    Timer.m_fGameTime = 10.2f;
    at(1050);
    Process.Input_RMouse_Drag(0);
    EXPECT_EQ(player->m_vOrderPoint.x, 1050.0f);
    EXPECT_EQ(player->m_vDragEnd.x, 1050.0f);

    // Held 1 s while moving 400 east: the order point stays where the cursor
    // was when the hold ran out, the facing points east.
    Timer.m_fGameTime = 20.0f;
    at(1000);
    Process.Input_RMouse_Play(0);
    // 100 steps of 0.01 s and 4 units each make 1 s and 400 units, from 1000 to 1400. The hold
    // time of 0.3 s is reached around step 30, at 1000 + 4 * 30 = 1120.
    for (int step = 1; step <= 100; ++step) {
        Timer.m_fGameTime = 20.0f + 0.01f * static_cast<float>(step);
        at(1000.0f + 4.0f * static_cast<float>(step));
        Process.Input_RMouse_Drag(0);
    }
    // The tolerance is a little over one step of 4 units, since rounding in the clock can put the
    // 0.3 s limit on the step before or after.
    EXPECT_NEAR(player->m_vOrderPoint.x, 1120.0f, 4.5f); // the cursor at 0.3 s
    EXPECT_FLOAT_EQ(player->m_vDragEnd.x, 1400.0f);
    D3DXVECTOR3 arrow[4];
    ASSERT_TRUE(Process.GetDragArrow(arrow));
    EXPECT_FLOAT_EQ(arrow[1].x, 1400.0f);
    player->m_vDragEnd = player->m_vOrderPoint + D3DXVECTOR3(100, 0, 0);
    EXPECT_FALSE(Process.GetDragArrow(arrow)); // shorter than 150
    // The arrow is drawn at most 700 long, so a drag of 2000 is cut. The 280 of the drag above
    // lies between both limits and reaches the cursor itself.
    player->m_vDragEnd = player->m_vOrderPoint + D3DXVECTOR3(2000, 0, 0);
    ASSERT_TRUE(Process.GetDragArrow(arrow));
    EXPECT_NEAR(arrow[1].x - player->m_vOrderPoint.x, 700.0f, 0.01f);
    player->m_SelectedUnits.clear();
}

TEST_F(MatchTest, KeysNeedTheirCasters) {
    BLPlayer* player = Process.GetPlayer(0);
    BLUnit angel;
    angel.m_iUnitType = 2;
    player->m_SelectedUnits = {&angel};
    player->m_iSelectionKind = 0;
    // One short of the 50 that stopping time needs. Exactly 50 is enough, as the second key press
    // shows, so the comparison includes the limit.
    angel.m_fCurrentMana = 49.0f;
    Process.Input_Key_G();
    EXPECT_EQ(player->m_iCommandMode, BLCommandMode::None);
    angel.m_fCurrentMana = 50.0f;
    Process.Input_Key_G();
    EXPECT_EQ(player->m_iCommandMode, BLCommandMode::StopTime);
    player->m_iCommandMode = BLCommandMode::None;
    // D leaves units whose mana does not run down alone.
    angel.m_fManaRegenSpeed = 0.0f;
    Process.Input_Key_D();
    EXPECT_EQ(angel.m_iDeadState, 0);
    player->m_SelectedUnits.clear();
}

TEST_F(MatchTest, MissingPlayerFatalTexts) {
    Process.Input_LMouse_Play(5);
    Process.Input_RMouse_Play(5);
    Process.Input_Shift_RMouse_Play(5);
    // The whole list is compared, so each handler must report once, with its own name, in the
    // order of the calls. A missing player ends the call with a report.
    const std::vector<Fatal> expected = {
        {"BLGameProcess::Input_LMouse_Play, local player not exist!!", "Error"},
        {"BLGameProcess::Input_RMouse_Play, local player not exist!!", "Error"},
        {"BLGameProcess::Input_Shift_RMouse_Play, local player not exist!!", "Error"},
    };
    EXPECT_EQ(Fatals(), expected);
}

// ---- Reactions ----

class Hostile : public BLUnit {
public:
    // Every other unit counts as an enemy whatever its side, so the tests need no players or sides
    // set up to get a hostile pair.
    bool IsEnemy(const BLUnit* other) const override { return other != this; }
};

TEST_F(MatchTest, NoEnemyInRangeGivesNoReaction) {
    BLAI ai;
    Hostile unit;
    unit.m_iUnitKind = BLUnitKind::Infantry;
    unit.SetActiveState(1);
    std::vector<BLReactionEntry> list;
    EXPECT_EQ(unit.GetReactionOrder(list), nullptr);
    EXPECT_TRUE(list.empty());
    // A reaction ends no earlier than its 17 s, then only on a clear check.
    unit.m_bReacting = true;
    unit.m_fReactionTimer = 17.0f;
    // 17.0 - 16.9 leaves 0.1 s, so the area is not yet clear although no enemy is near. The next
    // 0.2 s use up the rest, and only then does the empty surroundings count.
    unit.UpdateOrderTimers(16.9f);
    EXPECT_FALSE(unit.IsAreaClear());
    unit.UpdateOrderTimers(0.2f);
    EXPECT_TRUE(unit.IsAreaClear());
}

TEST_F(MatchTest, NeutralBunkersForReactions) {
    BLNeutralBunker atRadius("NeutralBunker"), inside("NeutralBunker");
    // The load ids tie a bunker to its entry in the reaction list, so each unit that matters here
    // gets one of its own.
    atRadius.m_nLoadId = 501;
    inside.m_nLoadId = 502;
    atRadius.SetPosition({1000, 0, 0});
    inside.SetPosition({600, 0, 0});
    // One place each and no owner: both bunkers are neutral, and a single unit on its way is
    // enough to fill them.
    atRadius.m_iPlaces = inside.m_iPlaces = 1;
    atRadius.m_iPlayer = inside.m_iPlayer = -1;
    App.m_Units.push_back(&atRadius);
    App.m_Units.push_back(&inside);
    Hostile unit;
    std::vector<BLReactionEntry> list;
    // Strictly inside the radius only.
    EXPECT_EQ(unit.FindNearestUnitInRange({0, 0, 0}, 0, 1000.0f, list), &inside);
    EXPECT_EQ(unit.FindNearestUnitInRange({0, 0, 0}, 0, 600.0f, list), nullptr);
    // A full bunker with a unit already heading for it is skipped.
    Hostile heading;
    heading.m_nLoadId = 77;
    App.m_Units.push_back(&heading);
    // The entry says that unit 77 is heading for bunker 502, which uses up its only place. Bunker
    // 501 is on the radius and does not count, so nothing is left.
    list.push_back({502, {77}});
    EXPECT_EQ(unit.FindNearestUnitInRange({0, 0, 0}, 0, 1000.0f, list), nullptr);
    // ... unless it is the player's own with room left.
    inside.m_iPlaces = 2;
    // Now the bunker has two places with one unit on the way and belongs to player 0, so it is
    // offered again.
    inside.m_iPlayer = 0;
    EXPECT_EQ(unit.FindNearestUnitInRange({0, 0, 0}, 0, 1000.0f, list), &inside);
    // The list holds addresses of units on this test's stack, so it is emptied before they go.
    App.m_Units.clear();
}

TEST_F(MatchTest, CoverTieFollowsTheObstacleSearch) {
    BLAI ai;
    ai.m_pWalkableMap->CreateOpen(16);
    ai.m_pWalkableMap->SetTerrainExtent(1600.0f, 1600.0f);
    ai.m_pPathFinder->AttachMap(ai.m_pWalkableMap.get());
    ai.m_pPathFinder->BuildGrids();
    ai.m_pPathFinder->PrepareMarkGrids();
    BLPathFinder::Instance = ai.m_pPathFinder.get();
    BLObstacles obstacles;
    obstacles.Create(16, 1600.0f, 1600.0f);
    // Two cover cells two cells from the unit's cell (8, 8): (6, 8) and (8, 6).
    obstacles.SetCellValue(8, 6, -1.0f);
    // The cell expected to win is written last, so the order of writing cannot be what decides the
    // tie. Both cells are two cells away, 200 units, and so inside the search radius of 300.
    obstacles.SetCellValue(6, 8, -1.0f);
    Hostile unit;
    // With cells of 100 units, 850 falls in cell 8 on both axes.
    unit.SetPosition({850, 0, 850});
    std::vector<BLReactionEntry> list;
    PathCell cell;
    BLReactionRecord record;
    ASSERT_TRUE(unit.FindReactionTarget(list, {850, 0, 850}, cell, record, 300.0f));
    // No unit is the target here: -1 marks a reaction that leads to a cover cell.
    EXPECT_EQ(record.TargetLoadId, -1);
    // Columns outer, rows inner: the smaller column is met first.
    EXPECT_EQ(cell, (PathCell{6, 8}));
}

TEST_F(MatchTest, TimeReturnShortOfMineralsReports) {
    LoadTemplates();
    BLGameUI ui;
    ui.m_pHUD = std::make_unique<BLHUDInterface>();
    ui.LoadUITemplatesFrom(g_GameSettings.MakeRootPath("Media\\GUI\\UITemplates.xml"), 1024.0f,
                           768.0f);
    const BLUITemplate* text = ui.FindUITemplate("HUDTxtNotEnoughMinerals", false);
    ASSERT_NE(text, nullptr);
    BLPlayer* player = Process.GetPlayer(0);
    BLBuildingUnit centre;
    centre.m_iUnitType = 18;
    centre.m_fTimeReturnCost = 800.0f;
    player->m_SelectedUnits = {&centre};
    player->m_bTimeReturnAvailable = true;
    // 300 short of the cost of 800. The key must leave the minerals alone and put one message on
    // the HUD.
    player->SetMinerals(500);
    Process.Input_Key_TimeReturn();
    EXPECT_EQ(player->GetMinerals(), 500);
    ASSERT_EQ(ui.m_pHUD->m_Messages.size(), 1u);
    EXPECT_EQ(ui.m_pHUD->m_Messages[0].Text, text->Text);
    // Without this check the comparison above would also pass if the template and the message were
    // both empty.
    EXPECT_FALSE(text->Text.empty());
    EXPECT_EQ(ui.m_pHUD->m_Messages[0].Color, 0xFFFF3737u);
    EXPECT_EQ(ui.m_pHUD->m_Messages[0].Seconds, 3.0f);
    // Exactly the cost is enough and leaves 0.
    player->SetMinerals(800);
    Process.Input_Key_TimeReturn();
    EXPECT_EQ(player->GetMinerals(), 0);
    player->m_SelectedUnits.clear();
}

TEST_F(MatchTest, MissionLookupsByName) {
    BLAI ai;
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    doc->SetRoot(doc->CreateNode("Group"));
    TXMLNode* element = doc->GetRoot("Group");
    element->SetAttribute("Name", "Main_Russian");
    auto* group = new BLGroup();
    group->Load(element);
    ai.m_Groups.push_back(group);
    // The lookup also changes the group: player 1, given as the second argument, becomes its
    // owner.
    EXPECT_EQ(BLPlayer::GetGroup("Main_Russian", 1, 0), group);
    EXPECT_EQ(group->m_pOwner, Process.GetPlayer(1));
    EXPECT_TRUE(Fatals().empty());
    EXPECT_EQ(BLPlayer::GetGroup("main_russian", -1, 0), nullptr); // exact names
    // None of these names exists in the match. Looking up an event, event time, action or dead
    // group that is not there is reported, while turning off an action or resetting a group is
    // passed over.
    BLScript::ActivateEvent("E1");
    BLScript::StartEventTime("T1", false);
    BLScript::ActivateAction("A1", 0);
    BLScript::ActivateDeadGroup("D1");
    BLScript::DeactivateAction("A1"); // silent
    BLScript::ResetGroupMode("G1");   // silent
    const std::vector<Fatal> expected = {
        {"Group <main_russian> not found!!!", "error"}, {"Event <E1> not found!!!", "error"},
        {"EventTime <T1> not found!!!", "error"},       {"Action <A1> not found!!!", "error"},
        {"DeadGroup <D1> not found!!!", "error"},
    };
    // Comparing the complete list also shows that the last two calls reported nothing.
    EXPECT_EQ(Fatals(), expected);
}

TEST_F(MatchTest, OrderBuildingChecksInOrder) {
    LoadTemplates();
    BLGameUI ui;
    ui.m_pHUD = std::make_unique<BLHUDInterface>();
    ui.LoadUITemplatesFrom(g_GameSettings.MakeRootPath("Media\\GUI\\UITemplates.xml"), 1024.0f,
                           768.0f);
    // The expected texts are read from the same templates the game uses, so a changed wording does
    // not break the test.
    auto text = [&](const char* key) { return ui.FindUITemplate(key, false)->Text; };
    BLPlayer* player = Process.GetPlayer(0);
    const int barracks = BLAllUnits::GetTypeId("RussianBarrack");
    const int price = g_pBLAllUnits->GetPrice(barracks);
    ASSERT_GT(price, 0);
    // Exactly the price, so the checks before the one on minerals cannot fail for want of money.
    player->SetMinerals(price);
    player->RecountUnits();
    const D3DXVECTOR3 at(3000, 0, 3000);
    auto messages = [&] { return ui.m_pHUD->m_Messages.size(); };

    player->m_UnitClasses[barracks].IsEnabled = false; // silently refused
    EXPECT_FALSE(player->OrderBuilding(barracks, player, -1, at, false));
    EXPECT_EQ(messages(), 0u);
    player->m_UnitClasses[barracks].IsEnabled = true;

    // The barracks not yet granted: the player is told which building grants it.
    BLHierarchy& tree = *player->m_pHierarchy;
    // Adding the building to the hierarchy does not yet make it accessible; MakeBuildingAccessible
    // does that below. The entry's name is appended to the message as it stands, so its leading
    // space separates the words.
    tree.NewBuiding(barracks);
    tree.FindEntry(barracks)->Name = " Barracks";
    EXPECT_FALSE(player->OrderBuilding(barracks, player, -1, at, false));
    ASSERT_EQ(messages(), 1u);
    EXPECT_EQ(ui.m_pHUD->m_Messages.back().Text, text("HUDTxtBuildingNotAccessible") + " Barracks");
    tree.MakeBuildingAccessible(true, barracks);

    // Each condition is broken alone and put back before the next one, so every refusal has a
    // single cause. A limit of 0 buildings left gets its own message.
    const int left = player->m_UnitClasses[barracks].BuildingsLeft;
    player->m_UnitClasses[barracks].BuildingsLeft = 0;
    EXPECT_FALSE(player->OrderBuilding(barracks, player, -1, at, false));
    EXPECT_EQ(ui.m_pHUD->m_Messages.back().Text, text("HUDTxtBuildingLimitReached"));
    player->m_UnitClasses[barracks].BuildingsLeft = left;

    player->SetMinerals(price - 1);
    EXPECT_FALSE(player->OrderBuilding(barracks, player, -1, at, false));
    EXPECT_EQ(ui.m_pHUD->m_Messages.back().Text, text("HUDTxtNotEnoughMinerals"));

    player->SetMinerals(price);
    ASSERT_TRUE(player->OrderBuilding(barracks, player, -1, at, false));
    BLUnit* placed = player->m_pPlacedBuilding;
    ASSERT_NE(placed, nullptr);
    EXPECT_TRUE(player->m_bPlacingBuilding);
    EXPECT_TRUE(Same(placed->GetPosition(), at));
    EXPECT_EQ(placed->GetOwnership(), BLOwnership::LocalCounted);
    EXPECT_EQ(player->GetMinerals(), price); // taken when it appears
    // The number of messages is kept because the next refusal, with a building already in hand,
    // must add none.
    const std::size_t reports = messages();
    EXPECT_FALSE(player->OrderBuilding(barracks, player, -1, at, false)); // already placing
    EXPECT_EQ(messages(), reports);
    // Minerals spent since the order: a click on a good place is refused with
    // the report, and the building keeps following the cursor.
    dynamic_cast<BLBuildingUnit*>(placed)->SetBuildingFlag(true);
    // The place has been marked as good, so the one missing mineral is the only reason left for
    // the click to fail. The price is checked again at the click, not just when the building is
    // ordered.
    player->SetMinerals(price - 1);
    Process.Input_LMouse_Play(0);
    EXPECT_EQ(player->m_pPlacedBuilding, placed);
    EXPECT_NE(placed->m_iUnitState, BLUnitState::BAppear);
    ASSERT_EQ(messages(), reports + 1);
    EXPECT_EQ(ui.m_pHUD->m_Messages.back().Text, text("HUDTxtNotEnoughMinerals"));
    player->SetMinerals(price);
    // A right click drops it again.
    Process.Input_RMouse_Play(0);
    EXPECT_EQ(player->m_pPlacedBuilding, nullptr);
    EXPECT_FALSE(player->m_bPlacingBuilding);
    // Dropping the building must also take it out of the match's unit list, not only out of the
    // player's hand.
    EXPECT_EQ(std::count(App.m_Units.begin(), App.m_Units.end(), placed), 0);
}

// A building a player orders gives its food once it stands: not while it
// follows the cursor nor while it comes up, so dropping it or losing it
// before it stands leaves the player's food as it was.
TEST_F(MatchTest, AnOrderedBuildingGivesItsFoodOnlyOnceItStands) {
    LoadTemplates();
    BLGameUI ui;
    ui.m_pHUD = std::make_unique<BLHUDInterface>();
    BLPlayer* player = Process.GetPlayer(0);
    const int station = BLAllUnits::GetTypeId("RussianPS");
    // Ten times the price, so that ordering twice cannot fail for want of minerals.
    player->SetMinerals(10 * g_pBLAllUnits->GetPrice(station));
    player->RecountUnits();
    player->m_pHierarchy->NewBuiding(station);
    player->m_pHierarchy->MakeBuildingAccessible(true, station);
    // If the station gave no food, every comparison below would hold without testing anything.
    ASSERT_GT(g_pBLAllUnits->GetPrototype(station)->GetProducedFood(), 0);
    const int food = player->m_iFood;
    const D3DXVECTOR3 at(3000, 0, 3000);
    ASSERT_TRUE(player->OrderBuilding(station, player, -1, at, false));
    EXPECT_EQ(player->m_iFood, food) << "following the cursor";
    Process.Input_RMouse_Play(0);
    EXPECT_EQ(player->m_iFood, food) << "dropped";
    // The first building was dropped, so the player is free to order again; with one still in hand
    // the order would be refused.
    ASSERT_TRUE(player->OrderBuilding(station, player, -1, at, false));
    BLUnit* placed = player->m_pPlacedBuilding;
    ASSERT_NE(placed, nullptr);
    dynamic_cast<BLBuildingUnit*>(placed)->SetBuildingFlag(true);
    // The place is marked as good beforehand, so the click puts the building down and it begins to
    // come up.
    Process.Input_LMouse_Play(0);
    EXPECT_EQ(placed->m_iUnitState, BLUnitState::BAppear);
    EXPECT_EQ(player->m_iFood, food) << "coming up";
    // Taking the building away before it stands must not subtract food either, since none was
    // added for it.
    placed->SetOwnership(BLOwnership::Outside, 1);
    EXPECT_EQ(player->m_iFood, food) << "lost while coming up";
}

TEST_F(MatchTest, PatrolClickStartsItsFirstLeg) {
    RecordingAI ai;
    SetMap(ai);
    BLInput input;
    input.m_vGroundPoint = D3DXVECTOR3(900, 0, 900);
    BLPlayer* player = Process.GetPlayer(0);
    BLUnit unit;
    unit.SetPosition({100, 0, 100});
    player->m_SelectedUnits = {&unit};
    player->m_iSelectionKind = 0;
    player->m_iCommandMode = BLCommandMode::Patrol;
    // The click queues the two legs and marks an order as pending, but sends nothing yet;
    // UpdateSendedUnits starts the first leg.
    Process.Input_LMouse_Play(0);
    EXPECT_TRUE(player->m_bOrderPending);
    ASSERT_EQ(unit.m_Tasks.size(), 2u);
    player->m_bOrdersChanged = true; // the click's frame ended
    player->UpdateSendedUnits();
    ASSERT_EQ(ai.Sends.size(), 1u);
    EXPECT_EQ(ai.Sends[0].Mode, 1);     // a patrol walks as an attack move
    ASSERT_EQ(unit.m_Tasks.size(), 1u); // the way back stays queued
    // What remains is the leg back to where the unit stood when the patrol was ordered.
    EXPECT_TRUE(Same(unit.m_Tasks[0]->m_vTarget, {100, 0, 100}));
    EXPECT_EQ(player->m_iCommandMode, BLCommandMode::None);
    player->m_SelectedUnits.clear();
}

// A transport that counts the times it is told to let its passengers out.
class CountingTransport : public BLTransportUnit {
public:
    // Only counts, so the test sees whether the key reached the transport without needing any
    // passengers.
    void UnloadAll() override { ++Unloads; }
    int Unloads = 0;
};

TEST_F(MatchTest, UnloadWaitsForTheMissionFileOutsideTheClient) {
    BLPlayer* player = Process.GetPlayer(0);
    CountingTransport transport;
    player->m_SelectedUnits = {&transport};
    player->m_iSelectionKind = 0;
    struct Case {
        int NetMode;
        bool MissionLoaded;
        int Unloads;
    };
    // The key works once the mission is loaded or in network mode 2, the client, which does not
    // wait for the mission. Modes 0 and 1 do nothing before loading.
    for (const Case& c :
         {Case{0, false, 0}, Case{0, true, 1}, Case{1, false, 0}, Case{2, false, 1}}) {
        transport.Unloads = 0;
        App.BLNetMode = c.NetMode;
        App.m_bMissionLoaded = c.MissionLoaded;
        Process.Input_Key_Unload();
        EXPECT_EQ(transport.Unloads, c.Unloads) << c.NetMode << c.MissionLoaded;
    }
    // Both values belong to the shared application object and are put back for the tests that
    // follow.
    App.BLNetMode = 0;
    App.m_bMissionLoaded = false;
    player->m_SelectedUnits.clear();
}

TEST_F(MatchTest, StasisKeyEntersAndLeavesOnlyOntoAFreePlace) {
    BLAI ai;
    OpenMap(ai);
    BLPlayer* player = Process.GetPlayer(0);
    BLUnit free, boxed, awake;
    free.SetPosition({1050, 0, 1050});
    boxed.SetPosition({-500, 0, 1050}); // off the grid: no place to come back to
    // With a footprint radius of 0 each unit needs only its own cell, so being on the grid or off
    // it is all that separates the two.
    free.m_iFootprintRadius = boxed.m_iFootprintRadius = 0;
    for (BLUnit* unit : {&free, &boxed, &awake}) {
        unit->m_bStasisAllowed = true; // as infantry
        unit->enCombatSide = 1;
    }
    // Two units are put into stasis directly, without the key, so the selection holds both states
    // before the first key press.
    free.EnterStasis();
    boxed.EnterStasis();
    player->m_SelectedUnits = {&free, &boxed, &awake};
    player->m_iSelectionKind = 0;
    Process.Input_Key_Stasis(); // upgrade 11 missing: nothing
    EXPECT_FALSE(awake.IsInStasis());
    player->m_Upgrades[11].IsComplete = true;
    // One key press decides for each unit separately: the awake one enters, the one on open ground
    // leaves, and the one off the grid stays in stasis because it has nowhere to stand.
    Process.Input_Key_Stasis();
    EXPECT_FALSE(free.IsInStasis());
    EXPECT_TRUE(boxed.IsInStasis());
    EXPECT_TRUE(awake.IsInStasis());
    player->m_SelectedUnits.clear();
}

} // namespace

} // namespace MatchTestFile
