// The game interface's mission objectives: the match's list
// (Simulation/Match/BL_Objectives.h) shown as the match events give it, each
// with its two lines in the HUD's objectives window and its minimap markers by
// slot, the modal objectives window, the markers' part of a saved game, and the level's briefing
// that scrolls up with faded edges on the loading screen and as the credits.
#include <algorithm>
#include <fstream>
#include <iterator>

#include "Foundation/Data/TXMLDoc.h"
#include "Simulation/Match/BL_MissionCalls.h"
#include "Foundation/Base/BL_AppShell.h"
#include "Foundation/Base/BL_GameState.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Fonts/ZK_XFont.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Objectives.h"
#include "Services/GUI/ZK_GUI.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "Services/GUI/ZK_GUIWindow.h"
#include "System/Win32.h"
#include "UI/Frame/BL_GameUI.h"
#include "UI/Frame/SE_ScrolledText.h"

using Zelkor::ZK;

namespace {

constexpr std::uint32_t NoticeGreen = 0xFF00FF00u;
// Colours are alpha, red, green, blue from the high byte down: opaque green for primary
// objectives, opaque yellow for secondary ones.
constexpr D3DCOLOR PrimaryMarker = 0xFF00FF00u, SecondaryMarker = 0xFFFFFF00u;
constexpr float MarkerSize = 8.0f, NoticeSeconds = 5.0f;
constexpr unsigned BriefingFormat = 0x111;

// An objective given or done: its line on the HUD and its cue, neither for a
// game being restored.
void Announce(BLGameUI& ui, bool restoring, const char* templateKey, const std::string& name,
              const char* cue) {
    if (restoring)
        return;
    if (ui.m_pHUD)
        ui.m_pHUD->AddScreenMessage(ui.FindUITemplate(templateKey, true)->Text + ": " + name,
                                    NoticeSeconds, NoticeGreen);
    // The cue is only queued, with or without a HUD; PlayQueuedCues may still drop it if another
    // sound or a camera path is playing.
    ui.QueueCue(cue);
}

D3DCOLOR MarkerColour(int index) {
    const BLObjective* objective = BLObjectives::Get(index);
    // An index the match does not know gets the primary colour.
    return !objective || objective->IsPrimary ? PrimaryMarker : SecondaryMarker;
}

} // namespace

// ---- What the objectives consult ----

float BLGameUI::BriefingFrameSeconds() const {
    // The clock's frame time before its speed: a level's intro movie stops the
    // game (speed 0) while the loading screen still shows the briefing.
    return g_pBLTimer && g_pBLTimer->m_fTicksPerSecond > 0.0f
               ? g_pBLTimer->m_fFrameTicks / g_pBLTimer->m_fTicksPerSecond
               : 0.0f;
}

bool BLGameUI::RestoringSavedGame() const {
    // The HUD's answer counts whenever there is a HUD; the game state is asked only without one.
    if (m_pHUD)
        return m_pHUD->RestoringSavedGame();
    return g_pGameState && g_pGameState->LoadingSavedState();
}

void BLGameUI::SetMatchPaused(bool paused) {
    if (g_pBLGameProcess)
        g_pBLGameProcess->SetPaused(paused);
}

// ---- Objectives ----

