// The options pages (video, sound, game): the option selectors, the display
// modes the video page offers, the index variables some settings are shown
// through, OK and Cancel of the pages and their painters. The options menu
// that opens the pages is BL_PregameInterface.cpp's; the HUD's in-game menu
// opens the pages through SetScreen as well.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <tuple>

#include "Foundation/Profile/SE_UserProfile.h"
#include "Foundation/Profile/SE_UserProfileManager.h"
#include "Foundation/Base/BL_NetState.h"
#include "Foundation/Base/BL_AppShell.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Capabilities.h"
#include "Core/Engine/ZK_Engine.h"
#include "D3DX/Font/D3DX9Font.h"
#include "Services/GUI/ZK_GUI.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "UI/Frame/BL_GameUI.h"
#include "UI/Menus/BL_PregameInterface.h"
#include "UI/Menus/BL_PregameOptions.h"

using Zelkor::ZK;
using Zelkor::ZKGUICheckbox;
using Zelkor::ZKGUIElement;

std::vector<std::pair<int, int>> g_vDisplayModes;
int g_nResolutionIndex = 0, g_nSoundIndex = 0, g_nMusicIndex = 0, g_nScrollIndex = 0,
    g_nDifficultyIndex = 0;

namespace {

constexpr std::uint32_t TextColour = BLPregameInterface::Normal;
constexpr std::uint32_t TextShadow = BLPregameInterface::Shadow;
// The engine's table ends here at the latest, marker or not.
constexpr int MaxModeRecords = 255;
// The selectors' lines, and the room kept between a label and its left arrow.
constexpr int LineStep = 26;
constexpr int LabelGap = 6;

// Which change of a video setting needs which reaction of the application.
enum OptionFlag {
    FlagResolution = 1,
    FlagWindowed = 2,
    FlagTerrainTextures = 4,
    FlagObjectTextures = 8,
    FlagDepthRendering = 16,
    FlagShadows = 32,
    FlagAnisotropy = 64,
    FlagShaders = 128,
    // The sound and game pages reuse the low bits for their own meanings.
    FlagSoundVolume = 1,
    FlagMusicVolume = 2,
    FlagScrollSpeed = 4,
    FlagDifficulty = 8,
};

BLPregameEnvironment& Environment() {
    return g_GameUI ? g_GameUI->m_Pregame.Env() : BLPregameEnvironment::Default();
}

ZKGUICheckbox* MakeArrow(const char* name, const char* lit, const char* normal, int x, int y,
                         BLOptionSelector* selector) {
    ZKGUICheckbox* arrow = ZK.GUI.CheckboxCreate(name, lit, normal, lit, x, y, 18, 18, 10, 0);
    if (!arrow)
        return nullptr;
    arrow->SetOnClickNative(&BLOptionSelector::OnArrow, selector);
    arrow->SetSelectable(1);
    arrow->Visible = 0;
    return arrow;
}

// A settings value in the tenths the pages step through. Rounded, not
// truncated: OK stores a choice as index x 0.1 in single precision, and 0.7f
// times ten is just below 7, so truncating would show 70 % as 60 %.
int Tenths(float value) {
    return static_cast<int>(std::lround(static_cast<double>(value) * 10.0));
}

std::string Percent(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d %%", value);
    return text;
}

using SelectorList = std::vector<std::unique_ptr<BLOptionSelector>>;

BLOptionSelector& AddSelector(SelectorList& list, const char* labelKey, int x, int y, int* variable,
                              int flag, std::initializer_list<const char*> choices = {}) {
    list.push_back(std::make_unique<BLOptionSelector>(labelKey, x, y, variable, flag));
    for (const char* key : choices)
        list.back()->AddChoice(key);
    return *list.back();
}

const SelectorList* PageSelectors(const BLPregameInterface& p, int state) {
    switch (state) {
    case BL_UI_OPTIONS_VIDEO:
        return &p.m_vVideoSelectors;
    case BL_UI_OPTIONS_SOUND:
        return &p.m_vSoundSelectors;
    case BL_UI_OPTIONS_GAME:
        return &p.m_vGameSelectors;
    default:
        return nullptr;
    }
}

} // namespace

// ---- The display-mode list ----

int GetDisplayModeCount() {
    return static_cast<int>(g_vDisplayModes.size());
}

