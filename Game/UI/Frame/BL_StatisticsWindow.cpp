// The statistics window's build, paint and close, and the game's answers to
// what it asks (screen, sounds, players, the level rules). Positions are in
// 1024ths of the screen height, texts relative to the picture's corner.
#include "UI/Frame/BL_StatisticsWindow.h"

#include <algorithm>
#include <cstdio>

#include "Foundation/Data/BL_SceneLoader.h"
#include "Foundation/Base/BL_AppShell.h"
#include "Foundation/Base/BL_GameState.h"
#include "Foundation/Base/BL_RunningMission.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Fonts/ZK_XFont.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Services/GUI/ZK_GUI.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "Services/GUI/ZK_GUIWindow.h"
#include "UI/Frame/BL_GameUI.h"
#include "UI/Menus/BL_PregamePainted.h"
#include "Presentation/Sound/BL_SoundManager.h"

using Zelkor::ZK;

namespace {

struct CounterRow {
    const char* Key;
    int BLPlayer::Statistics::*Field;
    int Y;
};

// The label keys are the data's own spelling.
constexpr CounterRow CounterRows[] = {
    {"StatUnitsBuilt", &BLPlayer::Statistics::nUnitsBuilt, 333},
    {"StatUnitsLost", &BLPlayer::Statistics::nUnitsLost, 386},
    {"StatEnemiesKilled", &BLPlayer::Statistics::nEnemiesKilled, 441},
    {"StatBuidlingsBuilt", &BLPlayer::Statistics::nBuildingsBuilt, 496},
    {"StatBuidlingsLost", &BLPlayer::Statistics::nBuildingsLost, 549},
    {"StatEnemyBuildingsKilled", &BLPlayer::Statistics::nEnemiesBuildingsKilled, 604},
};
constexpr int CounterX = 131;
constexpr std::uint32_t White = 0xFFFFFFFFu, Black = 0xFF000000u;

std::string TemplateText(const char* key) {
    const BLUITemplate* found = g_GameUI ? g_GameUI->FindUITemplate(key, true) : nullptr;
    return found ? found->Text : std::string();
}

// The labels' face is wider than the one their rows were laid out for: a
// label whose one line is wider than its row would wrap to two lines, which
// the row's height cuts. It keeps one line instead, centred on its row and
// free to reach past the row's ends, into the room between the two columns
// of numbers.
unsigned LabelFormat(Zelkor::ZKXFont* font, const std::string& text, const int rect[4],
                     unsigned format) {
    if (!font)
        return format;
    RECT measured{rect[0], rect[1], rect[2], rect[3]};
    font->DrawTextA(nullptr, text.c_str(), -1, &measured, DT_CALCRECT, 0xFFFFFFFFu);
    if (measured.right - measured.left <= rect[2] - rect[0])
        return format;
    return (format & ~static_cast<unsigned>(DT_WORDBREAK)) | DT_NOCLIP;
}

} // namespace

// ---- The game's answers ----

BLStatisticsEnvironment& BLStatisticsEnvironment::Default() {
    static BLStatisticsEnvironment environment;
    return environment;
}

float BLStatisticsEnvironment::ScreenWidth() const {
    return g_pAppShell ? static_cast<float>(g_pAppShell->ScreenWidth()) : 1024.0f;
}

float BLStatisticsEnvironment::ScreenHeight() const {
    return g_pAppShell ? static_cast<float>(g_pAppShell->ScreenHeight()) : 768.0f;
}

std::string BLStatisticsEnvironment::RootPath(const std::string& relative) const {
    return g_GameSettings.MakeRootPath(relative);
}

void BLStatisticsEnvironment::PlayNamedSound(const std::string& name) {
    if (g_pBLSoundManager)
        g_pBLSoundManager->PlaySoundByName(name.c_str());
}

void BLStatisticsEnvironment::PlayMusic(const std::string& file) {
    // The sound manager puts the game root before the name itself.
    if (g_pBLSoundManager)
        g_pBLSoundManager->PlayMusic(file.c_str(), 1.0f, true);
}

float BLStatisticsEnvironment::FrameTicks() const {
    return g_pBLTimer ? g_pBLTimer->m_fScaledFrameSeconds * g_pBLTimer->m_fTicksPerSecond : 0.0f;
}

