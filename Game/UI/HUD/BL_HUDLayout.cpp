// The HUD's construction: the empty record, the build of every window,
// element, font and icon table from the viewport size at the level load, the
// upgrade icons, the message text window and the teardown that frees what the
// HUD owns (never a texture an element merely shows) before the GUI closes.
#include <cmath>
#include <cstdio>

#include "Foundation/Base/BL_NetState.h"
#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Base/BL_AppShell.h"
#include "Foundation/Base/BL_GameState.h"
#include "Foundation/Base/BL_AbilityTable.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Core/BL_UpgradeManager.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Core/Fonts/ZK_XFont.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Services/GUI/ZK_GUI.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "Services/GUI/ZK_GUIWindow.h"
#include "UI/Frame/BL_GameUI.h"
#include "UI/Frame/SE_ScrolledText.h"
#include "UI/HUD/BL_HUDInterface.h"
#include "Presentation/Sound/BL_SoundManager.h"

using Zelkor::ZK;
using Zelkor::ZKGUIBitmap;
using Zelkor::ZKGUICheckbox;
using Zelkor::ZKTexture;

namespace {

// Fade step handed to the panel, ability, portrait, arrow and in-game menu buttons. The buttons
// along the top edge and on the objectives page pass 0 instead.
constexpr float ButtonFade = 0.14f;
constexpr float MessageFade = 0.05f;

// The portrait of each unit type id; empty: none.
constexpr const char* UnitIconNames[BLHUDInterface::NumUnitIcons] = {"RussianInfantry",
                                                                     "RussianSniper",
                                                                     "RussianAngel",
                                                                     "RussianCivil",
                                                                     "RussianIvan",
                                                                     "RussianKatusha",
                                                                     "RussianT34",
                                                                     "RussianBMP",
                                                                     "RussianT690",
                                                                     "RussianTOS",
                                                                     "RussianShershen",
                                                                     "RussianKa56",
                                                                     "RussianMedic",
                                                                     "RussianTech",
                                                                     "RussianSu",
                                                                     "",
                                                                     "RussianMech",
                                                                     "RussianProfessor",
                                                                     "BuildingCommand",
                                                                     "BuildingBarracs",
                                                                     "BuildingLaboratory",
                                                                     "BuildingFactory",
                                                                     "BuildingPowerstation",
                                                                     "BuildingHelipad",
                                                                     "BuildingTurret",
                                                                     "ChineseOld",
                                                                     "ChineseInfantry",
                                                                     "ChineseGrenade",
                                                                     "ChineseTurtle",
                                                                     "ChineseFlametank",
                                                                     "ChineseArtillery",
                                                                     "ChineseDragon",
                                                                     "",
                                                                     "ChineseWhitetiger",
                                                                     "ChineseType11",
                                                                     "ChineseBMP",
                                                                     "ChineseMedic",
                                                                     "ChineseTech",
                                                                     "ChineseGeneralTarv",
                                                                     "ChineseQorr3",
                                                                     "ChineseOld",
                                                                     "ChineseGreatQorr",
                                                                     "ChineseGeneralClone",
                                                                     "BuildingCommand",
                                                                     "BuildingBarracs",
                                                                     "BuildingLaboratory",
                                                                     "BuildingFactory",
                                                                     "BuildingPowerstation",
                                                                     "BuildingHelipad",
                                                                     "BuildingTurret",
                                                                     "",
                                                                     "",
                                                                     "",
                                                                     ""};
// The position here is the index into m_vHeroIcons, because LoadPortraitTables pushes one texture
// per name in this order.
constexpr const char* HeroIconNames[] = {"HELEN", "RussianGeneral"};

// The position is the entry's index in m_apIngameMenuButtons, and NetworkLockedMenuEntries refers
// to these positions: 3, 4, 5 and 7 are restart, load, save and objectives. Reordering the keys
// means changing those numbers too.
constexpr const char* IngameMenuKeys[BLHUDInterface::NumIngameMenuButtons] = {
    "HUDBtnIngameQuit",        "HUDBtnIngameMainMenu",     "HUDBtnIngameOptions",
    "HUDBtnIngameRestart",     "HUDBtnIngameLoad",         "HUDBtnIngameSave",
    "HUDBtnIngameResume",      "HUDBtnIngameObjectives",   "HUDBtnIngameOptionsBack",
    "HUDBtnIngameOptionsGame", "HUDBtnIngameOptionsSound", "HUDBtnIngameOptionsVideo"};
// The entries a network game cannot offer.
constexpr int NetworkLockedMenuEntries[] = {3, 4, 5, 7};

// LayoutObjectivesWindow reads this by index up to the size of m_apObjectivesTexts, so there must
// be at least as many keys as that array has slots, in the same order.
constexpr const char* ObjectivesTextKeys[] = {"HUDTxtObjectivesTitle",
                                              "HUDTxtObjectivesPrimary",
                                              "HUDTxtObjectivesSecondary",
                                              "HUDTxtObjectivesDescription",
                                              "HUDTxtClose",
                                              "HUDTxtGoto"};

// Each name's position becomes its index in m_vBuffTextures, so a name put in the middle shifts
// those after it. Counting from 0, the protection marks are 0 to 2, capturing 3 to 7, the rocket
// shell 8, the health bar 9 and the cooldown steps 10 to 15.
constexpr const char* BuffTextureNames[] = {
    "Protection25.dds", "Protection50.dds", "Protection75.dds", "Capturing00.dds",
    "Capturing01.dds", "Capturing02.dds", "Capturing03.dds", "Capturing04.dds", "RocketShell.dds",
    "HealthBar.dds", "Cooldown00.dds", "Cooldown01.dds", "Cooldown02.dds", "Cooldown03.dds",
    "Cooldown04.dds", "Cooldown05.dds",
    // Read by the free-place mark of the health bars as buff 16.
    "FreePlace.dds"};

// The "_active" image of a stem: "MainPanel/hero.TGA" -> "MainPanel/hero_active.TGA".
std::string ActiveImage(const std::string& image) {
    // The last dot is taken as the start of the extension, so a path with dots in a folder name
    // must also have an extension. With no dot at all the suffix simply goes on the end.
    const std::size_t dot = image.rfind('.');
    return dot == std::string::npos ? image + "_active"
                                    : image.substr(0, dot) + "_active" + image.substr(dot);
}

// Returns a reference because the resource counters and the objectives texts keep its address.
// That is why the fallback is a static string: a local one would leave those pointers dangling. A
// found text must likewise stay in its template for as long as the HUD uses it.
const std::string& TemplateText(const std::string& key) {
    static const std::string none;
    const BLUITemplate* found = g_pBLGameUI ? g_pBLGameUI->FindUITemplate(key, true) : nullptr;
    return found ? found->Text : none;
}

// The result belongs to the caller and may be null. The two fonts made with it are released in the
// destructor.
Zelkor::ZKXFont* MakeTahoma(int height) {
    Zelkor::ZKXFont* font = ZK.CreateXFont(height, 0, 800, 1, FALSE, 1, 7, 0, 0, "Tahoma");
    // Codes 33 to 122 run from '!' to 'z' in ASCII, which covers digits, both letter cases and
    // most punctuation before the first text is drawn.
    if (font)
        font->PreloadGlyphs(33, 122);
    return font;
}

} // namespace

