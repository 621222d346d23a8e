// The main menu's scripted battle: its opening, its eleven waves and its
// timed orders.
#include "Missions/BL_MainMenu.h"

#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "System/Win32.h"
#include "Units/Model/BL_AllUnits.h"

namespace {

// Ground points of the orders (world units).
const D3DXVECTOR3 RussianGathering(3100.0f, 600.0f, 42204.0f);
const D3DXVECTOR3 ChineseGathering(44000.0f, 600.0f, 70204.0f);
const D3DXVECTOR3 ChineseAttack(44000.0f, 490.0f, 70204.0f);
const D3DXVECTOR3 HelicopterTarget(27000.0f, 600.0f, 28204.0f);
const D3DXVECTOR3 DragonTarget1(44100.0f, 600.0f, 73204.0f);
const D3DXVECTOR3 DragonTarget2(48000.0f, 600.0f, 66204.0f);

constexpr float StrikeSpread = 1500.0f;
constexpr int StrikeBombs = 6;

// Sends the same order as AttackMove with the last flag off; the two helpers keep that bare true
// or false out of the wave code.
void Move(const std::string& group, const D3DXVECTOR3& point) {
    BLScript::GroupAttackPoint(group, point, false);
}

void AttackMove(const std::string& group, const D3DXVECTOR3& point) {
    BLScript::GroupAttackPoint(group, point, true);
}

} // namespace

// Both merge pointers are registered, so a saved game keeps them under these names in "StateVars".
// The strings are the keys the values are saved by, so renaming one changes the saved format too.
BLMainMenu::BLMainMenu() {
    RegisterGroupPtr("m_pGroup1", &m_pGroup1);
    RegisterGroupPtr("m_pGroup2", &m_pGroup2);
}

// Russian staging groups belong to player 0, Chinese ones to the
// demons-side player. A group without an owner (the level's empty staging
// groups, or one emptied by a merge) gets its side's player back: units made
// into it would otherwise have no player.
void BLMainMenu::MakeGroup(const std::string& name, bool russian) {
    BLScript::ResetGroupMode(name);
    int owner = 0;
    if (!russian)
        owner = g_pBLGameProcess ? g_pBLGameProcess->m_iDemonsPlayerNumber : -1;
    BLGroup* group = BLScript::GetOrCreateGroup(name, owner);
    // Fills in a missing owner only; a group that already has one keeps it, whichever side was
    // asked for.
    if (group && !group->m_pOwner && g_pBLGameProcess)
        group->m_pOwner = g_pBLGameProcess->GetPlayer(owner);
}

// Turns the unit names into type ids, keeps the batches in the order given, adds them to the group
// and then places the group at the spawn point. It looks the group up and does not create it,
// which is why Stage runs MakeGroup first.
void BLMainMenu::Spawn(const std::string& group, const Units& units,
                       const std::string& spawnPoint) {
    std::vector<std::pair<int, int>> batches;
    for (const auto& [type, count] : units)
        batches.emplace_back(BLAllUnits::GetTypeId(type), count);
    BLScript::AddUnitsToGroup(g_pBLAI ? g_pBLAI->FindGroup(group) : nullptr, batches);
    BLScript::PlaceGroupToSpawnPoint(group, spawnPoint);
}

void BLMainMenu::Lock(const std::string& group) {
    BLPlayer::GetGroup(group, -1, 0);
}

// Mind the order: the parameters are source then target, while the members and AddGroupToGroup
// take the target first. Merge("Chi_tank", "Chi_attack") puts Chi_attack in m_pGroup1 and Chi_tank
// in m_pGroup2. Both members keep their values until the next merge, so a game saved in between
// holds the last pair.
void BLMainMenu::Merge(const std::string& source, const std::string& target) {
    m_pGroup1 = g_pBLAI ? g_pBLAI->FindGroup(target) : nullptr;
    m_pGroup2 = g_pBLAI ? g_pBLAI->FindGroup(source) : nullptr;
    BLScript::AddGroupToGroup(m_pGroup1, m_pGroup2, true);
}