void BLGameUI::ShowObjectiveAdded(int index) {
    const BLObjective* data = BLObjectives::Get(index);
    // Only the next index in line is accepted: with two objectives shown, index 2 passes while 1
    // or 3 is ignored. This keeps positions in m_vObjectives equal to the indices of the match's
    // list, which the other methods here rely on.
    if (!data || index != GetObjectiveCount())
        return;
    auto objective = std::make_unique<BLUIObjective>();
    objective->m_vMarkers.reserve(4);
    BLHUDInterface* hud = m_pHUD.get();
    if (hud && hud->m_pObjectivesWindow) {
        Zelkor::ZKGUIWindow* previous = ZK.GUI.CurrentWindow;
        // The checkbox calls name no parent, so the objectives window is made current for them to
        // land in, and the previous window is put back afterwards.
        ZK.GUI.CurrentWindow = hud->m_pObjectivesWindow;
        ZK.FileSystem.ChangeDir(hud->RootFolder("Media/GUI/HUD"));
        objective->m_pBtnSelection = ZK.GUI.CheckboxCreate(
            "HUDBtnSelection", "Objectives/button_objective_sel.tga", "Common/empty.tga",
            "Objectives/button_objective_over.tga", 0, 0, 500, 22, 10, 0);
        if (objective->m_pBtnSelection) {
            objective->m_pBtnSelection->Selectable = 1;
            objective->m_pBtnSelection->SetOnClickNative(&BLHUDInterface::OnObjectivesButton, hud);
        }
        objective->m_pBtnDone =
            ZK.GUI.CheckboxCreate("HUDBtnDone", "Objectives/button_check.tga",
                                  "Objectives/button_uncheck.tga", "", 0, 0, 17, 17, 10, 0);
        // The tick shows the objective's state and is not for the player to click;
        // ShowObjectiveDone sets it.
        if (objective->m_pBtnDone)
            objective->m_pBtnDone->Selectable = 0;
        ZK.GUI.CurrentWindow = previous;
    }
    // The new-objective mark is pointless while the player already has the list open, so it is
    // shown only when the window is absent or hidden. OpenObjectivesWindow takes it away.
    if (hud && hud->m_pNewObjectiveMark &&
        !(hud->m_pObjectivesWindow && hud->m_pObjectivesWindow->Visible))
        hud->m_pNewObjectiveMark->Show();
    // The entry is added even when there is no HUD and its two buttons are null, because the index
    // must advance with the match's list.
    m_vObjectives.push_back(std::move(objective));
    Announce(*this, RestoringSavedGame(), "HUDTxtNewObjective", data->Name, "con_task_new.wav");
}

void BLGameUI::ShowObjectiveDone(int index, bool done) {
    BLUIObjective* objective = GetObjective(index);
    const BLObjective* data = BLObjectives::Get(index);
    if (!objective || !data)
        return;
    if (objective->m_pBtnDone)
        objective->m_pBtnDone->Ticked = done ? 1 : 0;
    // Taking back a finished objective only clears the tick: markers removed earlier do not
    // return, and nothing is announced.
    if (!done)
        return;
    for (BLMiniMap::Marker* marker : objective->m_vMarkers)
        if (marker && m_pMiniMap)
            m_pMiniMap->RemoveMarker(marker);
    // All slot numbers handed out for this objective end here. A later RemoveObjectiveMarker with
    // an old slot fails its range check and does nothing.
    objective->m_vMarkers.clear();
    if (m_pHUD && m_pHUD->m_pNewObjectiveMark)
        m_pHUD->m_pNewObjectiveMark->Show();
    Announce(*this, RestoringSavedGame(), "HUDTxtObjectiveDone", data->Name,
             "con_task_complete.wav");
}

int BLGameUI::AddObjectiveMarker(int index, float x, float y, float z) {
    return BLMissionCalls::Seam(&BLMissionCalls::AddObjectiveMarker, index, x, y, z)
        .Otherwise([&]() -> int {
            BLUIObjective* objective = GetObjective(index);
            // The -1 can be handed back to RemoveObjectiveMarker without effect, since that
            // rejects negative slots.
            if (!objective)
                return -1;
            BLMiniMap::Marker* marker =
                m_pMiniMap
                    ? m_pMiniMap->AddMarker(D3DXVECTOR3(x, y, z), MarkerSize, MarkerColour(index))
                    : nullptr;
            auto& slots = objective->m_vMarkers;
            // The result is a slot number that must stay valid, so freed slots are refilled before
            // the list grows. With A, null, C the new marker takes slot 1; with A, B, C it is
            // appended as slot 3. A slot left null for want of a minimap counts as free too.
            const auto empty = std::find(slots.begin(), slots.end(), nullptr);
            if (empty != slots.end()) {
                *empty = marker;
                return static_cast<int>(empty - slots.begin());
            }
            slots.push_back(marker);
            return static_cast<int>(slots.size()) - 1;
        });
}