// Reserving changes capacity and not size, so these lists are still empty and code that loops over
// them does nothing until the layout has filled them.
BLHUDInterface::BLHUDInterface() {
    m_vMessageTexts.reserve(32);
    m_vMessagePortraits.reserve(32);
    m_vMessageColours.reserve(32);
    m_vSpecAbilities.reserve(10);
    m_vHealthBars.reserve(9);
    m_vHealthBarBacks.reserve(9);
    m_vManaBars.reserve(9);
    m_vBuffIcons.reserve(9);
    m_vResourceCounters.reserve(2);
    m_aiPortraitTypes.fill(0);
    m_aiPortraitCounts.fill(0);
}

// Works from borrower to owner: elements that show a shared texture are detached before the
// desktop closes, so that closing it cannot free a picture the HUD has already released. Keep that
// order when adding a new element that shows one of the icon tables' textures.
BLHUDInterface::~BLHUDInterface() {
    DeleteUnitTypeIcon();
    // This window was given m_pTextFont when it was built, so it has to go before the font does.
    delete m_pMessageTextWindow;
    m_pMessageTextWindow = nullptr;
    ZK.DeleteResource(m_pMessageFont);
    ZK.DeleteResource(m_pTextFont);
    m_pMessageFont = m_pTextFont = nullptr;
    RemoveBunkerButtons();
    // Initialize sets this flag after its main-menu exit, so a HUD made for the main menu skips
    // the icon tables here and the closing of the desktop at the end.
    if (m_bBuilt) {
        // The portrait buttons show the HUD's textures: they must not free them.
        for (ZKGUICheckbox* button : m_apUnitButtons)
            if (button) {
                // A button refers to its pictures twice, through its three image pointers and
                // through texture slot 0 of its material. Both must be cleared, or the button
                // would keep a pointer to a texture that is deleted below.
                button->CheckTexture = button->UncheckTexture = button->MouseOverTexture = nullptr;
                if (button->Material)
                    button->Material->SetTexture(0, nullptr);
            }
        // The build and task buttons get the same detachment as the portraits, and it too has to
        // happen before the icon tables are emptied.
        for (ZKGUICheckbox* button : m_vBuildButtons)
            if (button) {
                button->CheckTexture = button->UncheckTexture = button->MouseOverTexture = nullptr;
                if (button->Material)
                    button->Material->SetTexture(0, nullptr);
            }
        for (ZKGUICheckbox* button : m_vTaskButtons)
            if (button) {
                button->CheckTexture = button->UncheckTexture = button->MouseOverTexture = nullptr;
                if (button->Material)
                    button->Material->SetTexture(0, nullptr);
            }
        // The two unit tables contain null wherever UnitIconNames has an empty name, so this loop
        // also meets entries that were never loaded.
        for (std::vector<ZKTexture*>* icons : {&m_vUnitIcons, &m_vUnitIconsSelected, &m_vHeroIcons})
            for (ZKTexture* texture : *icons)
                ZK.DeleteResource(texture);
        m_vUnitIcons.clear();
        m_vUnitIconsSelected.clear();
        m_vHeroIcons.clear();
        // The first of each pair is the normal icon and the second the selected one. The key is a
        // plain pointer to an upgrade held by the upgrade manager, so the pictures are freed and
        // the upgrade is left alone.
        for (auto& [upgrade, icons] : m_mUpgradeIcons) {
            ZK.DeleteResource(icons.first);
            ZK.DeleteResource(icons.second);
        }
        m_mUpgradeIcons.clear();
        // Clearing drops the pointers without deleting the buttons, which remain with the GUI
        // until the desktop closes.
        m_vBuildButtons.clear();
        m_vTaskButtons.clear();
    }
    // The message icon borrows a portrait from the tables just freed, so its pointer is dropped
    // while the element still exists.
    if (m_pMessageIcon)
        m_pMessageIcon->SetTexture(nullptr);
    for (ZKTexture* texture : m_vBuffTextures)
        ZK.DeleteResource(texture);
    m_vBuffTextures.clear();
    // These bitmaps borrow the buff textures, so they are emptied before the health bar window is
    // deleted.
    for (ZKGUIBitmap* bitmap : m_vBuffIcons)
        if (bitmap)
            bitmap->SetTexture(nullptr);
    // This window was created with new and lives outside the desktop, so closing the desktop does
    // not cover it. The GUI is told to forget it while the pointer is still valid, and then it is
    // deleted.
    if (m_pHealthBarsWindow) {
        ZK.GUI.Forget(m_pHealthBarsWindow);
        delete m_pHealthBarsWindow;
        m_pHealthBarsWindow = nullptr;
    }
    // Comes last, when the elements no longer hold borrowed textures. Initialize left the main
    // panel window as the current one, so that pointer is reset along with the desktop.
    if (m_bBuilt) {
        ZK.GUI.Desktop.Close();
        ZK.GUI.CurrentWindow = nullptr;
    }
}

// ---- What the HUD consults ----

float BLHUDInterface::ViewWidth() const {
    // Without a world scene the layout assumes a view of 1024 by 768, so the size is usable even
    // before a level exists.
    if (!g_pWorldScene)
        return 1024.0f;
    // A viewport that has no width yet gives way to the screen width. That path reads g_pAppShell
    // unchecked, so the shell must exist whenever a world scene does.
    return g_pWorldScene->Viewport().Width > 0.0f ? g_pWorldScene->Viewport().Width
                                                  : static_cast<float>(g_pAppShell->ScreenWidth());
}

// Follows the same chain as ViewWidth, but decides on its own: a viewport with a width and no
// height yields its width there and the screen height here.
float BLHUDInterface::ViewHeight() const {
    if (!g_pWorldScene)
        return 768.0f;
    return g_pWorldScene->Viewport().Height > 0.0f
               ? g_pWorldScene->Viewport().Height
               : static_cast<float>(g_pAppShell->ScreenHeight());
}

bool BLHUDInterface::InMainMenu() const {
    return g_GameSettings.IsMainMenu != 0;
}

bool BLHUDInterface::InSkirmish() const {
    return g_pGameState && g_pGameState->IsSkirmish();
}

bool BLHUDInterface::InNetworkGame() const {
    return g_pNetState && g_pNetState->IsNetGame();
}

