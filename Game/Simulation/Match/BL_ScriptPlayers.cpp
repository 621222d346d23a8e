// The missions' commands on players and presentation: player 0's upgrade
// flags, requests to the computer player's brain, the camera sent to a
// player's command centre, and text lines on the HUD.
#include <string>

#include "Simulation/Match/BL_MissionCalls.h"
#include "Foundation/Base/BL_MatchUI.h"
#include "Foundation/Base/BL_UnitRoster.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_CheckPointManager.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_MatchEvents.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Units/Model/BL_Unit.h"

namespace {

// Carries out mission commands on upgrades, the computer player's brain, check points, the camera
// and the HUD. Most commands pass through BLMissionCalls::Seam, with the body written here handed
// to Otherwise; the rest act directly. Brain commands address player 1, SetUpgradeFlag player 0,
// and ActivateCheckPoint the local player. Text commands that take a template name first resolve
// it through TemplateText, then share the display path of the commands that take finished text.
constexpr int RussianCC = 18;
constexpr int ChineseCC = 43;

} // namespace

// Only IsEnabled changes here; completing an upgrade and applying it to units is EnableUpgrade's
// work. The type indexes m_Upgrades, so the range test must stay ahead of the write. A missing
// player or a type out of range is ignored without a log line.
void BLScript::SetUpgradeFlag(int type, bool value) {
    BLPlayer* player = g_pBLGameProcess ? g_pBLGameProcess->GetPlayer(0) : nullptr;
    if (player && type >= 0 && type < BLPlayer::NumUpgrades)
        player->m_Upgrades[type].IsEnabled = value;
}

// A match without player 1, or a player 1 without a brain, is left alone silently, so a mission
// may call this whether or not there is a brain to stop.
void BLScript::DisableComputerBrain() {
    return BLMissionCalls::Seam(&BLMissionCalls::DisableComputerBrain).Otherwise([&] {
        BLPlayer* computer = g_pBLGameProcess ? g_pBLGameProcess->GetPlayer(1) : nullptr;
        if (computer && computer->m_pBrain)
            BLPlayerBrain::SetEnable(*computer->m_pBrain, false);
    });
}

void BLScript::ActivateCheckPoint(const std::string& name) {
    return BLMissionCalls::Seam(&BLMissionCalls::ActivateCheckPoint, name).Otherwise([&] {
        BLCheckPoint* point =
            g_pBLCheckPointManager ? g_pBLCheckPointManager->FindByName(name) : nullptr;
        // An absent manager and an unknown name both end up here as a null point, and both are
        // reported as a fatal mission error.
        if (!point) {
            const char* text = "BLScript::ActivateCheckPoint, CheckPoint doesn't exist!";
            BL_Util::GetMainLog().Error("%s", text);
            Zelkor::ZK.FatalError(text, "Error");
            // Keeps the null point away from AddUsableCheckPoint should FatalError come back.
            return;
        }
        if (g_pBLGameProcess && g_pBLGameProcess->m_pLocalPlayer)
            g_pBLGameProcess->m_pLocalPlayer->AddUsableCheckPoint(point);
    });
}

// Each match makes its own jump, so roster order decides the final view. If no command centre
// matches, no jump is made.
void BLScript::CameraToCommandCenter(int playerNumber) {
    // The list is filed by combat side: the player's units are picked by
    // number (2 means every unit); the view ends at the last one found.
    for (BLUnit* unit : g_pUnitRoster->m_Units)
        if ((playerNumber == 2 || unit->m_iPlayer == playerNumber) &&
            (unit->m_iUnitType == RussianCC || unit->m_iUnitType == ChineseCC))
            BLMatchEvents::CameraJump(unit->GetPosition());
}

void BLScript::DisableToBuildInBuildingsOfGroup(const std::string& groupName) {
    return BLMissionCalls::Seam(&BLMissionCalls::DisableToBuildInBuildingsOfGroup, groupName)
        .Otherwise([&] {
            BLPlayer* computer = g_pBLGameProcess ? g_pBLGameProcess->GetPlayer(1) : nullptr;
            // A missing player is logged as an error, whereas a player without a brain is passed
            // over silently below.
            if (!computer) {
                BL_Util::GetMainLog().Error(
                    "BLScript::DisableToBuildInBuildingsOfGroup no player with number %d", 1);
                return;
            }
            if (computer->m_pBrain)
                BLPlayerBrain::DisableToBuildInBuildingsOfGroup(*computer->m_pBrain, groupName);
        });
}