void BLGameUI::RemoveObjectiveMarker(int index, int slot) {
    return BLMissionCalls::Seam(&BLMissionCalls::RemoveObjectiveMarker, index, slot).Otherwise([&] {
        BLUIObjective* objective = GetObjective(index);
        if (!objective || slot < 0 || slot >= static_cast<int>(objective->m_vMarkers.size()))
            return;
        // Taken by reference so that the slot itself is set to null below. Erasing it instead
        // would shift the later markers and break the slot numbers already given out.
        BLMiniMap::Marker*& marker = objective->m_vMarkers[slot];
        if (marker && m_pMiniMap)
            m_pMiniMap->RemoveMarker(marker);
        marker = nullptr;
    });
}

BLUIObjective* BLGameUI::GetObjective(int index) {
    if (index < 0 || index >= static_cast<int>(m_vObjectives.size()))
        return nullptr;
    // The vector owns the objective through a unique_ptr, so this pointer survives later additions
    // to the list; callers must not delete it.
    return m_vObjectives[index].get();
}

void BLGameUI::OpenObjectivesWindow() {
    BLHUDInterface* hud = m_pHUD.get();
    // Opens only in UI state 0 and only when not yet visible, so a repeated call cannot stack the
    // window twice.
    if (GetState() != 0 || !hud || !hud->m_pObjectivesWindow || hud->m_pObjectivesWindow->Visible)
        return;
    hud->m_pObjectivesWindow->Show();
    if (hud->m_pNewObjectiveMark)
        hud->m_pNewObjectiveMark->Hide();
    hud->m_fMessageTimeLeft = 0.0f;
    SetMatchPaused(true);
    // The replaced window goes on the same stack the message and input boxes use, and
    // CloseObjectivesWindow restores it through PopModalWindow.
    m_vModalWindows.push_back(ZK.GUI.CurrentWindow);
    ZK.GUI.CurrentWindow = hud->m_pObjectivesWindow;
}

bool BLGameUI::CloseObjectivesWindow() {
    BLHUDInterface* hud = m_pHUD.get();
    // Returns false without touching the stack when the window is not open; popping here would
    // remove an entry that belongs to another box.
    if (!hud || !hud->m_pObjectivesWindow || !hud->m_pObjectivesWindow->Visible)
        return false;
    hud->m_pObjectivesWindow->Hide();
    // The in-game menu keeps its own pause.
    if (!hud->m_bMenuChecked && !(hud->m_pBtnMenu && hud->m_pBtnMenu->Ticked))
        SetMatchPaused(false);
    PopModalWindow();
    return true;
}

// ---- Saved games ----

void BLGameUI::SaveObjectiveMarks(int index, TXMLNode* node) const {
    if (index < 0 || index >= GetObjectiveCount() || !node)
        return;
    for (const BLMiniMap::Marker* marker : m_vObjectives[index]->m_vMarkers) {
        // An empty slot still writes a bare Marker node, so positions survive the save: A, null, C
        // gives three nodes, and C returns to slot 2.
        TXMLNode* slot = node->AddChild("Marker");
        if (!marker)
            continue;
        // These are the marker's own minimap coordinates, not a world position. Both nodes keep
        // their value in an attribute called "x", PositionY included, and RestoreObjective reads
        // it under that name.
        slot->AddChild("PositionX")->SetAttribute("x", marker->x);
        slot->AddChild("PositionY")->SetAttribute("x", marker->y);
    }
}