// Null while no game process exists, so callers have to check the result before using it.
BLPlayer* BLHUDInterface::LocalPlayer() const {
    return g_pBLGameProcess ? g_pBLGameProcess->m_pLocalPlayer : nullptr;
}

std::string BLHUDInterface::RootFolder(const std::string& relative) const {
    return g_GameSettings.MakeRootPath(relative);
}

void BLHUDInterface::PlayClick() {
    if (g_pBLSoundManager)
        g_pBLSoundManager->PlaySound2D(BLSoundKey(54, 13, true, 3, 0), 1.0f);
}

void BLHUDInterface::ReportFatal(const std::string& text) {
    ZK.FatalError(text.c_str(), "Error");
}

float BLHUDInterface::EngineSeconds() const {
    return BL_Util::GetEngineTimeSeconds();
}

// Reads the game timer and not the engine clock that EngineSeconds uses, so the two values must
// not be mixed in one interval. It is 0 when there is no timer.
float BLHUDInterface::GameSeconds() const {
    return g_pBLTimer ? g_pBLTimer->m_fGameTime : 0.0f;
}

bool BLHUDInterface::ConsoleOpen() const {
    return ZK.Console.Open != 0;
}

// Any positive m_iPaused counts as paused, and a missing game process counts as running.
bool BLHUDInterface::GamePaused() const {
    return g_pBLGameProcess && g_pBLGameProcess->m_iPaused > 0;
}

// ---- Creation helpers ----

ZKGUICheckbox* BLHUDInterface::MakeButton(const std::string& name, const std::string& checked,
                                          const std::string& normal, const std::string& hover,
                                          int x, int y, int w, int h, bool visible, bool selectable,
                                          float fade) {
    // The GUI looks for an element's images in its own path, so the path is set before each
    // creation. It is left changed afterwards; Initialize saves the old path and puts it back once
    // the whole layout is done.
    ZK.GUI.SetPath(m_sImageFolder);
    ZKGUICheckbox* button = ZK.GUI.CheckboxCreate(name, checked, normal, hover, x, y, w, h, 10, 0);
    if (!button)
        return nullptr;
    button->Visible = visible ? 1 : 0;
    button->SetSelectable(selectable ? 1 : 0);
    button->FadeStep = fade;
    return button;
}

// Bitmaps come out unselectable. A caller that wants one to react to the mouse must switch that on
// afterwards, as PlaceLayoutRow does for rows with RowSelectable.
ZKGUIBitmap* BLHUDInterface::MakeBitmap(const std::string& name, const std::string& image, int x,
                                        int y, int w, int h, bool visible, float fade, long spare) {
    ZK.GUI.SetPath(m_sImageFolder);
    ZKGUIBitmap* bitmap = ZK.GUI.BitmapCreate(name, image, x, y, w, h, spare, 0, 0, false);
    if (!bitmap)
        return nullptr;
    bitmap->Visible = visible ? 1 : 0;
    bitmap->SetSelectable(0);
    bitmap->FadeStep = fade;
    return bitmap;
}

// The caller owns the texture and must either delete it or pass it to an element that will. The
// file system's current folder is changed and stays changed, which is why LoadUpgradeIcons saves
// and restores it around its calls.
ZKTexture* BLHUDInterface::LoadOwnedTexture(const std::string& name) {
    ZK.FileSystem.ChangeDir(m_sImageFolder);
    return ZK.LoadTexture(name.c_str(), 0);
}

// ---- Initialize ----

// One row of the layout: a step of code, or one bitmap or button placed from
// the view's edges. Rows run in order, and the order is the elements' z-order.
struct BLHUDInterface::LayoutRow {
    // A coordinate: an offset from a base, summed in 32-bit floats and
    // truncated as the layout was drawn.
    struct Coord {
        // One of the From constants below; 0, the default, measures from the left or top edge.
        int From = 0;
        float Offset = 0.0f;
    };
    bool Button = false; // else a bitmap; a button shows the "_active" image checked and hovered
    const char* Name = nullptr;
    const char* Image = nullptr;
    // Width is a coordinate as well, so an element can stretch with the view: an offset of -482
    // from the end is 542 wide in a view of 1024. Height has no base and is taken as plain pixels.
    Coord X = {}, Y = {}, Width = {};
    int Height = 0;
    // A combination of the Row flags. With none set the element is created hidden and
    // unselectable.
    unsigned Flags = 0;
    float Fade = 0.0f;
    float UV[4] = {}; // all zero: the whole image
    // Used for button rows only; PlaceLayoutRow registers it with the HUD itself as the user
    // pointer.
    Zelkor::ZKGUIElement::Callback OnClick = nullptr;
    // The HUD member that receives the created element. Null means that no handle is kept, as for
    // the strip behind the quick squad buttons.
    ZKGUIBitmap* BLHUDInterface::*Bitmap = nullptr;
    ZKGUICheckbox* BLHUDInterface::*Checkbox = nullptr;
    // When this is set, the row is just a call to that method and its other fields are ignored.
    void (BLHUDInterface::*Step)(float W, float H) = nullptr;
};

namespace {

// Coordinate bases: the view's left or top edge, its right or bottom edge,
// its middle, and the top of the left panel.
constexpr int FromStart = 0, FromEnd = 1, FromMiddle = 2, FromPanelTop = 3;
// Row flags.
constexpr unsigned RowShown = 1, RowSelectable = 2, RowAutohide = 4, RowCampaignOnly = 8;
constexpr bool RowBitmap = false, RowButton = true;

} // namespace