bool GetDisplayMode(int index, int& width, int& height) {
    width = height = 0;
    if (index < 0 || index >= GetDisplayModeCount())
        return false;
    width = g_vDisplayModes[static_cast<std::size_t>(index)].first;
    height = g_vDisplayModes[static_cast<std::size_t>(index)].second;
    return true;
}

void AddDisplayMode(int width, int height) {
    g_vDisplayModes.emplace_back(width, height);
}

int FindDisplayMode(int width, int height) {
    for (int i = 0; i < GetDisplayModeCount(); ++i)
        if (g_vDisplayModes[static_cast<std::size_t>(i)] == std::make_pair(width, height))
            return i;
    return -1;
}

void BuildDisplayModeList(const Zelkor::ZK_MODE_DESCRIPTION* table, int capacity) {
    g_vDisplayModes.clear();
    const int records = std::min(capacity, MaxModeRecords);
    for (int i = 0; table && i < records && table[i].Index != -1; ++i) {
        const Zelkor::ZK_MODE_DESCRIPTION& mode = table[i];
        if (mode.Width < 1024 || mode.Height < 768 || mode.BitsPerPixel != 32)
            continue;
        // Modes differing only in refresh rate or format come once.
        if (FindDisplayMode(mode.Width, mode.Height) < 0)
            AddDisplayMode(mode.Width, mode.Height);
    }
    // An exchange sort by width: the order of equal widths is this one's.
    const std::size_t count = g_vDisplayModes.size();
    for (std::size_t j = 0; j < count; ++j)
        for (std::size_t k = j + 1; k < count; ++k)
            if (g_vDisplayModes[k].first < g_vDisplayModes[j].first)
                std::swap(g_vDisplayModes[j], g_vDisplayModes[k]);
}

// ---- What the pages read of the application ----

BLOptionsSource& BLOptionsSource::Default() {
    static BLOptionsSource source;
    return source;
}

int BLOptionsSource::NetworkMode() const {
    return g_pNetState ? g_pNetState->BLNetMode : 0;
}

int BLOptionsSource::ScreenWidth() const {
    return g_pAppShell ? g_pAppShell->ScreenWidth() : g_GameSettings.r_ScreenWidth;
}

int BLOptionsSource::ScreenHeight() const {
    return g_pAppShell ? g_pAppShell->ScreenHeight() : g_GameSettings.r_ScreenHeight;
}

// ---- The selector ----

BLOptionSelector::BLOptionSelector(const std::string& labelKey, int x, int y, int* variable,
                                   int flag)
    : m_pVariable(variable), m_nIndex(variable ? *variable : 0), m_nX(x), m_nY(y),
      m_nChangeFlag(flag) {
    if (const BLUITemplate* label = g_GameUI ? g_GameUI->FindUITemplate(labelKey, true) : nullptr)
        m_sLabel = label->Text;
    m_pRightArrow = MakeArrow("HUDBtnOptionsVideoResUp", "Common/right_active.tga",
                              "Common/right.tga", x + 380, y, this);
    m_pLeftArrow = MakeArrow("HUDBtnOptionsVideoResDown", "Common/left_active.tga",
                             "Common/left.tga", x + 250, y, this);
}

void BLOptionSelector::AddChoice(const std::string& key) {
    const BLUITemplate* found = g_GameUI ? g_GameUI->FindUITemplate(key, false) : nullptr;
    m_vChoices.push_back(found ? found->Text : key);
}

void BLOptionSelector::ResetIndex() {
    if (m_pVariable)
        m_nIndex = *m_pVariable;
}

void BLOptionSelector::ShowArrows() {
    for (ZKGUICheckbox* arrow : {m_pLeftArrow, m_pRightArrow})
        if (arrow)
            arrow->Show();
}

void BLOptionSelector::FadeOutArrows() {
    for (ZKGUICheckbox* arrow : {m_pLeftArrow, m_pRightArrow})
        if (arrow)
            arrow->Hide();
}

void BLOptionSelector::OnArrow(void* element, void* user) {
    auto* self = static_cast<BLOptionSelector*>(user);
    if (!self)
        return;
    // A selector without choices (no display mode) has nothing to step to.
    if (self->ChoiceCount() > 0) {
        if (element == self->m_pLeftArrow)
            --self->m_nIndex;
        else if (element == self->m_pRightArrow)
            ++self->m_nIndex;
        self->m_nIndex = std::clamp(self->m_nIndex, 0, self->ChoiceCount() - 1);
    }
    Environment().PlayClick();
}