void BLGameUI::RestoreObjective(int index, TXMLNode* node) {
    const BLObjective* data = BLObjectives::Get(index);
    ShowObjectiveAdded(index);
    // ShowObjectiveAdded refuses an index out of turn, so the count is checked again before the
    // list is indexed. Objectives therefore have to be restored in ascending order.
    if (!data || index >= GetObjectiveCount())
        return;
    // A finished objective needs only its tick, as its markers were dropped when it was completed.
    if (data->IsDone) {
        ShowObjectiveDone(index, true);
        return;
    }
    BLUIObjective& objective = *m_vObjectives[index];
    for (TXMLNode* slot : TXMLGetChildren(node)) {
        if (slot->GetName() != "Marker")
            continue;
        // A missing node or attribute reads as -1, which is how the bare Marker node of an empty
        // slot is recognised.
        const auto position = [&](const char* name) {
            TXMLNode* child = slot->FindChild(name);
            return child ? child->GetAttributeInt("x", -1) : -1;
        };
        const int x = position("PositionX"), y = position("PositionY");
        BLMiniMap::Marker* marker = nullptr;
        if (x >= 0 && y >= 0 && m_pMiniMap) {
            // The saved numbers are already minimap coordinates, so the marker is made at a dummy
            // world position and its x and y are then overwritten.
            marker = m_pMiniMap->AddMarker(D3DXVECTOR3(0, 0, 0), MarkerSize, MarkerColour(index));
            if (marker) {
                marker->x = x;
                marker->y = y;
            }
        }
        // A null marker is pushed as well, to hold its slot number.
        objective.m_vMarkers.push_back(marker);
    }
}

std::vector<BLMatchUI::MissionLine> BLGameUI::MissionMessageHistory() const {
    std::vector<MissionLine> lines;
    if (m_pHUD)
        for (const BLHUDInterface::MissionMessage& message : m_pHUD->m_MissionMessages)
            lines.push_back({message.Text, message.Portrait, message.TextColor});
    return lines;
}

// ---- The briefing ----