// The order also carries state between steps. LayoutMessageWindow fills the rectangle that
// LayoutMessagePageButtons reads, and LayoutObjectivesWindow and LayoutBuffTextures point
// m_sImageFolder at other folders. An ordinary row added after those two would look for its images
// in the wrong place, so put it before them.
const BLHUDInterface::LayoutRow BLHUDInterface::Layout[] = {
    {.Step = &BLHUDInterface::LayoutObjectiveArrows},
    {.Step = &BLHUDInterface::LayoutMessageWindow},
    {RowBitmap,
     "HUDLeft",
     "MainPanel/main.dds",
     {FromStart, 0.0f},
     {FromPanelTop, 0.0f},
     {FromStart, 270.0f},
     230,
     RowShown,
     0.0f,
     {0.4951171875f, 0.173828125f, 0.7607421875f, 0.62109375f},
     nullptr,
     &BLHUDInterface::m_pPanelLeft,
     nullptr},
    {RowBitmap,
     "HUDRight",
     "MainPanel/main.dds",
     {FromEnd, -244.0f},
     {FromEnd, -215.0f},
     {FromStart, 244.0f},
     215,
     RowShown | RowSelectable | RowAutohide,
     0.0f,
     {0.7607421875f, 0.205078125f, 1.0f, 0.62109375f},
     nullptr,
     &BLHUDInterface::m_pPanelRight,
     nullptr},
    {RowBitmap,
     "HUDCenter",
     "MainPanel/main.dds",
     {FromStart, 239.0f},
     {FromPanelTop, 219.0f},
     {FromEnd, -482.0f},
     12,
     RowShown,
     0.0f,
     {0.732421875f, 0.599609375f, 0.7607421875f, 0.62109375f},
     nullptr,
     &BLHUDInterface::m_pPanelCenter,
     nullptr},
    {.Step = &BLHUDInterface::LayoutCommandPanel},
    {.Step = &BLHUDInterface::LayoutAbilities},
    {RowButton,
     "HUDBtnHero",
     "MainPanel/hero.TGA",
     {FromEnd, -58.0f},
     {FromEnd, -210.0f},
     {FromStart, 45.0f},
     11,
     RowShown | RowSelectable | RowAutohide,
     ButtonFade,
     {},
     &BLHUDInterface::OnUnitButton,
     nullptr,
     &BLHUDInterface::m_pBtnHero},
    {RowButton,
     "HUDBtnCC",
     "MainPanel/cc.TGA",
     {FromEnd, -119.0f},
     {FromEnd, -210.0f},
     {FromStart, 45.0f},
     11,
     RowShown | RowSelectable | RowAutohide,
     ButtonFade,
     {},
     &BLHUDInterface::OnCommandCentreButton,
     nullptr,
     &BLHUDInterface::m_pBtnCommandCentre},
    {.Step = &BLHUDInterface::LayoutIngameMenu},
    {.Step = &BLHUDInterface::LayoutPortraits},
    {RowBitmap,
     "HUDTooltipBackground",
     "MainPanel/tooltip.dds",
     {FromStart, 0.0f},
     {FromStart, 0.0f},
     {FromStart, 170.0f},
     60,
     0,
     0.0f,
     {},
     nullptr,
     &BLHUDInterface::m_pTooltipBackground,
     nullptr},
    {.Step = &BLHUDInterface::LayoutResourceCounters},
    {RowBitmap,
     "HUDQuickSquadsBack",
     "MainPanel/main.dds",
     {FromStart, 0.0f},
     {FromStart, 0.0f},
     {FromStart, 578.0f},
     32,
     RowShown,
     0.0f,
     {0.0625f, 0.0f, 0.5634765625f, 0.0625f},
     nullptr,
     nullptr,
     nullptr},
    {.Step = &BLHUDInterface::LayoutQuickSquads},
    {RowBitmap,
     "HUDResourcePanel",
     "MainPanel/main.dds",
     {FromEnd, -443.0f},
     {FromStart, 0.0f},
     {FromStart, 443.0f},
     32,
     RowShown,
     0.0f,
     {0.568359375f, 0.0f, 1.0f, 0.0625f},
     nullptr,
     nullptr,
     nullptr},
    {RowButton,
     "HUDBtnMenu",
     "MainPanel/button_menu.tga",
     {FromEnd, -65.0f},
     {FromStart, 10.0f},
     {FromStart, 58.0f},
     17,
     RowShown | RowSelectable,
     0.0f,
     {},
     &BLHUDInterface::OnIngameMenuButton,
     nullptr,
     &BLHUDInterface::m_pBtnMenu},
    {RowButton,
     "HUDBtnShowMsg",
     "MainPanel/show_msgbox.tga",
     {FromEnd, -134.0f},
     {FromStart, 10.0f},
     {FromStart, 58.0f},
     17,
     RowSelectable,
     0.0f,
     {},
     &BLHUDInterface::OnCommandButton,
     nullptr,
     &BLHUDInterface::m_pBtnShowMsg},
    {.Step = &BLHUDInterface::LayoutMessagePageButtons},
    {RowButton,
     "HUDBtnShowObjectives",
     "MainPanel/show_objectives.tga",
     {FromEnd, -205.0f},
     {FromStart, 10.0f},
     {FromStart, 58.0f},
     17,
     RowShown | RowSelectable | RowCampaignOnly,
     0.0f,
     {},
     &BLHUDInterface::OnObjectivesButton,
     nullptr,
     &BLHUDInterface::m_pBtnShowObjectives},
    {RowBitmap,
     "HUDNewObjective",
     "MainPanel/new_objectives.tga",
     {FromEnd, -205.0f},
     {FromStart, 10.0f},
     {FromStart, 58.0f},
     17,
     0,
     0.0f,
     {},
     nullptr,
     &BLHUDInterface::m_pNewObjectiveMark,
     nullptr},
    {.Step = &BLHUDInterface::LayoutObjectivesWindow},
    {.Step = &BLHUDInterface::LayoutBuffTextures},
};

// Sets up the image folder and texture settings, places the minimap, and then, outside the main
// menu, walks the Layout table to create the elements. Both exits return true; an element that
// could not be created is left as a null pointer for its users to check.
bool BLHUDInterface::Initialize() {
    const float W = ViewWidth(), H = ViewHeight();
    // Put back at the end, because MakeButton and MakeBitmap overwrite the GUI path. The main-menu
    // exit needs no restore: up to that point only the file system folder has changed.
    const std::string savedPath = ZK.GUI.Path;
    m_sImageFolder = RootFolder("Media/GUI/HUD");
    ZK.FileSystem.ChangeDir(m_sImageFolder);
    ZK.SetTextureFormat(16);
    // The HUD's pictures are loaded with this at 0. LayoutMessageWindow changes it for a moment
    // and returns it to 0 for the steps that follow.
    ZK.Settings.MipLevels = 0;
    // Done before the main-menu check, so the map gets its rectangle there too.
    if (g_pBLGameUI && g_pBLGameUI->m_pMiniMap) {
        BLMiniMap& map = *g_pBLGameUI->m_pMiniMap;
        map.m_fLeft = 21.5f;
        // The edge is cut to a whole pixel first and then moved by half a pixel, so a fractional
        // view height cannot blur the offset. For a height of 768 the top is 549.5 and the bottom
        // 759.5, which gives 210, the same as the width from 21.5 to 231.5.
        map.m_fTop = static_cast<float>(static_cast<int>(H - 219.0f)) + 0.5f;
        map.m_fRight = 231.5f;
        map.m_fBottom = static_cast<float>(static_cast<int>(H - 9.0f)) + 0.5f;
    }
    // Leaves m_bBuilt untouched, and with it the destructor's decision about what there is to tear
    // down.
    if (InMainMenu())
        return true;
    m_bBuilt = true;

    // Step 5: the health bars draw into a window of their own, outside the desktop.
    {
        // Remembered so that creating and showing the health bar window does not leave it as the
        // current window for what is built next.
        Zelkor::ZKGUIWindow* current = ZK.GUI.CurrentWindow;
        m_pHealthBarsWindow = new Zelkor::ZKGUIWindow();
        m_pHealthBarsWindow->Initialize("HUDHealthBarsWindow");
        // Bars, icons and buffs of every unit on screen: a call for each of
        // their pictures and colours, however many units show them.
        m_pHealthBarsWindow->JoinApartImages = true;
        m_pHealthBarsWindow->Show();
        ZK.GUI.CurrentWindow = current;
    }
    // It is shown by LayoutCommandPanel, after the three panel bitmaps have been placed.
    m_pMainPanelWindow = ZK.GUI.WindowCreate("HUDMainPanelWindow");

    // The left panel's top is the line the portraits and the centre strip hang from.
    m_rcPanelLeft[0] = 0;
    // The array holds x, y, width and height, not right and bottom. For a view height of 768 the
    // top is 538, which puts the portraits at 538 + 168 = 706 and the centre strip at 538 + 219 =
    // 757. It must be set before the table runs, since rows based on FromPanelTop read it.
    m_rcPanelLeft[1] = static_cast<int>(H - 230.0f);
    m_rcPanelLeft[2] = 270;
    m_rcPanelLeft[3] = 230;
    for (const LayoutRow& row : Layout) {
        if (row.Step)
            (this->*row.Step)(W, H);
        else
            PlaceLayoutRow(row, W, H);
    }

    // The objectives step has created another window since, so the main panel is made current
    // again.
    ZK.GUI.CurrentWindow = m_pMainPanelWindow;
    ZK.GUI.SetPath(savedPath);
    // The last two steps leave this pointing at other folders. Later users such as
    // RebuildMessageTextWindow name their images relative to the HUD folder, so it is set back
    // here.
    m_sImageFolder = RootFolder("Media/GUI/HUD");
    return true;
}