const BLPlayer* BLStatisticsEnvironment::Player(int index) const {
    return g_pBLGameProcess ? g_pBLGameProcess->GetPlayer(index) : nullptr;
}

void BLStatisticsEnvironment::DrawText(Zelkor::ZKXFont* font, const std::string& text,
                                       const int rect[4], unsigned format, std::uint32_t colour,
                                       std::uint32_t shadow, int shadowOffset) {
    if (!font)
        return;
    if (g_pPaintedTexts)
        g_pPaintedTexts->push_back({text, colour});
    RECT area{rect[0], rect[1], rect[2], rect[3]};
    font->DrawTextWithShadow(nullptr, text.c_str(), -1, &area, format, colour, shadow,
                             shadowOffset);
}

int BLStatisticsEnvironment::GameType() const {
    return g_pBLGameProcess ? g_pBLGameProcess->m_iGameType : 0;
}

bool BLStatisticsEnvironment::Skirmish() const {
    return g_pGameState && g_pGameState->IsSkirmish();
}

bool BLStatisticsEnvironment::MissionLoaded() const {
    return BLRunningMission::Runs();
}

std::string BLStatisticsEnvironment::CurrentLevel() const {
    return g_GameSettings.LevelName;
}

std::string BLStatisticsEnvironment::OutroMovie() const {
    return g_pBLSceneLoader ? g_pBLSceneLoader->m_strMovieOutro : std::string();
}

bool BLStatisticsEnvironment::PlayOutro(const std::string& name) {
    // A missing file leaves whatever movie state there was untouched, so it
    // is asked here first, as the player asks it.
    if (!g_pAppShell ||
        !ZK.FileSystem.FileExists(g_GameSettings.MakeRootPath("Media\\Video\\" + name)))
        return false;
    g_pAppShell->PlayMovie(name, true, 1.25f, 0);
    return g_pAppShell->m_pMovie != nullptr;
}

void BLStatisticsEnvironment::StartFinalScroll() {
    if (g_GameUI)
        g_GameUI->m_Pregame.StartFinalScroll();
}

void BLStatisticsEnvironment::RequestLoadLevel(const std::string& name) {
    if (g_pAppShell)
        g_pAppShell->RequestLoadLevel(name, false, false);
}

// ---- The window ----

BLStatisticsEnvironment& BLStatisticsWindow::Env() {
    return s_pEnvironment ? *s_pEnvironment : BLStatisticsEnvironment::Default();
}

std::string BLStatisticsWindow::PictureName(bool victory, int side) {
    std::string name = "Statistics\\";
    // The picture shows the side that won.
    if (side == 0 || side == 1) {
        const bool humansWon = victory == (side == 1);
        name += humansWon ? "victory_rus.dds" : "victory_chs.dds";
    }
    return name;
}

const char* BLStatisticsWindow::SoundName(bool victory) {
    return victory ? "con_victory.wav" : "con_defeat.wav";
}

const char* BLStatisticsWindow::MusicName(bool victory, int side) {
    if (!victory)
        return "lose.wav";
    return side == 1 ? "russvictory.wav" : "chinavictory.wav";
}

std::string BLStatisticsWindow::PlayTimeText(const std::string& label, float seconds) {
    const int minutes = static_cast<int>(seconds / 60.0f);
    const int rest = static_cast<int>(seconds) - 60 * minutes;
    char text[512];
    std::snprintf(text, sizeof text, "%s%02d:%02d", label.c_str(), minutes, rest);
    return text;
}

int BLStatisticsWindow::LevelNumber(const std::string& levelName) {
    int number = 0;
    if (std::sscanf(levelName.c_str(), "level%d", &number) != 1)
        number = 0;
    return number;
}

