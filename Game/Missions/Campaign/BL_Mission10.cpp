// "level10": the mission's saved state, its set-up and the control points.
#include "Missions/Campaign/BL_Mission10.h"

#include "Missions/Campaign/BL_Mission09Steps.h"

namespace {

// The level's five control points (its neutral bunkers).
constexpr float ControlPoints[][3] = {{55000.0f, 600.0f, 55000.0f},
                                      {25000.0f, 600.0f, 50000.0f},
                                      {50000.0f, 600.0f, 25000.0f},
                                      {30000.0f, 600.0f, 30000.0f},
                                      {40000.0f, 600.0f, 44000.0f}};

} // namespace

// Ties each member's address to a name for the saved state. A new member that Update relies on
// needs a line here too, or a loaded game would start with its default value.
BLMission10::BLMission10() {
    RegisterGroupPtr("m_pGroup1", &m_pGroup1);
    RegisterGroupPtr("m_pGroup2", &m_pGroup2);
    RegisterVar("m_bShowTimer", &m_bShowTimer);
    RegisterVar("m_bLetsGo", &m_bLetsGo);
    RegisterVar("m_bAllPoints", &m_bAllPoints);
    RegisterVar("m_iPointsCount", &m_iPointsCount);
    RegisterVar("m_nObj1", &m_nObj1);
    RegisterVar("m_nObj2", &m_nObj2);
    RegisterVar("m_nObj3", &m_nObj3);
    RegisterVar("m_nObj4", &m_nObj4);
    RegisterVar("m_bBaseDestroyed", &m_bBaseDestroyed);
}

void BLMission10::Init() {
    using namespace CampaignSteps;
    BLPlayer::SetMainGroup("MainRussian", HumansPlayer());
    BLPlayer::SetMainGroup("MainChinese", DemonsPlayer());
    Bind("MainChinese", Controllable, 1);
    Bind("MainRussian", Controllable, 0);
    Bind("RussianBase", Controllable, 0);
    // The watcher has the same name as the group it is armed for, as in the loop below, so
    // renaming a group means renaming both.
    BLScript::ActivateDeadGroup("RussianBase");
    for (const char* group : {"ChineseBase", "ChineseFactory", "ChineseHelipad"}) {
        Bind(group, Controllable, 1);
        BLScript::ActivateDeadGroup(group);
    }
    Bind("FactoryFrom", Controllable, 1);
    Bind("HelipadFrom", Controllable, 1);
    StartComputer();
    Line("Level10Msg01", SecondSpecial);
    m_nObj1 = ObjectiveWith("Level10Task01", "Level10Msg01", true);
    // The five control points to take and hold.
    for (const auto& point : ControlPoints)
        Mark(m_nObj1, point[0], point[1], point[2]);
    // Switches on both the counting in Update and the counter in HUDShown. While it is false,
    // m_iPointsCount keeps its last value.
    m_bShowTimer = true;
    Bind("ConqBunker_01", Locked, 1);
    // Only into a bunker the level really has.
    SendIntoBunker("ConqBunker_01", "Bunker_01");
    Timer("Message02");
    Timer("Cycle5min");
    Timer("Secondary");
    BLScript::ChangeMinerals(7000, DemonsPlayer());
    BLScript::ChangeMinerals(4000, HumansPlayer());
    BLScript::SetUpgradeFlag(11, false);
}

BLMissionHUD BLMission10::HUDShown() {
    BLMissionHUD shown;
    // Shows the value stored by the last Update and counts nothing itself, so drawing cannot
    // change the game.
    if (m_bShowTimer)
        shown.ShowCounter(0, m_iPointsCount, "HUDTxtControlPoints", false);
    return shown;
}

// On the logic tick, so that neither the frame rate nor a hidden overlay
// changes when the points are counted and announced.
void BLMission10::Update() {
    using namespace CampaignSteps;
    if (m_bShowTimer) {
        // Holds the points still missing, not those taken: with five bunkers and two captured it
        // is 5 - 2 = 3.
        m_iPointsCount = BLScript::CountUnitsOfClass51() - BLScript::CountCapturedNeutralBunkers();
        // Runs once, because m_bLetsGo is cleared below. The count must be exactly 1, so a jump
        // from 0 to 2 between ticks leaves the reaction waiting.
        if (BLScript::CountCapturedNeutralBunkers() == 1 && m_bLetsGo) {
            Line("Level10Msg03", SecondSpecial);
            Timer("Message03");
            BLScript::ChangeMinerals(3000, 1);
            m_bLetsGo = false;
        }
        // m_bAllPoints remembers the last announced state, so the message and the 4000 minerals
        // come once per change and not on every tick. Taking all points again after a loss pays
        // again.
        if (m_iPointsCount == 0 && !m_bAllPoints) {
            Line("Level10Msg02", SecondSpecial);
            Done(m_nObj1);
            BLScript::ChangeMinerals(4000, 1);
            m_bAllPoints = true;
        }
        // The reverse change: losing even one point reopens the task. It cannot run on the same
        // tick as the block above, since one needs a count of 0 and the other needs it not to be
        // 0.
        if (m_iPointsCount != 0 && m_bAllPoints) {
            m_bAllPoints = false;
            Undone(m_nObj1);
            Line("Level10Msg07", FirstSpecial);
            Timer("Message04");
        }
    }
    // The two conditions may come in either order. If the base falls first, its flag waits here
    // until all points are held.
    if (m_bBaseDestroyed && m_bAllPoints) {
        Line("Level10Msg05", IvanPortrait);
        Timer("Victory");
        // Ends the counting, so a point lost while "Victory" is running no longer reopens the
        // task.
        m_bShowTimer = false;
        // Cleared so that the next tick does not speak the line and start "Victory" again.
        m_bBaseDestroyed = false;
    }
}