// Turns one table row into an element: resolves the coordinates, creates the button or bitmap,
// then applies what the creation helpers do not cover, such as the callback, image section, member
// pointer and autohide registration.
void BLHUDInterface::PlaceLayoutRow(const LayoutRow& row, float W, float H) {
    // A campaign row is skipped entirely in a skirmish or network game, and its member pointer is
    // not written. Code that uses m_pBtnShowObjectives must therefore cope with the button not
    // being there.
    if ((row.Flags & RowCampaignOnly) && (InSkirmish() || InNetworkGame()))
        return;
    // The offset is added to the size before truncation, so a right-hand offset is negative: -244
    // in a view of 1024 gives 780. FromPanelTop ignores the size and counts from the panel top,
    // already a whole number.
    auto at = [&](LayoutRow::Coord coord, float size) {
        switch (coord.From) {
        case FromEnd:
            return static_cast<int>(size + coord.Offset);
        case FromMiddle:
            return static_cast<int>(size / 2.0f + coord.Offset);
        case FromPanelTop:
            return m_rcPanelLeft[1] + static_cast<int>(coord.Offset);
        default:
            return static_cast<int>(coord.Offset);
        }
    };
    const int x = at(row.X, W), y = at(row.Y, H), w = at(row.Width, W);
    const bool shown = (row.Flags & RowShown) != 0, selectable = (row.Flags & RowSelectable) != 0;
    Zelkor::ZKGUIElement* element = nullptr;
    if (row.Button) {
        // One image serves both the checked and the hovered state, so each button row needs a
        // picture with the "_active" suffix beside its normal one.
        const std::string active = ActiveImage(row.Image);
        ZKGUICheckbox* button = MakeButton(row.Name, active, row.Image, active, x, y, w, row.Height,
                                           shown, selectable, row.Fade);
        if (button && row.OnClick)
            button->SetOnClickNative(row.OnClick, this);
        // Stored even when creation failed, so the member then reads null instead of keeping an
        // old value.
        if (row.Checkbox)
            this->*row.Checkbox = button;
        element = button;
    } else {
        ZKGUIBitmap* bitmap = MakeBitmap(row.Name, row.Image, x, y, w, row.Height, shown, row.Fade);
        // The third value is the right edge of the image section. A real section has it above 0,
        // so a row that leaves the array at zero keeps the whole picture.
        if (bitmap && row.UV[2] > 0.0f)
            bitmap->SetUV(row.UV[0], row.UV[1], row.UV[2], row.UV[3]);
        // MakeBitmap has just made the element unselectable, so this has to come after it.
        if (bitmap && selectable)
            bitmap->SetSelectable(1);
        if (row.Bitmap)
            this->*row.Bitmap = bitmap;
        element = bitmap;
    }
    if (row.Flags & RowAutohide)
        RegisterAutohideElement(element);
}

// Creates a fixed pool of ten hidden arrows at the corner of the view; they have no position of
// their own yet.
void BLHUDInterface::LayoutObjectiveArrows(float, float) {
    m_vObjectiveArrows.reserve(10);
    for (int i = 0; i < 10; ++i) {
        ZKGUICheckbox* arrow = MakeButton(
            "HUDBtnObjArrow", "MainPanel/ObjectiveArrow_active.dds", "MainPanel/ObjectiveArrow.dds",
            "MainPanel/ObjectiveArrow_active.dds", 0, 0, 32, 32, false, true, ButtonFade);
        if (arrow)
            arrow->SetOnClickNative(&BLHUDInterface::OnObjectiveArrow, this);
        // A failed arrow is stored as null, so the list has ten entries in any case and users must
        // check each one.
        m_vObjectiveArrows.push_back(arrow);
    }
}