BLStatisticsWindow::BLStatisticsWindow(bool victory, int side, int level)
    : m_bVictory(victory), m_nSide(side), m_nLevel(level) {
    BLStatisticsEnvironment& env = Env();
    const float W = env.ScreenWidth(), H = env.ScreenHeight();

    // Modal: the window saved here comes back when this one closes.
    if (g_GameUI)
        g_GameUI->m_vModalWindows.push_back(ZK.GUI.CurrentWindow);
    m_pWindow = new Zelkor::ZKGUIWindow(); // now the current window
    m_pWindow->Initialize("GUIStatisticsWindow");
    m_pWindow->Show();

    const std::string savedPath = ZK.GUI.Path;
    ZK.GUI.SetPath(env.RootPath("Media/GUI"));
    ZK.FileSystem.ChangeDir(ZK.GUI.Path);

    // 902 x 826 units, only the upper left part of the texture shown. Placed
    // 533 units above the middle its top would run 21 units past the top of
    // the screen and cut its frame and the result line's band, so it stops
    // at the screen's top edge; its bottom stays well inside the screen.
    const int bx = static_cast<int>(W / 2.0f - 0.4404296875f * H);
    const int by = std::max(static_cast<int>(H / 2.0f - 0.5205078125f * H), 0);
    m_pBackground = ZK.GUI.BitmapCreate("StatBackground", PictureName(victory, side), bx, by,
                                        static_cast<long>(0.880859375f * H),
                                        static_cast<long>(0.806640625f * H), 10, 0, 0, false);
    if (m_pBackground) {
        m_pBackground->FadeStep = FadeRate;
        m_pBackground->SetSelectable(0);
        m_pBackground->Show();
        m_pBackground->SetUV(0.0f, 0.0f, 0.880859375f, 0.806640625f);
    }

    m_pBtnOk = ZK.GUI.CheckboxCreate(
        "StatBtnOk", "Statistics\\button_exit_active.tga", "Statistics\\button_exit.tga",
        "Statistics\\button_exit_active.tga", static_cast<long>(bx + 0.3798828125f * H),
        static_cast<long>(by + 0.73828125f * H), static_cast<long>(0.1123046875f * H),
        static_cast<long>(0.0244140625f * H), 10, 0);
    if (m_pBtnOk) {
        m_pBtnOk->SetOnClickNative(&BLStatisticsWindow::OnOk, this);
        m_pBtnOk->SetSelectable(1);
        m_pBtnOk->FadeStep = FadeRate;
        m_pBtnOk->Show();
    }
    ZK.GUI.SetPath(savedPath);

    const int screenHeight = static_cast<int>(H);
    m_pFont = ZK.CreateXFont(screenHeight * 36 / 768, 0, 400, 1, FALSE, 1, 7, 0, 0, "Arial");

    env.PlayNamedSound(SoundName(victory));
    env.PlayMusic(std::string("Media\\Music\\") + MusicName(victory, side));
}

BLStatisticsWindow::~BLStatisticsWindow() {
    if (m_pFont)
        ZK.DeleteResource(m_pFont);
    m_pFont = nullptr;
    if (!m_pWindow)
        return;
    if (m_pBtnOk)
        m_pWindow->RemoveElement(m_pBtnOk);
    if (m_pBackground)
        m_pWindow->RemoveElement(m_pBackground);
    m_pBtnOk = nullptr;
    m_pBackground = nullptr;
    // Not closed by its button: its modal entry goes with it.
    if (ZK.GUI.CurrentWindow == m_pWindow && g_GameUI)
        g_GameUI->PopModalWindow();
    delete m_pWindow;
    m_pWindow = nullptr;
}

