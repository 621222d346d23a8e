// The mission's life with the match: the global pointer, the one-time steps,
// the end of the match, and the "MissionState" element of a saved game.
//
//   MissionState Name=...
//     State
//       MissionSteps / Step Name=...     (only when a step was passed)
//       MainGroup Name=...               (player 0's main group, when it has one)
//       AIMainGroup Name=...             (player 1's)
//       Messages / Message Text= Icon= nColor=   (the HUD's history, oldest first)
//       StateVars Id=... / one child per registered member
//       UIObjectives                     (the objectives, Simulation/Match/BL_Objectives.h)
#include "Missions/BL_Mission.h"

#include <cstdint>

#include "Foundation/Data/BL_SaveChecks.h"
#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Foundation/Base/BL_GameState.h"
#include "Foundation/Base/BL_MatchUI.h"
#include "Foundation/Base/BL_NetState.h"
#include "Foundation/Base/BL_RunningMission.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Objectives.h"
#include "Simulation/Match/BL_Player.h"

namespace {

// A restored message is shown again this briefly, on black at alpha 200.
constexpr float RestoredMessageSeconds = 0.1f;
constexpr unsigned RestoredMessageBackground = 0xC8000000u;

} // namespace

// g_pBLMission is a reference to this same pointer, so attaching here is what lets the
// BLRunningMission functions find the mission.
BLMission::BLMission() {
    Attach(s_pInstance, this);
}

BLMission::~BLMission() {
    Detach(s_pInstance, this);
}

bool BLMission::HasStep(const std::string& step) const {
    return BL_Util::FindString(m_Steps.begin(), m_Steps.end(), step) != m_Steps.end();
}

// Does not look for duplicates: adding a step twice stores and saves it twice, though HasStep
// answers the same. PassStep checks first and so adds a step once.
void BLMission::AddStep(const std::string& step) {
    m_Steps.push_back(step);
}

// Tests and records in one call: the first call for a name returns false, later ones true, so a
// caller can run a one-time action on false. The steps are part of the saved state, so the action
// is not repeated after a load.
bool BLMission::PassStep(const std::string& step) {
    if (HasStep(step))
        return true;
    AddStep(step);
    return false;
}

void BLMission::Win() {
    if (g_pBLGameProcess)
        g_pBLGameProcess->GameOver(0);
}

void BLMission::Lose() {
    BLGameProcess* process = g_pBLGameProcess;
    if (!process)
        return;
    // Outside a network game the person playing is side 0, so a defeat is reported as 1, the
    // counterpart of the 0 that Win passes.
    if (!g_pNetState || g_pNetState->BLNetMode <= 0) {
        process->GameOver(1);
        return;
    }
    // In a network game each machine reports the side opposite its own player: local number 0
    // gives GameOver(1), local number 1 gives GameOver(0). A missing local player counts as number
    // 0.
    const BLPlayer* local = process->m_pLocalPlayer;
    const int localNumber = local ? local->m_iNumber : 0;
    process->GameOver(localNumber == 0 ? 1 : 0);
}

TXMLNode* BLMission::Save(TXMLNode* parent) {
    if (!parent)
        return nullptr;
    TXMLNode* node = parent->AddChild("MissionState");
    node->SetAttribute("Name", GetName());
    return node;
}

// A null node is accepted and leaves the mission with an empty name.
void BLMission::Load(TXMLNode* node) {
    SetName(node ? node->GetAttribute("Name", "") : std::string());
}

