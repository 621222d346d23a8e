// The game interface's life and resources: construction and the ordered
// teardown, the level's loading resources (GUI folder and mouse, cursors,
// loading images and fonts, save slots, pre-game windows) and the font cache.
#include "Foundation/Base/BL_AppShell.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Fonts/ZK_XFont.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Services/GUI/ZK_GUI.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "Services/GUI/ZK_GUIWindow.h"
#include "UI/Frame/BL_GameUI.h"

using Zelkor::ZK;

namespace {

// The cursor files of "Media/GUI/Cursors", by the id the input code selects.
constexpr const char* CursorFiles[] = {"Pointer.cur",  "attack.ani",        "move.ani",
                                       "garrison.ani", "attack_ground.ani", "select.ani",
                                       "stop.ani"};

// The texture format code the loading images are made in.
constexpr int InterfaceTextureFormat = 16;

void ReportMissing(const char* text) {
    BL_Util::LogMessage(text);
    ZK.FatalError(text, "Error");
}

// "name.ext" as "name_wide.ext"; a name without an extension gains "_wide.".
std::string WideVariant(const std::string& image) {
    const std::size_t dot = image.find_last_of('.');
    const std::size_t slash = image.find_last_of("\\/");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return image + "_wide.";
    return image.substr(0, dot) + "_wide." + image.substr(dot + 1);
}

Zelkor::ZKXFont* MakeFont(const char* face, int height, unsigned weight, DWORD quality) {
    Zelkor::ZKXFont* font = ZK.CreateXFont(height, 0, weight, 1, FALSE, 1, 7, quality, 0, face);
    if (font)
        font->PreloadCharacters(33, 122);
    return font;
}

} // namespace

BLGameUI::BLGameUI() : m_pHUD(std::make_unique<BLHUDInterface>()) {
    Attach(s_pInstance, this);
    Attach<BLMatchUI>(g_pMatchUI, this);
    m_pOwnMiniMap = std::make_unique<BLMiniMap>();
    m_pMiniMap = m_pOwnMiniMap.get();
    // The HUD's place for it: the lower left corner of the screen.
    m_pMiniMap->Place(g_pAppShell ? g_pAppShell->ScreenHeight() : 768);
    m_vModalWindows.reserve(4);
    // "Tahoma" and "Arial" reach an installed family through our own rules,
    // before any interface font is made.
    D3DXFontAddConfigFile(g_GameSettings.MakeRootPath("Media/GUI/fonts.conf").c_str());
}

BLGameUI::~BLGameUI() {
    m_pStatisticsWindow.reset();
    ReleaseThumbnails();
    if (m_pGUIMouse && ZK.GUI.Mouse == m_pGUIMouse.get())
        ZK.GUI.Mouse = nullptr;
    m_pGUIMouse.reset();
    FreeLoadingScreen();
    ZK.DeleteResource(m_pLoadingFontSmall);
    m_pLoadingFontSmall = nullptr;
    for (auto& [height, font] : m_mFonts)
        ZK.DeleteResource(font);
    m_mFonts.clear();
    m_vQueuedCues.clear();
    m_vModalWindows.clear();
    m_aTemplates.clear();
    m_pHUD.reset();
    // The pre-game windows go with the GUI before the pre-game interface,
    // whose fonts they draw with.
    if (m_Pregame.m_bCreated) {
        ZK.GUI.Desktop.Close();
        ZK.GUI.CurrentWindow = nullptr;
        ZK.GUI.ActiveEditBox = nullptr;
    }
    Detach(s_pInstance, this);
    Detach<BLMatchUI>(g_pMatchUI, this);
}

bool BLGameUI::IsOverSidePanels(float x, float y) const {
    return m_pHUD && (BLHUDInterface::IsPointInElement(m_pHUD->m_pPanelLeft, x, y) ||
                      BLHUDInterface::IsPointInElement(m_pHUD->m_pPanelRight, x, y));
}

bool BLGameUI::LetsClicksThrough(const Zelkor::ZKGUIElement* element) const {
    if (!m_pHUD || !element)
        return false;
    // An arrow on the screen stands unturned over its marker, often on the
    // very unit the objective names; an arrow at the edge points off screen.
    for (const Zelkor::ZKGUICheckbox* arrow : m_pHUD->m_vObjectiveArrows)
        if (arrow && arrow == element)
            return arrow->Rotation == 0.0f;
    return false;
}