void BLOptionSelector::Paint(BLOptionSelector* selector, Zelkor::ZKXFont* font) {
    if (!selector)
        return;
    BLPregameEnvironment& env = Environment();
    // The label ends before the left arrow: a label too long for its room is
    // cut there rather than running under the arrow and the value.
    const int labelRight = selector->m_pLeftArrow ? selector->m_pLeftArrow->x - LabelGap : 1024;
    const int label[4] = {selector->m_nX, selector->m_nY, labelRight, selector->m_nY + LineStep};
    env.DrawText(font, selector->m_sLabel, label, DT_SINGLELINE, TextColour, TextShadow, 1);
    // A settings file may hold a value no choice stands for: it shows no text.
    const int index = selector->m_nIndex;
    if (index < 0 || index >= selector->ChoiceCount() || !selector->m_pLeftArrow ||
        !selector->m_pRightArrow)
        return;
    const ZKGUICheckbox& left = *selector->m_pLeftArrow;
    const int value[4] = {left.x + left.Width, selector->m_nY, selector->m_pRightArrow->x, 768};
    env.DrawText(font, selector->m_vChoices[static_cast<std::size_t>(index)], value,
                 DT_CENTER | DT_NOCLIP, TextColour, TextShadow, 1);
}

// ---- The pages ----

void BLPregameInterface::CreateOptionSelectors() {
    if (GetDisplayModeCount() == 0)
        BuildDisplayModeList(ZK.Modes, Zelkor::ZKEngine::MaxModes);
    if (const int found =
            FindDisplayMode(m_pOptionsSource->ScreenWidth(), m_pOptionsSource->ScreenHeight());
        found >= 0)
        g_nResolutionIndex = found;
    BLGameSettings& s = g_GameSettings;
    g_nSoundIndex = Tenths(s.s_SoundVolume);
    g_nMusicIndex = Tenths(s.s_MusicVolume);
    g_nScrollIndex = Tenths(s.g_ScrollSpeed) - 1;
    const SEUserProfileManager* profiles = Env().Profiles();
    const SEUserProfile* profile = profiles ? profiles->GetCurrentProfile() : nullptr;
    g_nDifficultyIndex = profile ? profile->m_nDifLevel : 0;

    const int fx = m_pOptionsBackground ? m_pOptionsBackground->x : 0;
    const int fy = m_pOptionsBackground ? m_pOptionsBackground->y : 0;
    const int x = fx + 70;
    m_vVideoSelectors.clear();
    m_vSoundSelectors.clear();
    m_vGameSelectors.clear();

    int y = fy + 90;
    auto video = [&](const char* key, int* variable, int flag,
                     std::initializer_list<const char*> choices) -> BLOptionSelector& {
        BLOptionSelector& selector =
            AddSelector(m_vVideoSelectors, key, x, y, variable, flag, choices);
        y += LineStep;
        return selector;
    };
    BLOptionSelector& resolution =
        video("HUDTxtOptionsVideoResolution", &g_nResolutionIndex, FlagResolution, {});
    for (const auto& [width, height] : g_vDisplayModes) {
        char text[32];
        std::snprintf(text, sizeof text, "%d x %d", width, height);
        resolution.AddChoice(text);
    }
    video("HUDTxtOptionsVideoFullscreen", &s.r_UseWindowed, FlagWindowed,
          {"HUDTxtOn", "HUDTxtOff"});
    video("HUDTxtOptionsVideoImage", &s.r_DepthRendering, FlagDepthRendering,
          {"HUDTxtOff", "HUDTxtOn"});
    video("HUDTxtOptionsVideoTerrainTex", &s.r_TerrainTextureQuality, FlagTerrainTextures,
          {"HUDTxtLow", "HUDTxtMiddle", "HUDTxtHigh"});
    video("HUDTxtOptionsVideoObjectsTex", &s.r_ObjectsTextureQuality, FlagObjectTextures,
          {"HUDTxtLow", "HUDTxtMiddle", "HUDTxtHigh"});
    video("HUDTxtOptionsVideoWater", &s.r_WaterQuality, 0, {"HUDTxtLow", "HUDTxtHigh"});
    video("HUDTxtOptionsVideoBloom", &s.r_BloomEnable, 0, {"HUDTxtOff", "HUDTxtOn"});
    video("HUDTxtOptionsVideoMotionBlur", &s.r_MotionBlurEnable, 0, {"HUDTxtOff", "HUDTxtOn"});
    video("HUDTxtOptionsVideoShadows", &s.r_ShadowQuality, FlagShadows,
          {"HUDTxtOff", "HUDTxtLow", "HUDTxtMiddle", "HUDTxtHigh"});
    video("HUDTxtOptionsVideoAnisoTex", &s.r_AnisotropicFiltering, FlagAnisotropy,
          {"HUDTxtOff", "2x", "4x", "8x"});
    video("HUDTxtOptionsVideoShaders", &s.r_ShadersQuality, FlagShaders,
          {"HUDTxtLow", "HUDTxtHigh"});

    y = fy + 100;
    BLOptionSelector& scroll = AddSelector(m_vGameSelectors, "HUDTxtOptionsGameScrollSpeed", x, y,
                                           &g_nScrollIndex, FlagScrollSpeed);
    for (int step = 10; step <= 100; step += 10)
        scroll.AddChoice(Percent(step));
    AddSelector(m_vGameSelectors, "HUDTxtOptionsGameOccludedUnits", x, y + LineStep,
                &s.g_OccludedUnitsRender, 0, {"HUDTxtOff", "HUDTxtOn"});
    AddSelector(m_vGameSelectors, "HUDTxtOptionsGameLogos", x, y + 2 * LineStep, &s.e_LogosEnable,
                0, {"HUDTxtOff", "HUDTxtOn"});
    // A network game's difficulty is not the player's to change.
    if (m_pOptionsSource->NetworkMode() == 0)
        AddSelector(m_vGameSelectors, "HUDTxtMsgBoxDifficult", x, y + 3 * LineStep,
                    &g_nDifficultyIndex, FlagDifficulty,
                    {"HUDTxtEasy", "HUDTxtNormal", "HUDTxtHard"});

    y = fy + 100;
    for (auto [key, variable, flag] :
         {std::tuple{"HUDTxtOptionsSoundVolume", &g_nSoundIndex, FlagSoundVolume},
          std::tuple{"HUDTxtOptionsSoundMusicVolume", &g_nMusicIndex, FlagMusicVolume}}) {
        BLOptionSelector& volume = AddSelector(m_vSoundSelectors, key, x, y, variable, flag);
        for (int step = 0; step <= 100; step += 10)
            volume.AddChoice(Percent(step));
        y += LineStep;
    }
}