// Computes the message rectangles from the view size and creates the background, font and icon.
// The background rectangle is x, y, width and height, while the text rectangle derived from it is
// left, top, right and bottom. The background's paint callback is OnPaintMessageWindow.
void BLHUDInterface::LayoutMessageWindow(float W, float H) {
    m_rcMessageBackground[0] = 249;
    m_rcMessageBackground[1] = static_cast<int>(H - 190.0f);
    m_rcMessageBackground[2] = static_cast<int>(W - 497.0f);
    m_rcMessageBackground[3] = 126;
    m_pMessageBackground =
        MakeBitmap("HUDMessageBackground", "MainPanel/Main.dds", m_rcMessageBackground[0],
                   m_rcMessageBackground[1], m_rcMessageBackground[2], m_rcMessageBackground[3],
                   false, MessageFade);
    if (m_pMessageBackground) {
        m_pMessageBackground->SetUV(0.150390625f, 0.30078125f, 0.4775390625f, 0.609375f);
        m_pMessageBackground->SetOnPaintNative(&BLHUDInterface::OnPaintMessageWindow, this);
    }

    // Applies to the message font and the icon below, and is set back to 0 at the end of this
    // step.
    ZK.Settings.MipLevels = -1;
    m_pMessageFont = MakeTahoma(16);
    {
        // 32-bit floats as the layout was made with.
        const float x = static_cast<float>(m_rcMessageBackground[0]);
        const float y = static_cast<float>(m_rcMessageBackground[1]);
        const float w = static_cast<float>(m_rcMessageBackground[2]);
        const float h = static_cast<float>(m_rcMessageBackground[3]);
        // The text margins are given for a box of 335 by 158 and scaled to the real one. In a view
        // of 1024 by 768 the box is 527 by 126 at (249, 578), so sx is about 1.573 and sy about
        // 0.797, and the text area becomes 264, 596, 760, 675.
        const float sx = w / 335.0f, sy = h / 158.0f;
        m_rcMessageText[0] = static_cast<int>(x + 10.0f * sx);
        m_rcMessageText[1] = static_cast<int>(y + 23.0f * sy);
        m_rcMessageText[2] = static_cast<int>(x + w - 10.0f * sx);
        m_rcMessageText[3] = static_cast<int>(y + h - 36.0f * sy);
        // The shadow is the same rectangle moved one pixel right and one down.
        for (int i = 0; i < 4; ++i)
            m_rcMessageShadow[i] = m_rcMessageText[i] + 1;
    }
    m_pMessageIcon = MakeBitmap("HUDMessageIcon", "Common/empty.tga", m_rcMessageText[0],
                                m_rcMessageText[1], 58, 58, false, MessageFade);
    if (m_pMessageIcon) {
        // It shows the HUD's portraits: its own placeholder goes at once.
        ZK.DeleteResource(m_pMessageIcon->Texture);
        m_pMessageIcon->SetTexture(nullptr);
    }
    ZK.Settings.MipLevels = 0;
}

// The four helpers create their elements at this place in the table, so moving this step, or the
// calls within it, changes the z-order.
void BLHUDInterface::LayoutCommandPanel(float, float) {
    if (m_pMainPanelWindow)
        m_pMainPanelWindow->Show();
    Initialize_CreateMainButtons();
    CreateAutohideButton();
    CreateUnderAttackButtons();
    CreateBuildAndTaskButtons();
}

// Creates ten backing bitmaps and, for each row of the ability table, a button with a cooldown
// cover. Everything starts hidden near the corner of the view and still needs a position before it
// is shown.
void BLHUDInterface::LayoutAbilities(float, float) {
    for (int i = 0; i < 10; ++i) {
        ZKGUIBitmap* substrate =
            MakeBitmap("HUDAbilitySubstrate", "MainPanel/main.dds", 0, 0, 66, 57, false);
        if (substrate)
            substrate->SetUV(0.0615234375f, 0.498046875f, 0.125f, 0.607421875f);
        m_vAbilitySubstrates.push_back(substrate);
    }

    // One entry is added per row in table order, even if a button could not be created, so an
    // index into m_vSpecAbilities matches the row's index.
    for (const BLSpecialAbilityRow& row : BLSpecialAbilityRows) {
        BLHUDSpecAbility ability;
        ability.m_pButton = MakeButton("HUDBtnSpecAbility", row.ActiveTexture, row.NormalTexture,
                                       row.ActiveTexture, 9, 0, 48, 48, false, true, ButtonFade);
        if (ability.m_pButton)
            ability.m_pButton->SetOnClickNative(&BLHUDInterface::OnSpecAbilityButton, this);
        // The cover has the same size and starting position as the ability button and is created
        // after it. It gets no click callback of its own.
        ability.m_pCooldown =
            MakeButton("HUDBtnSpecAbility", "MainPanel/CooldownMask.tga",
                       "MainPanel/CooldownMask.tga", "", 9, 0, 48, 48, false, true, ButtonFade);
        if (ability.m_pCooldown && ability.m_pCooldown->Material) {
            // With these factors the result is the mask colour times what is already on screen.
            // White leaves the icon as it is, black turns it black, and a mask of 0.5 over a value
            // of 0.8 gives 0.4.
            ability.m_pCooldown->Material->RenderStyle.SrcBlend = D3DBLEND_ZERO;
            ability.m_pCooldown->Material->RenderStyle.DestBlend = D3DBLEND_SRCCOLOR;
        }
        ability.m_iCommandMode = row.Mode;
        ability.m_iUpgrade = row.Upgrade;
        ability.m_iCooldownSlot = row.Slot;
        ability.m_sTooltipKey = row.Tooltip;
        m_vSpecAbilities.push_back(ability);
    }
}

// Creates the menu entries from UI templates, hidden until the menu opens. Their callback receives
// the template as its user pointer, whereas the HUDBtnMenu row registers the same callback with
// the HUD, so OnIngameMenuButton cannot assume a single type behind that pointer.
void BLHUDInterface::LayoutIngameMenu(float, float) {
    ZK.GUI.SetPath(m_sImageFolder);
    for (int i = 0; i < NumIngameMenuButtons; ++i) {
        ZKGUICheckbox* button =
            g_pBLGameUI ? g_pBLGameUI->CreateTemplateButton(IngameMenuKeys[i]) : nullptr;
        if (!button && g_pBLGameUI)
            g_pBLGameUI->FindUITemplate(IngameMenuKeys[i], true); // reports the miss
        // Stored before the null check, so an entry whose template is missing reads as null while
        // the others keep their indices.
        m_apIngameMenuButtons[i] = button;
        if (!button)
            continue;
        // Its user pointer stays the template that labels it.
        button->SetOnClickNative(&BLHUDInterface::OnIngameMenuButton, button->UserPointer);
        button->SetSelectable(1);
        button->Visible = 0;
        button->FadeStep = ButtonFade;
    }
    // Must follow the loop above, which makes each entry selectable. The locked entries still
    // exist and are merely not selectable.
    if (InNetworkGame())
        for (int i : NetworkLockedMenuEntries)
            if (m_apIngameMenuButtons[i])
                m_apIngameMenuButtons[i]->SetSelectable(0);
}