// Gives the four staging groups their standing orders by name, whatever they hold at the moment.
// Chi_tank alone gets the attacking kind of order. The attack groups are not touched, so units
// merged into them earlier are not ordered again here.
void BLMainMenu::Regroup() {
    Move("Rus_tank", RussianGathering);
    Move("Chi_inf", ChineseGathering);
    AttackMove("Chi_tank", ChineseAttack);
    Move("Rus_inf", RussianGathering);
}

// The order of the three calls matters: units need a group that exists and has a player before
// they are made into it, and the lock comes last so that it is applied to the filled group.
void BLMainMenu::Stage(const std::string& group, bool russian, const Units& units,
                       const std::string& spawnPoint) {
    MakeGroup(group, russian);
    Spawn(group, units, spawnPoint);
    Lock(group);
}

void BLMainMenu::Init() {
    for (const char* group : {"Rus_attack", "Chi_attack", "Rus_wall", "Chi_wall"})
        Lock(group);
    BLScript::GroupHold("Rus_wall");
    // Starts the events by name only. The function number that later arrives in OnTimer belongs to
    // the level's record of the event, so this list does not show which event brings which case.
    for (const char* event : {"ET_10sec", "ET_1min", "ET_2min", "ET_15sec", "ET_5sec", "ET_30sec"})
        BLScript::StartEventTime(event, false);
    BLScript::ChangeMinerals(100000, 0);
    BLScript::ChangeMinerals(100000,
                             g_pBLGameProcess ? g_pBLGameProcess->m_iDemonsPlayerNumber : -1);

    // The remainder keeps the sign of the draw: a negative one opens nothing.
    const int opening = Zelkor::ZK.Math.GetRand() % 3;
    // Must come before tanks[opening] is read. A draw of -7 leaves -1 and ends here with nothing
    // staged and no Regroup, but the timed events are already running and can still bring waves. A
    // draw of 8 leaves 2: two turtles and the dragons.
    if (opening < 0)
        return;
    const Units tanks[] = {{{"ChineseFlametank", 2}}, {{"ChineseBMP", 1}}, {{"ChineseTurtle", 2}}};
    Stage("Chi_tank", false, tanks[opening], "SP_chi");
    // Ordered before the merge, because orders go by group name and the merge empties Chi_tank.
    AttackMove("Chi_tank", ChineseAttack);
    Merge("Chi_tank", "Chi_attack");
    // The two dragons get groups of their own that this class never merges, so the GroupKill of
    // Chi_attack in NewWave is not aimed at them and each keeps its separate target.
    if (opening == 2) {
        MakeGroup("Chi_dragon_1", false);
        MakeGroup("Chi_dragon_2", false);
        Spawn("Chi_dragon_1", {{"ChineseDragon", 1}}, "SP_dragon_1");
        Spawn("Chi_dragon_2", {{"ChineseDragon", 1}}, "SP_dragon_2");
        Lock("Chi_dragon_1");
        Lock("Chi_dragon_2");
        AttackMove("Chi_dragon_1", DragonTarget1);
        AttackMove("Chi_dragon_2", DragonTarget2);
    }
    Regroup();
}

// Reached through BLRunningMission::OnTimer, which drops the call while the story is held.
// Function numbers without a case here are ignored.
void BLMainMenu::OnTimer(int function) {
    switch (function) {
    case 2:
        // Sweeps whatever is still staged into the attack groups, such as the flame tanks that
        // wave 2 leaves in Chi_inf. From then on the next NewWave kills those units with the rest.
        Merge("Chi_tank", "Chi_attack");
        Merge("Chi_inf", "Chi_attack");
        Merge("Rus_tank", "Rus_attack");
        Merge("Rus_inf", "Rus_attack");
        break;
    case 3:
        NewWave();
        break;
    case 5:
        // This class makes neither Chi_qorr nor Rus_inf_3; the orders go to whatever groups carry
        // those names when the event fires.
        Lock("Chi_qorr");
        BLScript::GroupAttackGroup("Chi_qorr", "Rus_inf_3");
        AttackMove("Chi_qorr", ChineseAttack);
        break;
    case 6:
        // The Windows run-time's generator decides the side, as the level
        // was tuned with.
        if (Platform::WinRand() % 2 == 0) {
            // An even draw strikes the Russian point and anything else the Chinese one. The last
            // argument changes with the point: 0 here, 1 there.
            BL_Util::GetMainLog().Message("Main menu: air strike at SP_boom_rus");
            BLScript::ApplyAirStrikeToSpawnPoint("SP_boom_rus", StrikeSpread, StrikeBombs, 0);
        } else {
            BL_Util::GetMainLog().Message("Main menu: air strike at SP_boom_chi");
            BLScript::ApplyAirStrikeToSpawnPoint("SP_boom_chi", StrikeSpread, StrikeBombs, 1);
        }
        break;
    default:
        break;
    }
}