void BLPregameInterface::HideOptionsAndSkirmish() {
    for (const SelectorList* list : {&m_vVideoSelectors, &m_vSoundSelectors, &m_vGameSelectors})
        for (const auto& selector : *list)
            selector->FadeOutArrows();
    for (ZKGUICheckbox* button : m_apSkirmishMapButtons)
        if (button)
            button->Visible = 0;
    for (ZKGUICheckbox* button : {m_pBtnSkirmishOk, m_pBtnSkirmishCancel})
        if (button)
            button->Visible = 0;
    for (ZKGUICheckbox* side : m_apSkirmishSides)
        if (side)
            side->Visible = 0;
}

void BLPregameInterface::ShowOptionsAndSkirmish(int screen) {
    if (const SelectorList* page = PageSelectors(*this, screen)) {
        for (const auto& selector : *page) {
            selector->ShowArrows();
            selector->ResetIndex();
        }
        return;
    }
    if (screen != BL_UI_SKIRMISH)
        return;
    for (ZKGUICheckbox* button : m_apSkirmishMapButtons)
        if (button)
            button->Visible = 1;
    for (ZKGUICheckbox* button : {m_pBtnSkirmishOk, m_pBtnSkirmishCancel})
        if (button)
            button->Visible = 1;
    if (m_pOptionsBackground)
        m_pOptionsBackground->Visible = 1;
    for (ZKGUICheckbox* side : m_apSkirmishSides)
        if (side)
            side->Visible = 1;
}

void BLPregameInterface::PaintOptionsAndSkirmish(int state) {
    switch (state) {
    case BL_UI_OPTIONS_VIDEO:
        PaintVideoOptions();
        break;
    case BL_UI_OPTIONS_SOUND:
        PaintSoundOptions();
        break;
    case BL_UI_OPTIONS_GAME:
        PaintGameOptions();
        break;
    case BL_UI_SKIRMISH:
        PaintSkirmish();
        break;
    default:
        break;
    }
}