// Creates the text font, loads the portrait tables and builds the row of unit buttons with their
// small health bars. RebuildMessageTextWindow uses that font, so it depends on this step having
// run.
void BLHUDInterface::LayoutPortraits(float, float) {
    m_pTextFont = MakeTahoma(18);
    LoadPortraitTables();

    for (int k = 0; k < NumUnitButtons; ++k) {
        // Portraits are 58 pixels apart. The button starts one pixel left of x and is 48 wide, the
        // bar starts at x and is 46 wide, so the bar sits one pixel inside the portrait on both
        // sides: for k = 0 the button spans 243 to 291 and the bar 244 to 290.
        const int x = 244 + 58 * k, y = m_rcPanelLeft[1] + 168;
        char name[32];
        std::snprintf(name, sizeof name, "HUDBtnUnit%02d", k);
        ZKGUICheckbox* button =
            MakeButton(name, "Common/empty.tga", "Common/empty.tga", "Common/empty.tga", x - 1, y,
                       48, 48, false, true, ButtonFade);
        if (button) {
            button->SetOnClickNative(&BLHUDInterface::OnUnitButton, this);
            DropPlaceholders(button);
            RegisterAutohideElement(button);
        }
        m_apUnitButtons[k] = button;
        ZKGUIBitmap* bar =
            MakeBitmap("HUDMiniHealthBar", "BuffsIcons/HealthBar.dds", x, y, 46, 6, false, 0.0f, 8);
        if (bar) {
            // The factor is a colour in ARGB order, here opaque green. The cast keeps the bit
            // pattern, which does not fit a signed 32-bit value as a positive number.
            if (bar->Material)
                bar->Material->RenderStyle.TextureFactor = static_cast<std::int32_t>(0xFF00FF00u);
            RegisterAutohideElement(bar);
        }
        m_apUnitHealthBars[k] = bar;
    }
}

// Each entry is left, top, right, bottom and a pointer to its label text. In a view 1024 wide,
// energy spans 744 to 804 and money 641 to 744, so the two meet without overlapping. Energy is
// entry 0 and money entry 1.
void BLHUDInterface::LayoutResourceCounters(float W, float) {
    m_vResourceCounters.push_back({static_cast<int>(W - 280.0f), 9, static_cast<int>(W - 220.0f),
                                   27, &TemplateText("HUDTxtEnergy")});
    m_vResourceCounters.push_back({static_cast<int>(W - 383.0f), 9, static_cast<int>(W - 280.0f),
                                   27, &TemplateText("HUDTxtMoney")});
}

// The spacing is fractional and each position is truncated by itself, so the error does not add
// up: the first four buttons start at 29, 79, 130 and 181.
void BLHUDInterface::LayoutQuickSquads(float, float) {
    for (int i = 0; i < NumQuickSquads; ++i) {
        ZKGUICheckbox* button =
            MakeButton("HUDBtnQuickSquad", ActiveImage("MainPanel/quick_squad.tga"),
                       "MainPanel/quick_squad.tga", ActiveImage("MainPanel/quick_squad.tga"),
                       static_cast<int>(29.0f + 50.75f * static_cast<float>(i)), 12, 32, 14, true,
                       false, 0.0f);
        if (button) {
            // All these buttons share one callback and one name, so the item index is what tells
            // them apart. They start visible but not selectable.
            button->SetOnClickNative(&BLHUDInterface::OnQuickSquadButton, this);
            button->ItemIndex = i;
        }
        m_apQuickSquadButtons[i] = button;
    }
}

void BLHUDInterface::LayoutMessagePageButtons(float, float) {
    // Still x, y, width and height as left by LayoutMessageWindow, which must have run first. The
    // buttons hang from the box's lower right corner; in a view of 768 their top is 578 + 126 - 28
    // = 676.
    const int* r = m_rcMessageBackground;
    m_pBtnNextMsg = MakeButton("HUDBtnNextMsg", "Common/empty.tga", "Common/empty.tga", "",
                               r[0] + r[2] - 135, r[1] + r[3] - 28, 50, 25, false, true, 0.0f);
    m_pBtnPrevMsg = MakeButton("HUDBtnPrevMsg", "Common/empty.tga", "Common/empty.tga", "",
                               r[0] + r[2] - 85, r[1] + r[3] - 28, 50, 25, false, true, 0.0f);
    for (ZKGUICheckbox* button : {m_pBtnNextMsg, m_pBtnPrevMsg})
        if (button)
            button->SetOnClickNative(&BLHUDInterface::OnCommandButton, this);
}

// Builds the objectives page around the middle of the view, and places its buttons relative to the
// background bitmap so that they move with it.
void BLHUDInterface::LayoutObjectivesWindow(float W, float H) {
    m_pObjectivesWindow = ZK.GUI.WindowCreate("HUDObjectivesWindow");
    m_sImageFolder = RootFolder("Media/GUI/Objectives");
    ZKTexture* objectives = LoadOwnedTexture("Objectives.dds");
    m_pObjectivesBackground =
        MakeBitmap("HUDOptionsBackground", "", static_cast<int>(W / 2.0f - 281.0f),
                   static_cast<int>(H / 2.0f - 250.0f), 563, 500, true);
    if (m_pObjectivesBackground)
        m_pObjectivesBackground->SetTexture(objectives); // the bitmap owns it from now on
    else
        ZK.DeleteResource(objectives);
    m_fObjectivesScaleX = objectives ? static_cast<float>(objectives->Width) / 484.0f : 0.0f;
    m_fObjectivesScaleY = objectives ? static_cast<float>(objectives->Height) / 430.0f : 0.0f;
    // The page starts hidden as a window, while its background and its close and goto buttons are
    // created visible. Opening it is then a matter of showing the window.
    if (m_pObjectivesWindow)
        m_pObjectivesWindow->Hide();

    // The button images are looked up under this folder, not under the one the background came
    // from. It stays set until the next step changes it.
    m_sImageFolder = RootFolder("Media/GUI/MainPanel");
    {
        const float bx =
            m_pObjectivesBackground ? static_cast<float>(m_pObjectivesBackground->x) : 0.0f;
        const float by =
            m_pObjectivesBackground ? static_cast<float>(m_pObjectivesBackground->y) : 0.0f;
        // Button positions are given for a page of 484 by 430 and scaled by the texture's size. If
        // the texture were 512 by 512, sx would be about 1.058 and sy about 1.191, and in a view
        // of 1024 by 768 the close button would be 67 by 32 at (650, 587).
        const float sx = m_fObjectivesScaleX, sy = m_fObjectivesScaleY;
        const int w = static_cast<int>(63.0f * sx + 1.0f), h = static_cast<int>(27.0f * sy);
        m_pBtnObjectivesClose =
            MakeButton("HUDBtnClose", "Common/button_active.tga", "Common/button.tga",
                       "Common/button_active.tga", static_cast<int>(bx + 397.0f * sx),
                       static_cast<int>(by + 381.0f * sy), w, h, true, true, 0.0f);
        m_pBtnObjectivesGoto =
            MakeButton("HUDBtnGoto", "Common/button_active.tga", "Common/button.tga",
                       "Common/button_active.tga", static_cast<int>(bx + 314.0f * sx),
                       static_cast<int>(by + 381.0f * sy), w, h, true, false, 0.0f);
        // Both page buttons take their height from the horizontal scale, as
        // the objectives page was drawn for. "Prev" is the left arrow and steps
        // back, "Next" the right one and steps forward, as their names say.
        m_pBtnObjectivesScrollPrev =
            MakeButton("HUDBtnScrollPrev", "Common/left_active.tga", "Common/left.tga",
                       "Common/left_active.tga", static_cast<int>(bx + 340.0f * sx),
                       static_cast<int>(by + 45.0f * sx), 16, 16, false, true, 0.0f);
        m_pBtnObjectivesScrollNext =
            MakeButton("HUDBtnScrollNext", "Common/right_active.tga", "Common/right.tga",
                       "Common/right_active.tga", static_cast<int>(bx + 430.0f * sx),
                       static_cast<int>(by + 45.0f * sx), 16, 16, false, true, 0.0f);
        // The four buttons share the callback used by the HUDBtnShowObjectives row, so that
        // handler has to tell them apart by the element it is given.
        for (ZKGUICheckbox* button : {m_pBtnObjectivesClose, m_pBtnObjectivesGoto,
                                      m_pBtnObjectivesScrollPrev, m_pBtnObjectivesScrollNext})
            if (button)
                button->SetOnClickNative(&BLHUDInterface::OnObjectivesButton, this);
    }
    // Only addresses are kept, of the template's text or of the shared empty string, so these
    // entries are never null.
    for (std::size_t i = 0; i < m_apObjectivesTexts.size(); ++i)
        m_apObjectivesTexts[i] = &TemplateText(ObjectivesTextKeys[i]);
}