// Returns 0 when the group, player 1 or an enabled brain is missing; otherwise the result of the
// brain's allocation is passed on. Callers can tell the failures apart only by the log.
int BLScript::GroupAllocateUnitsFromBrain(const std::string& name, int number) {
    return BLMissionCalls::Seam(&BLMissionCalls::GroupAllocateUnitsFromBrain, name, number)
        .Otherwise([&]() -> int {
            BLGroup* group = g_pBLAI ? g_pBLAI->FindGroup(name) : nullptr;
            if (!group) {
                BL_Util::GetMainLog().Error("BLScript::GroupAllocateUnitsFromBrain no group <<%s>>",
                                            name.c_str());
                return 0;
            }
            BLPlayer* computer = g_pBLGameProcess ? g_pBLGameProcess->GetPlayer(1) : nullptr;
            if (!computer) {
                BL_Util::GetMainLog().Error(
                    "BLScript::GroupAllocateUnitsFromBrain no player with number %d", 1);
                return 0;
            }
            // The null test must come first, because IsEnabled takes the brain by reference. A
            // brain that is switched off gives no units and logs a warning, not an error.
            if (!computer->m_pBrain || !BLPlayerBrain::IsEnabled(*computer->m_pBrain)) {
                BL_Util::GetMainLog().Warning("Brain not enabled for player %d", 1);
                return 0;
            }
            return BLPlayerBrain::AllocateUnitsForGroup(*computer->m_pBrain, group, number);
        });
}

// ---- Text lines ----

namespace {

constexpr float TextLineSeconds = 10.0f;
constexpr unsigned PlainText = 0xFFFFFFFFu;
constexpr unsigned PlainBackground = 0xC8006400u;
constexpr unsigned ColoredBackground = 0x64282828u;
constexpr int HintPortrait = 54;

// Without a HUD the line is dropped, not kept for later.
void ShowLine(const std::string& text, unsigned textColor, unsigned backgroundColor, int portrait) {
    if (g_pMatchUI && g_pMatchUI->HasHUD())
        g_pMatchUI->ShowMissionMessage(text, TextLineSeconds, textColor, backgroundColor, portrait);
}

namespace BLScriptPlayersFile {

// Returns a copy, so the caller's text doesn't depend on the template's storage. A missing game
// interface or a null lookup gives an empty string, which callers still send on to be shown.
std::string TemplateText(const std::string& name) {
    const std::string* found = g_pMatchUI ? g_pMatchUI->FindTemplateText(name, true) : nullptr;
    return found ? *found : std::string();
}

} // namespace BLScriptPlayersFile

} // namespace

void BLScript::ShowTextLine(int portrait, const std::string& text) {
    ShowLine(text, PlainText, PlainBackground, portrait);
}

// The portrait comes second here but first in ShowTextLine, so the two arguments swap places in
// the call below.
void BLScript::ShowTextLineByKey(const std::string& templateName, int portrait) {
    return BLMissionCalls::Seam(&BLMissionCalls::ShowTextLineByKey, templateName, portrait)
        .Otherwise(
            [&] { ShowTextLine(portrait, BLScriptPlayersFile::TemplateText(templateName)); });
}

void BLScript::ShowTextLineIn(const std::string& text, unsigned textColor, unsigned backgroundColor,
                              int portrait) {
    ShowLine(text, textColor, backgroundColor, portrait);
}

// Uses ShowHintMessage, which takes a background but no text colour, so it can't go through
// ShowLine and repeats the HUD test.
void BLScript::ShowTextLineColored(int portrait, const std::string& text) {
    if (g_pMatchUI && g_pMatchUI->HasHUD())
        g_pMatchUI->ShowHintMessage(text, TextLineSeconds, ColoredBackground, portrait);
}

void BLScript::ShowHintText(const std::string& templateName) {
    return BLMissionCalls::Seam(&BLMissionCalls::ShowHintText, templateName).Otherwise([&] {
        ShowTextLineColored(HintPortrait, BLScriptPlayersFile::TemplateText(templateName));
    });
}