bool BLPregameInterface::OnOptionsPageButton(ZKGUIElement* button) {
    const int state = State();
    const SelectorList* page = PageSelectors(*this, state);
    if (!page || !button || (button != m_pBtnOptionsOk && button != m_pBtnOptionsCancel))
        return false;
    BLGameSettings& s = g_GameSettings;
    if (button == m_pBtnOptionsOk && state == BL_UI_OPTIONS_VIDEO) {
        int mask = 0;
        for (auto it = page->rbegin(); it != page->rend(); ++it) {
            BLOptionSelector& selector = **it;
            if (!selector.Changed())
                continue;
            *selector.m_pVariable = selector.m_nIndex;
            mask |= selector.m_nChangeFlag;
            int width = 0, height = 0;
            if (selector.m_pVariable == &g_nResolutionIndex &&
                GetDisplayMode(selector.m_nIndex, width, height)) {
                s.r_ScreenWidth = width;
                s.r_ScreenHeight = height;
            }
        }
        Env().ApplySettings(mask);
    } else if (button == m_pBtnOptionsOk) {
        for (const auto& selector : *page) {
            if (!selector->Changed())
                continue;
            *selector->m_pVariable = selector->m_nIndex;
            const double tenth = selector->m_nIndex * 0.1;
            if (state == BL_UI_OPTIONS_SOUND) {
                if (selector->m_nChangeFlag & FlagSoundVolume)
                    s.s_SoundVolume = static_cast<float>(tenth);
                if (selector->m_nChangeFlag & FlagMusicVolume)
                    s.s_MusicVolume = static_cast<float>(tenth);
            } else {
                if (selector->m_nChangeFlag & FlagScrollSpeed)
                    s.g_ScrollSpeed = static_cast<float>((selector->m_nIndex + 1) * 0.1);
                if (selector->m_nChangeFlag & FlagDifficulty)
                    if (SEUserProfileManager* profiles = Env().Profiles())
                        if (SEUserProfile* profile = profiles->GetCurrentProfile())
                            profile->m_nDifLevel = selector->m_nIndex;
            }
        }
    }
    const bool restart = State() == BL_UI_RESTART_REQUIRED;
    SetScreen(Env().InMainMenu() ? BL_UI_OPTIONS : BL_UI_NONE);
    if (restart && g_GameUI) {
        g_GameUI->ShowMessageBox(TemplateText("HUDTxtMsgBoxRestart"), 4);
        g_GameUI->SetState(BL_UI_RESTART_REQUIRED);
    }
    return true;
}

namespace {

void PaintPage(BLPregameInterface& p, const char* titleKey, const SelectorList& selectors) {
    BLPregameEnvironment& env = p.Env();
    if (const ZKGUIElement* frame = p.m_pOptionsBackground) {
        const int rect[4] = {frame->x, frame->y + 50, frame->x + frame->Width,
                             frame->y + frame->Height + 50};
        env.DrawText(p.m_pEditFont, BLPregameInterface::TemplateText(titleKey), rect,
                     DT_CENTER | DT_NOCLIP, TextColour, TextShadow, 1);
    }
    const ZKGUICheckbox* const buttons[] = {p.m_pBtnOptionsOk, p.m_pBtnOptionsCancel};
    const char* const keys[] = {"HUDTxtOk", "HUDTxtCancel"};
    for (int i = 0; i < 2; ++i) {
        const ZKGUICheckbox* button = buttons[i];
        if (!button)
            continue;
        const int rect[4] = {button->x - 5, button->y, button->x + button->Width,
                             button->y + button->Height};
        env.DrawText(p.m_pEditFont, BLPregameInterface::TemplateText(keys[i]), rect,
                     DT_CENTER | DT_VCENTER | DT_NOCLIP,
                     button->MouseOver ? BLPregameInterface::Checked : TextColour, TextShadow, 1);
    }
    for (const auto& selector : selectors)
        BLOptionSelector::Paint(selector.get(), p.m_pEditFont);
}

} // namespace

void BLPregameInterface::PaintVideoOptions() {
    PaintPage(*this, "HUDTxtOptionsVideoTitle", m_vVideoSelectors);
}

void BLPregameInterface::PaintSoundOptions() {
    PaintPage(*this, "HUDTxtOptionsSoundTitle", m_vSoundSelectors);
}

void BLPregameInterface::PaintGameOptions() {
    PaintPage(*this, "HUDTxtOptionsGameTitle", m_vGameSelectors);
}