// Builds on Save, which makes the named element, and adds "State" with everything else below it. A
// null root makes Save return null, and nothing is written.
TXMLNode* BLMission::SaveState(TXMLNode* root) {
    TXMLNode* node = Save(root);
    if (!node)
        return nullptr;
    TXMLNode* state = node->AddChild("State");
    if (!m_Steps.empty()) {
        TXMLNode* steps = state->AddChild("MissionSteps");
        for (const std::string& step : m_Steps)
            steps->AddChild("Step")->SetAttribute("Name", step);
    }
    // Yields null when the process, the player or the main group is missing. The element is then
    // left out, and LoadState leaves that player's main group as it is.
    const auto mainGroup = [](int number) -> const BLGroup* {
        BLPlayer* player = g_pBLGameProcess ? g_pBLGameProcess->GetPlayer(number) : nullptr;
        return player ? player->m_pMainGroup : nullptr;
    };
    if (const BLGroup* group = mainGroup(0))
        state->AddChild("MainGroup")->SetAttribute("Name", group->m_sName);
    if (const BLGroup* group = mainGroup(1))
        state->AddChild("AIMainGroup")->SetAttribute("Name", group->m_sName);
    TXMLNode* messages = state->AddChild("Messages");
    if (g_pMatchUI)
        for (const BLMatchUI::MissionLine& message : g_pMatchUI->MissionMessageHistory()) {
            TXMLNode* entry = messages->AddChild("Message");
            entry->SetAttribute("Text", message.Text);
            entry->SetAttribute("Icon", message.Portrait);
            // The colour's bits are stored as a signed number and turned back into unsigned on
            // loading: 0xFFFFFFFF is written as -1. The default of -1 for a missing nColor
            // therefore restores as 0xFFFFFFFF.
            entry->SetAttribute("nColor",
                                static_cast<int>(static_cast<std::int32_t>(message.TextColor)));
        }
    m_StateVars.Save(state->AddChild("StateVars"));
    BLObjectives::Save(state);
    return node;
}

// A record the report rejects is left out, and the load goes on with the
// next one: the same file always restores the same state.
void BLMission::LoadState(TXMLNode* node) {
    Load(node);
    TXMLNode* state = node ? node->FindChild("State") : nullptr;
    if (!state)
        return;
    if (TXMLNode* steps = state->FindChild("MissionSteps")) {
        // Saved steps replace those already passed instead of joining them. A save without
        // "MissionSteps" skips this block, so the list is then left unchanged.
        m_Steps.clear();
        for (TXMLNode* step : TXMLGetChildren(steps)) {
            const std::string name = step->GetAttribute("Name", "");
            if (!BLSaveChecks::MissionText(name))
                BLScript::Fatal("BLGameProcess::LoadState, NULL-Step loaded!!!");
            else
                m_Steps.push_back(name);
        }
    }
    for (auto [element, number] : {std::pair{"MainGroup", 0}, std::pair{"AIMainGroup", 1}}) {
        TXMLNode* group = state->FindChild(element);
        const std::string name = group ? group->GetAttribute("Name", "") : std::string();
        if (!name.empty())
            BLPlayer::SetMainGroup(name, number);
    }
    if (TXMLNode* messages = state->FindChild("Messages")) {
        struct Saved {
            std::string Text;
            int Icon;
            int Color;
        };
        // Collected before anything is shown, because only the last accepted message gets
        // ShowMissionMessage and a later record may still be rejected. With three accepted, the
        // first two are appended to the history and the third is shown; if the file's last record
        // is rejected, the one before it takes its place.
        std::vector<Saved> kept;
        for (TXMLNode* message : TXMLGetChildren(messages)) {
            Saved saved{message->GetAttribute("Text", ""), message->GetAttributeInt("Icon", -1),
                        message->GetAttributeInt("nColor", -1)};
            if (!BLSaveChecks::MissionText(saved.Text))
                BLScript::Fatal("BLMission::LoadState, bad Message load!");
            else
                kept.push_back(saved);
        }
        if (g_pMatchUI)
            for (std::size_t i = 0; i < kept.size(); ++i) {
                const unsigned colour = static_cast<unsigned>(kept[i].Color);
                if (i + 1 < kept.size())
                    g_pMatchUI->AppendMissionMessage(kept[i].Text, kept[i].Icon, colour);
                else
                    g_pMatchUI->ShowMissionMessage(kept[i].Text, RestoredMessageSeconds, colour,
                                                   RestoredMessageBackground, kept[i].Icon);
            }
    }
    if (TXMLNode* vars = state->FindChild("StateVars")) {
        m_StateVars.Load(vars);
        m_StateVars.PostLoad(vars);
    }
    BLObjectives::Load(state);
}