void BLGameUI::ReleaseThumbnails() {
    for (BLSaveSlotInfo& slot : m_aSaveSlots) {
        ZK.DeleteResource(slot.m_pThumbnail);
        slot.m_pThumbnail = nullptr;
    }
}

void BLGameUI::FreeLoadingScreen() {
    for (Zelkor::ZKTexture** texture : {&m_pLoadingBackground, &m_pLoadingBack, &m_pLoadingBar,
                                        &m_pLevelLoaded, &m_pLevelLoadedActive}) {
        ZK.DeleteResource(*texture);
        *texture = nullptr;
    }
    // The small font stays until the interface goes.
    ZK.DeleteResource(m_pLoadingFontLarge);
    m_pLoadingFontLarge = nullptr;
}

void BLGameUI::LoadResources(const std::string& loadingImage) {
    ZK.GUI.SetPath(g_GameSettings.MakeRootPath("Media/GUI"));
    if (!m_pGUIMouse)
        m_pGUIMouse = std::make_unique<Zelkor::ZKGUIMouse>();
    ZK.GUI.Mouse = m_pGUIMouse.get();

    ZK.FileSystem.ChangeDir(g_GameSettings.MakeRootPath("Media/GUI/Cursors"));
    for (long id = 1; id <= 7; ++id)
        ZK.Input.Mouse.AddCursor(id, CursorFiles[id - 1]);
    ZK.Input.Mouse.SetCursor(CursorPointer);

    ZK.FileSystem.ChangeDir(g_GameSettings.MakeRootPath("Media/Textures/Interface"));
    ZK.Settings.MipLevels = 1;
    ZK.SetTextureFormat(InterfaceTextureFormat);

    // Without a device (a level loaded for its data alone) nothing can hold
    // or draw the loading screen's images: they are not asked for.
    if (ZK.Device)
        LoadLoadingScreen(loadingImage);
    ReadSaveSlotsInfo();
    m_Pregame.Create();

    if (s_bIntroScrollDemo && InMainMenuLevel()) {
        s_bIntroScrollDemo = false;
        m_Pregame.StartIntroScroll();
    }
}

void BLGameUI::LoadLoadingScreen(const std::string& loadingImage) {
    // A report that returns leaves the image out; the loading screen then
    // draws without it.
    FreeLoadingScreen();
    ZK.DeleteResource(m_pLoadingFontSmall);
    m_pLoadingFontSmall = nullptr;
    if (g_pAppShell && g_pAppShell->IsWideScreen()) {
        const std::string wide = WideVariant(loadingImage);
        if (ZK.FileSystem.FileExists(wide))
            m_pLoadingBackground = ZK.LoadTexture(wide.c_str(), 0);
    }
    if (!m_pLoadingBackground && ZK.FileSystem.FileExists(loadingImage))
        m_pLoadingBackground = ZK.LoadTexture(loadingImage.c_str(), 0);
    if (!m_pLoadingBackground)
        ReportMissing("Can't find startup image! Quit...");

    m_pLoadingBack = ZK.LoadTexture("LoadingBack.tga", 0);
    m_pLoadingBar = ZK.LoadTexture("LoadingBar.tga", 0);
    if (!m_pLoadingBack || !m_pLoadingBar)
        ReportMissing("Can't find load progress bar! Quit...");
    m_pLevelLoaded = ZK.LoadTexture("LevelLoaded.tga", 0);
    m_pLevelLoadedActive = ZK.LoadTexture("LevelLoadedActive.tga", 0);
    if (!m_pLevelLoaded || !m_pLevelLoadedActive)
        ReportMissing("Can't load progress bar! Quit...");

    const int screenHeight = g_pAppShell ? g_pAppShell->ScreenHeight() : 768;
    m_pLoadingFontLarge = MakeFont("Arial", screenHeight * 34 / 768, 800, 0);
    m_pLoadingFontSmall = MakeFont("Arial", screenHeight * 24 / 768, 400, 0);
}

Zelkor::ZKXFont* BLGameUI::GetFont(int height) {
    if (auto found = m_mFonts.find(height); found != m_mFonts.end())
        return found->second;
    Zelkor::ZKXFont* font = MakeFont("Tahoma", height, 800, 4);
    m_mFonts[height] = font;
    return font;
}