// Whatever each load returns is stored, so the positions keep matching BuffTextureNames even if a
// picture is missing.
void BLHUDInterface::LayoutBuffTextures(float, float) {
    m_sImageFolder = RootFolder("Media/GUI/BuffsIcons");
    for (const char* name : BuffTextureNames)
        m_vBuffTextures.push_back(LoadOwnedTexture(name));
}

// Fills the unit tables so that the unit type id is the index in both. Ids without a portrait get
// null in each: id 15 has an empty name, and without its placeholder the mech at 16 and the ids
// after it would show their neighbour's picture.
void BLHUDInterface::LoadPortraitTables() {
    // Ample for these tables: the longest path, the selected power station icon, needs 39
    // characters and a terminator.
    char name[96];
    for (const char* icon : UnitIconNames) {
        if (!*icon) {
            m_vUnitIcons.push_back(nullptr);
            m_vUnitIconsSelected.push_back(nullptr);
            continue;
        }
        std::snprintf(name, sizeof name, "UnitsIcons/%s.tga", icon);
        m_vUnitIcons.push_back(LoadOwnedTexture(name));
        std::snprintf(name, sizeof name, "UnitsIcons/%s_sel.tga", icon);
        m_vUnitIconsSelected.push_back(LoadOwnedTexture(name));
    }
    // Heroes have one picture each, with no "_sel" version.
    for (const char* icon : HeroIconNames) {
        std::snprintf(name, sizeof name, "UnitsIcons/%s.tga", icon);
        m_vHeroIcons.push_back(LoadOwnedTexture(name));
    }
}

// Loads the icons on the first call that finds an upgrade manager and returns at once when the map
// already has entries. It can run long after the build, so it puts back both the image folder and
// the working directory it changes.
void BLHUDInterface::LoadUpgradeIcons() {
    if (!m_mUpgradeIcons.empty() || !g_pBLUpgradeManager)
        return;
    // Zero-filled so that an empty first character afterwards means the directory could not be
    // read. In that case the last line does not try to go back.
    char here[1024] = {};
    ZK.FileSystem.GetCurrentWorkingDir(here, sizeof here);
    const std::string folder = m_sImageFolder;
    m_sImageFolder = RootFolder("Media/GUI");
    char name[300];
    // Upgrades without an icon name get no entry in the map, so a lookup must allow for a missing
    // key.
    for (const auto& upgrade : g_pBLUpgradeManager->m_Upgrades) {
        if (!upgrade || upgrade->Icon.empty())
            continue;
        // A very long icon name is cut to fit the buffer, and snprintf still terminates it.
        std::snprintf(name, sizeof name, "UnitsIcons/%s.tga", upgrade->Icon.c_str());
        ZKTexture* icon = LoadOwnedTexture(name);
        std::snprintf(name, sizeof name, "UnitsIcons/%s_sel.tga", upgrade->Icon.c_str());
        ZKTexture* selected = LoadOwnedTexture(name);
        // Keyed by the raw pointer, so an entry is meaningful only while the manager keeps that
        // upgrade alive.
        m_mUpgradeIcons[upgrade.get()] = {icon, selected};
    }
    m_sImageFolder = folder;
    if (here[0])
        ZK.FileSystem.ChangeDir(here);
}

// Replaces the scrolled text with a new one for the current message. The area is left, top, right
// and bottom, like m_rcMessageText. Deleting the old window first is fine on the first call too,
// since deleting null does nothing.
void BLHUDInterface::RebuildMessageTextWindow(const int area[4]) {
    delete m_pMessageTextWindow;
    m_pMessageTextWindow = nullptr;
    SEScrolledTextParams params;
    params.pFont = m_pTextFont;
    params.fLeft = static_cast<float>(area[0]);
    params.fTop = static_cast<float>(area[1]);
    // The text is 14 pixels narrower than the area: for 264, 596, 760, 675 it is 482 wide and 79
    // high.
    params.fWidth = static_cast<float>(area[2] - area[0] - 14);
    params.fHeight = static_cast<float>(area[3] - area[1]);
    params.fFadeZone = 10.0f;
    params.fSpeed = 5.0f;
    params.dwBackColour = m_uMessageBackColour;
    // A negative or too large index means there is no current message, and the window is then
    // built with empty text.
    const bool current =
        m_iCurrentMessage >= 0 && m_iCurrentMessage < static_cast<int>(m_vMessageTexts.size());
    // Checked against its own list, because a message may have a text and no colour. The colour in
    // params then keeps its default.
    if (m_iCurrentMessage >= 0 && m_iCurrentMessage < static_cast<int>(m_vMessageColours.size()))
        params.dwColour = m_vMessageColours[m_iCurrentMessage];
    SEScrolledTextWindowParams window;
    window.fButtonWidth = window.fButtonHeight = 16.0f;
    window.sUpImage = "MainPanel/up_arrow.tga";
    window.sDownImage = "MainPanel/down_arrow.tga";
    window.fStep = 8.0f;
    window.fDelay = 2.0f;
    // The arrows are the HUD's pictures, and the GUI looks for an element's
    // images in its own folder.
    const std::string savedPath = ZK.GUI.Path;
    // The image names above start with "MainPanel/", so m_sImageFolder must be the HUD folder
    // here, as Initialize leaves it.
    ZK.GUI.SetPath(m_sImageFolder);
    m_pMessageTextWindow = new SEScrolledTextWindow(params, window);
    ZK.GUI.SetPath(savedPath);
    m_pMessageTextWindow->SetText(current ? m_vMessageTexts[m_iCurrentMessage] : std::string());
}