namespace BLRunningMission {

namespace {

// The handler running now, kept as pieces: the text is made only when a
// match ends, not on every handler call.
struct Running {
    const char* Kind = nullptr; // null outside the handlers
    // Points at the caller's string without copying it, so the string must outlive the handler.
    // The functions below keep to this by passing their own reference parameter, which is valid
    // for the whole call.
    const std::string* Source = nullptr;
    // Negative means that no number belongs to the handler; 0 is a real number and is printed by
    // Cause.
    int Function = -1;
};
Running g_Running;

// Names the handler's caller while it runs; handlers may start others.
class CauseScope {
public:
    // Stores the outer handler before overwriting it, and the destructor puts it back. If a timed
    // event's handler sets off an event, Cause names the event inside it and the timed event again
    // afterwards. Copying is barred because a copy would restore the old value a second time.
    CauseScope(const char* kind, const std::string* source, int function) : m_Saved(g_Running) {
        g_Running = {kind, source, function};
    }
    ~CauseScope() { g_Running = m_Saved; }
    CauseScope(const CauseScope&) = delete;
    CauseScope& operator=(const CauseScope&) = delete;

private:
    Running m_Saved;
};

} // namespace

bool Runs() {
    return g_pBLMission != nullptr;
}

// Dereferences the mission without a test, so callers must ask Runs first.
const std::string& Name() {
    return g_pBLMission->GetName();
}

// Joins the pieces that are present: kind "timed event", source "ET_1min" and function 3 give
// "timed event <ET_1min> (3)", while the periodic update has neither source nor number and gives
// its kind alone. Outside a handler the text is empty.
std::string Cause() {
    if (!g_Running.Kind)
        return {};
    std::string cause = g_Running.Kind;
    if (g_Running.Source && !g_Running.Source->empty())
        cause += " <" + *g_Running.Source + ">";
    if (g_Running.Function >= 0)
        cause += " (" + std::to_string(g_Running.Function) + ")";
    return cause;
}

void MarkEdited() {
    if (g_pBLMission)
        g_pBLMission->m_bEdited = true;
}

bool Edited() {
    return g_pBLMission && g_pBLMission->m_bEdited;
}

// False means the level was not edited, and the caller must deal with the missing name itself.
// True means the story has stopped; the error is logged only the first time, since the flag is
// tested before it is set.
bool StopOnMissing(const std::string& text) {
    if (!Edited())
        return false;
    if (!g_pBLMission->m_bStoryStopped)
        BL_Util::GetMainLog().Error("%s: the level was changed in the editor, its story stops",
                                    text.c_str());
    g_pBLMission->m_bStoryStopped = true;
    return true;
}

// Held for one of two reasons: the stop flag, which nothing in these functions clears, or the
// editor mode, which holds the story only as long as it is on.
bool StoryHeld() {
    if (!g_pBLMission)
        return false;
    return g_pBLMission->m_bStoryStopped || (g_pGameState && g_pGameState->EditorMode() != 0);
}

// The shared pattern of the four entry points: no mission or a held story drops the call, with no
// queue to replay it later, and otherwise the cause is set for exactly as long as the handler
// runs.
void Update() {
    if (!g_pBLMission || StoryHeld())
        return;
    CauseScope cause("the mission's update", nullptr, -1);
    g_pBLMission->Update();
}

void OnEvent(int function, const std::string& source) {
    if (!g_pBLMission || StoryHeld())
        return;
    CauseScope cause("event", &source, function);
    g_pBLMission->OnEvent(function);
}

void OnDeadGroup(int function, const std::string& source) {
    if (!g_pBLMission || StoryHeld())
        return;
    CauseScope cause("dead group", &source, function);
    g_pBLMission->OnDeadGroup(function);
}

void OnTimer(int function, const std::string& source) {
    if (!g_pBLMission || StoryHeld())
        return;
    CauseScope cause("timed event", &source, function);
    g_pBLMission->OnTimer(function);
}

} // namespace BLRunningMission