void BLStatisticsWindow::Paint() {
    if (!m_pWindow)
        return;
    BLStatisticsEnvironment& env = Env();
    m_pWindow->Paint(env.FrameTicks());
    if (!m_pBackground)
        return;

    const float H = env.ScreenHeight();
    const float bx = static_cast<float>(m_pBackground->x);
    const float by = static_cast<float>(m_pBackground->y);
    const auto X = [&](float units) { return static_cast<int>(units * H / 1024.0f + bx); };
    const auto Y = [&](float units) { return static_cast<int>(units * H / 1024.0f + by); };
    const auto Span = [&](float units, int from) {
        return static_cast<int>(units * H / 1024.0f + static_cast<float>(from));
    };

    // The left column is always the humans' player, whichever is local.
    const BLPlayer* first = env.Player(0);
    const BLPlayer* second = env.Player(1);
    const BLPlayer* left = first && first->m_iCombatSide == 1 ? first : second;
    const BLPlayer* right = left == first ? second : first;
    const BLPlayer::Statistics none;
    const BLPlayer::Statistics& leftStats = left ? left->m_Statistics : none;
    const BLPlayer::Statistics& rightStats = right ? right->m_Statistics : none;

    Zelkor::ZKXFont* font = g_GameUI ? g_GameUI->m_Pregame.m_pEditFont : nullptr;
    char number[16];
    for (const CounterRow& row : CounterRows) {
        const int top = Y(static_cast<float>(row.Y));
        const int bottom = Span(34.0f, top);
        int label[4];
        label[0] = X(static_cast<float>(CounterX + 137));
        label[1] = top;
        label[2] = Span(365.0f, label[0]);
        label[3] = bottom;
        const std::string text = TemplateText(row.Key);
        env.DrawText(font, text, label, LabelFormat(font, text, label, TextFormat), White, Black,
                     1);

        int value[4];
        value[0] = X(static_cast<float>(CounterX));
        value[1] = top;
        value[2] = Span(131.0f, value[0]);
        value[3] = bottom;
        std::snprintf(number, sizeof number, "%d", leftStats.*row.Field);
        env.DrawText(font, number, value, TextFormat, White, Black, 1);

        value[0] = X(static_cast<float>(CounterX + 506));
        value[2] = Span(131.0f, value[0]);
        std::snprintf(number, sizeof number, "%d", rightStats.*row.Field);
        env.DrawText(font, number, value, TextFormat, White, Black, 1);
    }

    const std::string time = PlayTimeText(TemplateText("StatGameTime"), leftStats.fGameTime);
    const int timeLeft[4] = {X(111.0f), Y(231.0f), X(233.0f), Y(286.0f)};
    const int timeRight[4] = {X(658.0f), Y(230.0f), X(781.0f), Y(288.0f)};
    env.DrawText(font, time, timeLeft, TextFormat, White, Black, 1);
    env.DrawText(font, time, timeRight, TextFormat, White, Black, 1);

    const int result[4] = {X(200.0f), Y(83.0f), X(619.0f), Y(155.0f)};
    env.DrawText(m_pFont, TemplateText(m_bVictory ? "HUDTxtMsgBoxWin" : "HUDTxtMsgBoxLoose"),
                 result, TextFormat, White, Black, 2);

    // The button's picture carries no word: its template's text labels it.
    if (m_pBtnOk && m_pBtnOk->Visible) {
        const int button[4] = {static_cast<int>(m_pBtnOk->x), static_cast<int>(m_pBtnOk->y),
                               static_cast<int>(m_pBtnOk->x + m_pBtnOk->Width),
                               static_cast<int>(m_pBtnOk->y + m_pBtnOk->Height)};
        env.DrawText(font, TemplateText("StatBtnOk"), button, TextFormat, White, Black, 1);
    }
}

void BLStatisticsWindow::OnOk(void* /*element*/, void* user) {
    if (user)
        static_cast<BLStatisticsWindow*>(user)->CloseAndContinue();
}

void BLStatisticsWindow::ContinueCampaign() {
    BLStatisticsEnvironment& env = Env();
    const int next = LevelNumber(env.CurrentLevel()) + 1;
    if (next > LastLevel) {
        env.StartFinalScroll();
        return;
    }
    char name[32];
    std::snprintf(name, sizeof name, "level%02d", next);
    env.RequestLoadLevel(name);
}

void BLStatisticsWindow::CloseAndContinue() {
    if (g_GameUI)
        g_GameUI->PopModalWindow();
    BLStatisticsEnvironment& env = Env();
    const bool mayContinue = m_nLevel <= LastLevel || !env.MissionLoaded();
    if (m_bVictory && env.GameType() == 1 && !env.Skirmish() && mayContinue) {
        const std::string outro = env.OutroMovie();
        // An outro that cannot be played must not leave the player on an
        // empty screen: the campaign goes on as without one.
        if (outro.empty() || !env.PlayOutro(outro))
            ContinueCampaign();
    } else {
        env.RequestLoadLevel("mainmenu");
    }
    // The handler runs inside this window: it goes at the next update.
    if (g_GameUI && g_GameUI->m_pStatisticsWindow)
        g_GameUI->m_bCloseStatisticsWindow = true;
}