// Both attack groups die first, so that at most one wave per side fights.
void BLMainMenu::NewWave() {
    BLScript::GroupKill("Chi_attack");
    BLScript::GroupKill("Rus_attack");
    // Drawn after the kills, so a negative remainder leaves both attack groups dead with no
    // replacement until a later event. A draw of 27 gives wave 5, two RussianShershen; a draw of
    // -27 gives -5 and falls to the default.
    const int wave = Zelkor::ZK.Math.GetRand() % 11;
    BL_Util::GetMainLog().Message("Main menu: wave %d", wave);
    switch (wave) {
    case 0:
    case 1:
        Stage("Chi_inf", false,
              wave == 0 ? Units{{"ChineseInfantry", 8}, {"ChineseGeneralClone", 1}}
                        : Units{{"ChineseGrenade", 6}, {"ChineseInfantry", 4}},
              "SP_chi");
        Move("Chi_inf", ChineseGathering);
        Merge("Chi_inf", "Chi_attack");
        if (wave == 0)
            Regroup();
        break;
    case 2:
        // The flame tanks stay staged; only the second group joins the attack.
        MakeGroup("Chi_inf", false);
        // Left in Chi_inf, the flame tanks get their order from Regroup below, which sends that
        // group to the Chinese gathering point.
        Spawn("Chi_inf", {{"ChineseFlametank", 2}}, "SP_chi");
        Spawn("Chi_tank", {{"ChineseWhitetiger", 1}, {"ChineseType11", 1}}, "SP_chi");
        Lock("Chi_tank");
        Move("Chi_tank", ChineseGathering);
        Merge("Chi_tank", "Chi_attack");
        Regroup();
        break;
    case 3:
    case 5:
    case 10:
        // The three waves differ only in their units. In wave 10 the helicopter is part of
        // Rus_tank and joins Rus_attack with it, unlike the one in wave 4.
        Stage("Rus_tank", true,
              wave == 3   ? Units{{"RussianMech", 2}}
              : wave == 5 ? Units{{"RussianShershen", 2}}
                          : Units{{"RussianTOS", 2}, {"RussianHelo", 1}},
              "SP_rus");
        Move("Rus_tank", RussianGathering);
        Merge("Rus_tank", "Rus_attack");
        Regroup();
        break;
    case 4:
        Stage("Rus_tank", true, {{"RussianT690", 2}}, "SP_rus");
        Move("Rus_tank", RussianGathering);
        Merge("Rus_tank", "Rus_attack");
        // The helicopter flies its own attack and is not merged.
        Stage("Rus_helo", true, {{"RussianHelo", 1}}, "SP_helo");
        // Regroup has no order for Rus_helo, so this target is not overwritten by the call that
        // follows.
        AttackMove("Rus_helo", HelicopterTarget);
        Regroup();
        break;
    case 6:
    case 7:
        Stage("Rus_inf", true,
              wave == 6 ? Units{{"RussianInfantry", 8}, {"RussianSniper", 3}}
                        : Units{{"RussianInfantry", 4}, {"RussianAngel", 2}},
              "SP_rus");
        Move("Rus_inf", RussianGathering);
        Merge("Rus_inf", "Rus_attack");
        Regroup();
        break;
    case 8:
    case 9:
        Stage("Chi_tank", false,
              wave == 8 ? Units{{"ChineseWhitetiger", 1}, {"ChineseType11", 1}}
                        : Units{{"ChineseGreatQorr", 2}, {"ChineseDragon", 1}},
              "SP_chi");
        Move("Chi_tank", ChineseGathering);
        Merge("Chi_tank", "Chi_attack");
        Regroup();
        break;
    default: // a negative remainder spawns nothing
        break;
    }
}