std::vector<std::string> BLGameUI::SplitBriefingText(const std::string& bytes) {
    std::vector<std::string> lines;
    std::string line;
    for (const char c : bytes) {
        // Without the cast, a byte of 128 or more would be negative where char is signed, fall
        // below 32 and be lost, taking accented letters with it.
        const auto byte = static_cast<unsigned char>(c);
        // The line feed stays at the end of its line, while carriage returns, tabs and other
        // control bytes are dropped. A, carriage return, line feed, B becomes A with its line
        // feed, then B.
        if (byte == 10) {
            line += c;
            lines.push_back(line);
            line.clear();
        } else if (byte >= 32) {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

bool BLGameUI::LoadBriefingText() {
    const std::string level = g_GameSettings.RootDir + "Media/Levels/" + g_GameSettings.LevelName;
    return LoadBriefingTextFrom(level + "/Briefing.txt", g_GameSettings.RootDir +
                                                             "Media/Textures/Interface/Briefing_" +
                                                             g_GameSettings.LevelName + ".dds");
}

bool BLGameUI::LoadBriefingTextFrom(const std::string& textPath, const std::string& picturePath) {
    m_fBriefingScroll = 0.0f;
    // The old text is cleared before the file is opened, so after a failed load DrawBriefingText
    // finds nothing to draw and returns false.
    m_vBriefingLines.clear();
    // The game's paths hold backslashes and mixed case (the root ends in one).
    std::ifstream file(Platform::ResolvePath(textPath), std::ios::binary);
    if (!file)
        return false;
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    const float W = m_pHUD ? m_pHUD->ViewWidth()
                           : static_cast<float>(g_pAppShell ? g_pAppShell->ScreenWidth() : 1024);
    for (const std::string& line : SplitBriefingText(bytes)) {
        const std::size_t before = m_vBriefingLines.size();
        // The 400 is the margin of 200 on each side that DrawBriefingText leaves in its rectangle;
        // at a width of 1024, lines wrap at 624. Change the two together.
        WrapText(line, m_pLoadingFontSmall, W - 400.0f, m_vBriefingLines);
        // A blank line of the file stays a blank line on the screen.
        if (m_vBriefingLines.size() == before)
            m_vBriefingLines.push_back(line);
    }
    // The current background is released only once the level's own picture has loaded; otherwise
    // it stays in use.
    if (Zelkor::ZKTexture* picture = ZK.LoadTexture(picturePath.c_str(), 0)) {
        ZK.DeleteResource(m_pLoadingBackground);
        m_pLoadingBackground = picture;
    }
    return !m_vBriefingLines.empty();
}

// Each call draws one frame and also advances the scroll, so it should be called once per frame.
// It returns false when the text has run out or there was none.
bool BLGameUI::DrawBriefingText(int bottomMargin, int fadeMargin, int topMargin) {
    if (m_vBriefingLines.empty())
        return false;
    const float W = m_pHUD ? m_pHUD->ViewWidth()
                           : static_cast<float>(g_pAppShell ? g_pAppShell->ScreenWidth() : 1024);
    const float H = m_pHUD ? m_pHUD->ViewHeight()
                           : static_cast<float>(g_pAppShell ? g_pAppShell->ScreenHeight() : 768);
    // The margins are given for a screen 768 high and scaled to the real one: at 1080 the factor
    // is 1.40625, and a margin of 100 becomes 140 whole pixels.
    const float k = H / 768.0f;
    float h = 24.0f * k;
    if (m_pLoadingFontSmall) {
        TEXTMETRICA metrics{};
        if (m_pLoadingFontSmall->GetTextMetricsA(&metrics))
            h = static_cast<float>(metrics.tmHeight);
    }
    const int bottom = static_cast<int>(H - static_cast<float>(static_cast<int>(k * bottomMargin)));
    const int fade = static_cast<int>(H - static_cast<float>(static_cast<int>(k * fadeMargin)));
    const int top = static_cast<int>(k * static_cast<float>(topMargin));
    const int topFade = static_cast<int>(k * 100.0f);
    // A scroll just reset to zero would start the first line at the screen's lower edge. It is
    // raised so that the line starts at bottom instead: with H 768 and bottom 668, the scroll
    // begins at 100.
    if (static_cast<float>(bottom) < H - m_fBriefingScroll)
        m_fBriefingScroll = H - static_cast<float>(bottom);
    for (std::size_t i = 0; i < m_vBriefingLines.size(); ++i) {
        const int y = static_cast<int>(H - (m_fBriefingScroll - static_cast<float>(i) * h));
        if (y <= top || y >= bottom)
            continue;
        float f = 1.0f;
        // Opacity falls linearly to zero towards either limit. With bottom 668 and fade 568, a
        // line at 618 gets 50 / 100 = 0.5 and an alpha of 127. Neither divisor can be zero, since
        // y already lies strictly between the two values subtracted.
        if (y > fade)
            f = static_cast<float>(bottom - y) / static_cast<float>(bottom - fade);
        else if (y < topFade)
            f = 1.0f - static_cast<float>(topFade - y) / static_cast<float>(topFade - top);
        const auto alpha = static_cast<std::uint32_t>(255.0f * std::clamp(f, 0.0f, 1.0f));
        const int rect[4] = {200, y, static_cast<int>(W - 200.0f), static_cast<int>(H)};
        // White text and black shadow share one alpha in the high byte, so they fade together.
        const std::uint32_t colour = (alpha << 24) | 0xFFFFFFu, shadow = alpha << 24;
        if (m_pHUD)
            m_pHUD->DrawHUDText(m_pLoadingFontSmall, m_vBriefingLines[i], rect, BriefingFormat,
                                colour, shadow, 2);
        else if (m_pLoadingFontSmall) {
            RECT area{rect[0], rect[1], rect[2], rect[3]};
            m_pLoadingFontSmall->DrawTextWithShadow(nullptr, m_vBriefingLines[i].c_str(), -1, &area,
                                                    BriefingFormat, colour, shadow, 2);
        }
    }
    m_fBriefingScroll += BriefingFrameSeconds() * (OneTimeSoundPlaying() ? 18.0f : 25.0f);
    const float last =
        H - (m_fBriefingScroll - static_cast<float>(m_vBriefingLines.size() - 1) * h);
    return last > static_cast<float>(top);
}
