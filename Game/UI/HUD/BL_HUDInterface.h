// The in-game HUD: its panels, buttons, icon tables and fonts built once per
// level from the viewport size (BL_HUDLayout.cpp), the command panel with its
// offers, readiness overlays and clicks (BL_HUDCommands.cpp), the per-frame
// update and drawing (BL_HUDFrame.cpp) and the build panel (BL_HUDBuildPanel.cpp).
// The mission messages and screen messages (BL_HUDMessages.cpp), the bars and
// cover, capture, carried-unit and aim icons over units (BL_HUDBars.cpp), the
// cursor decal and the attack-ground button (BL_HUDCursorDecal.cpp) and the
// special-ability column (BL_HUDAbilities.cpp); the objectives window and its
// arrows, the mission timer and counter, the in-game menu, the autohide slide,
// the tooltips and the selection and menu clicks (BL_HUDObjectives.cpp,
// BL_HUDTimers.cpp, BL_HUDAutohide.cpp, BL_HUDTooltips.cpp, BL_HUDClicks.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/Base/BL_UnitCodes.h"
#include "D3DX/Math/D3DX9Math.h"
#include "Services/GUI/ZK_GUIElement.h"
#include "Presentation/Overlay/BL_MiniMap.h"

class ID3DXSprite;

class BLBuildingUnit;
class BLPlayer;
class BLStaticTerrainDecal;
class BLUnit;
class BLUpgrade;
class BLMiniMap;
class SEScrolledTextWindow;
class SEUnitTypeIcon;
struct BLUITemplate;

namespace Zelkor {
class ZKGUIBitmap;
class ZKGUICheckbox;
class ZKGUIWindow;
class ZKTexture;
class ZKXFont;
} // namespace Zelkor

// The base of the two interfaces of the game UI.
class BLGUI {
public:
    virtual ~BLGUI() = default;
    virtual bool Create() { return true; }
    virtual void Render() {}
    virtual void Update(float /*frameTicks*/) {}
};

// One special-ability button with its cooldown overlay.
struct BLHUDSpecAbility {
    Zelkor::ZKGUICheckbox* m_pButton = nullptr;
    Zelkor::ZKGUICheckbox* m_pCooldown = nullptr;
    BLCommandMode m_iCommandMode = BLCommandMode::None;
    int m_iUpgrade = 0;
    int m_iCooldownSlot = 0;
    std::string m_sTooltipKey;
};

// One main command button of the grid.
struct BLHUDCommandButton {
    static constexpr int Special = 1, WithDisabled = 4, WithCooldown = 8;
    Zelkor::ZKGUICheckbox* m_pButton = nullptr;
    Zelkor::ZKGUICheckbox* m_pDisabled = nullptr;
    Zelkor::ZKGUICheckbox* m_pCooldown = nullptr;
    const BLUITemplate* m_pTooltip = nullptr;
    int m_iFlags = 0;
    float m_fValue = 0.0f;
};

// The description of a main command button before it is made.
struct BLHUDCommandButtonDesc {
    int m_iFlags = 0, m_iRow = 0, m_iColumn = 0;
    std::string m_sName, m_sTooltipKey, m_sChecked, m_sNormal, m_sHover, m_sDisabled;
};

struct BLHUDBunkerButton {
    Zelkor::ZKGUICheckbox* m_pButton = nullptr;
    int m_iUnitType = 0;
};

struct BLHUDResourceCounter {
    int m_iLeft = 0, m_iTop = 0, m_iRight = 0, m_iBottom = 0;
    const std::string* m_pText = nullptr;
};

class BLHUDInterface : public BLGUI {
public:
    static constexpr int NumCommandButtons = 20;
    static constexpr int NumUnitButtons = 9;
    static constexpr int NumBuildButtons = 12;
    static constexpr int NumTaskButtons = 9;
    static constexpr int NumAlertButtons = 3;
    static constexpr int NumQuickSquads = 10;
    static constexpr int NumIngameMenuButtons = 12;
    static constexpr int NumUnitIcons = 54;

    // The main command buttons by index (the order of m_vCommandButtons).
    enum Command {
        CmdWalk,
        CmdStop,
        CmdAssaultButton,
        CmdPatrolButton,
        CmdDefense,
        CmdWalkTogether,
        CmdStasisButton,
        CmdUnitOutButton,
        CmdStopTimeButton,
        CmdAttackGround,
        CmdTimeReturnButton,
        CmdRepareBuilding,
        CmdSellBuilding,
        CmdPowerfield,
        CmdRepareUnits,
        CmdSetMinesButton,
        CmdGrenadeButton,
        CmdDismissButton,
        CmdSuicide,
        CmdUnitOutFromBunker,
    };

    // What one unit offers: a flag and a readiness per main command button.
    struct Offer {
        std::array<bool, NumCommandButtons> Offered{};
        std::array<float, NumCommandButtons> Value{};
    };

    // The operations a command click runs, one per key of the game.
    enum class KeyOperation {
        Move,
        Stop,
        Attack,
        Patrol,
        Hold,
        MoveTogether,
        Stasis,
        StopTime,
        TimeReturn,
        SpecialMode,
        LayMines,
        Repair,
        Grenade,
        Unload,
        Dismiss,
        Delete,
        AttackGround,
    };

    BLHUDInterface();
    ~BLHUDInterface() override;
    BLHUDInterface(const BLHUDInterface&) = delete;
    BLHUDInterface& operator=(const BLHUDInterface&) = delete;

    // ---- Construction (BL_HUDLayout.cpp) ----
    bool Create() override { return true; }
    virtual bool Initialize();
    void LoadUpgradeIcons();
    void RebuildMessageTextWindow(const int area[4]);

    // ---- Per frame (BL_HUDFrame.cpp) ----
    void Update(float frameTicks) override;
    void Render() override;

    // ---- Command panel (BL_HUDCommands.cpp) ----
    static BLHUDCommandButtonDesc
    MakeCommandButtonDesc(int row, int column, int flags, const std::string& name,
                          const std::string& tooltipKey, const std::string& checked,
                          const std::string& normal, const std::string& hover,
                          const std::string& disabled);
    // The top-left corner of a grid cell.
    void GetCommandGridCell(int row, int column, int& x, int& y) const;
    int FindCommandButton(const std::string& name) const;
    void SetActiveCommandButton(const std::string& name);
    void SetCommandButtonChecked(const std::string& name, bool checked);
    Offer CollectUnitCommands(BLUnit* unit) const;
    // Mines a mine layer still carries.
    int MinesLeft(const BLUnit* unit) const;
    void UpdateCommandButtons(const std::vector<BLUnit*>& selected);
    void ShowGrenadeAutoState();
    void UpdateBunkerButtons();
    void DrawUnderAttackLabels();

    static void OnCommandButton(void* element, void* user);
    static void OnCommandButtonRightClick(void* element, void* user);
    static void OnBuildButton(void* element, void* user);
    static void OnTaskButton(void* element, void* user);
    static void OnBunkerUnitButton(void* element, void* user);
    static void OnUnderAttackButton(void* element, void* user);

    // ---- Build panel (BL_HUDBuildPanel.cpp) ----
    void UpdateBuildPanel(BLBuildingUnit* building);

    // ---- Mission messages and screen messages (BL_HUDMessages.cpp) ----
    // Every call as its caller gave it, oldest first: what missions and
    // reports asked the HUD to show (the saved mission state keeps the lines).
    struct ScreenMessage {
        std::string Text;
        float Seconds;
        unsigned Color; // ARGB
    };
    struct MissionMessage {
        std::string Text;
        float Seconds;
        unsigned TextColor, BackgroundColor; // ARGB
        int Portrait;
        bool Shown = true; // false: put into the history without showing it
    };
    // One queued screen message; the fade rewrites the alpha of dwColor.
    struct BLScreenMessage {
        float fTimeLeft = 0.0f;
        float fDuration = 0.0f;
        std::string sText;
        std::uint32_t dwColor = 0;
    };
    static constexpr std::size_t MaxScreenMessages = 4, MaxScreenMessageLength = 255;
    static constexpr int NoPortrait = 54, HeroPortraitBit = 0x10000000;
    // Queues a status line; a text over 255 characters is reported and cut.
    void AddScreenMessage(const std::string& text, float seconds, unsigned color);
    // Opens the message window on a new line of the history and starts the
    // voice cues of the UI templates with that text.
    void ShowMissionMessage(const std::string& text, float seconds, unsigned textColor,
                            unsigned backgroundColor, int portrait);
    // A restored line joins the history without showing it.
    void AppendMissionMessage(const std::string& text, int portrait, unsigned textColor);
    // The portrait of a message's icon: a unit type's picture, a hero
    // picture (bit 0x10000000), or null.
    Zelkor::ZKTexture* MessagePortrait(int icon) const;
    // The left edge of the paging label before the other one: its button's,
    // unless the text is wider, which then ends PageLabelGap short of the next.
    static constexpr int PageLabelGap = 6;
    static int PageLabelLeft(int buttonX, int buttonWidth, int textWidth);
    // The fade of a screen message: opaque until its last quarter, then
    // down to nothing across it.
    static std::uint32_t ScreenMessageAlpha(float timeLeft, float duration);
    // Runs the queue down by the game frame time and draws what is left.
    void DrawScreenMessages();
    // The lower band's line while the main panel is hidden.
    void DrawCinematicMessage();
    void PaintMessageWindow();
    static void OnPaintMessageWindow(void* element, void* user);
    std::vector<BLScreenMessage> m_vScreenMessages;
    // A mission's countdown and counter for this frame (BL_HUDTimers.cpp); the
    // values drawn last and how many times each was drawn are kept as well.
    void DrawMissionTimer(float seconds);
    void DrawMissionCounter(int limit, int value, const std::string& labelKey, bool asTime);
    struct MissionCounter {
        int Limit = -1, Value = 0;
        std::string LabelKey;
        bool AsTime = false;
    };
    float m_fMissionTimerSeconds = 0.0f;
    int m_iMissionTimerDraws = 0;
    MissionCounter m_MissionCounter;
    int m_iMissionCounterDraws = 0;
    std::vector<ScreenMessage> m_Messages;
    std::vector<MissionMessage> m_MissionMessages;
    // The last name marked active and the names checked through the marks.
    std::string m_sActiveCommandButton;
    std::set<std::string> m_CheckedCommandButtons;
    bool m_bMenuChecked = false; // the in-game menu is open and keeps its own pause

    // Strictly inside the element's rectangle: a point on the border is not.
    static bool IsPointInElement(const Zelkor::ZKGUIElement* element, float x, float y) {
        return element && x > static_cast<float>(element->x) &&
               x < static_cast<float>(element->x + element->Width) &&
               y > static_cast<float>(element->y) &&
               y < static_cast<float>(element->y + element->Height);
    }

    // ---- The record ----
    bool m_bCounterShown = false;
    const BLUnit* m_pHoveredUnit = nullptr; // the unit under the mouse
    std::vector<std::string> m_vMessageTexts;
    std::vector<int> m_vMessagePortraits;
    std::vector<std::uint32_t> m_vMessageColours;
    SEScrolledTextWindow* m_pMessageTextWindow = nullptr; // owned
    bool m_bPortraitHover = false;
    Zelkor::ZKXFont* m_pMessageFont = nullptr; // owned
    bool m_bMessageWindowOpen = false;
    Zelkor::ZKGUIBitmap* m_pMessageBackground = nullptr;
    float m_fMessageTimeLeft = 0.0f;
    Zelkor::ZKGUICheckbox *m_pBtnShowMsg = nullptr, *m_pBtnPrevMsg = nullptr,
                          *m_pBtnNextMsg = nullptr;
    Zelkor::ZKGUIBitmap* m_pMessageIcon = nullptr;
    int m_iCurrentMessage = -1;
    int m_rcMessageBackground[4] = {}; // x, y, w, h
    int m_rcMessageText[4] = {};       // left, top, right, bottom
    int m_rcMessageShadow[4] = {};
    std::uint32_t m_uMessageBackColour = 0xFF000000u;
    Zelkor::ZKXFont* m_pTextFont = nullptr; // owned
    Zelkor::ZKGUIWindow* m_pMainPanelWindow = nullptr;
    Zelkor::ZKGUIBitmap* m_pTooltipBackground = nullptr;
    float m_fLetterbox = 1.0f;
    int m_rcPanelLeft[4] = {}; // x, y, w, h
    Zelkor::ZKGUIBitmap *m_pPanelLeft = nullptr, *m_pPanelRight = nullptr,
                        *m_pPanelCenter = nullptr;
    std::vector<Zelkor::ZKGUIBitmap*> m_vAbilitySubstrates;
    Zelkor::ZKGUICheckbox *m_pBtnHero = nullptr, *m_pBtnCommandCentre = nullptr;
    std::vector<BLHUDSpecAbility> m_vSpecAbilities;
    std::vector<BLHUDCommandButton> m_vCommandButtons;
    std::vector<BLHUDBunkerButton> m_vBunkerButtons;
    std::vector<Zelkor::ZKGUICheckbox*> m_vUnderAttackButtons;
    std::string m_sUnderAttackText;
    std::vector<Zelkor::ZKGUICheckbox*> m_vBuildButtons;
    std::vector<Zelkor::ZKGUICheckbox*> m_vTaskButtons;
    Zelkor::ZKGUIBitmap* m_pTaskCooldown = nullptr;
    std::map<const BLUpgrade*, std::pair<Zelkor::ZKTexture*, Zelkor::ZKTexture*>>
        m_mUpgradeIcons; // textures owned
    std::array<Zelkor::ZKGUICheckbox*, NumQuickSquads> m_apQuickSquadButtons{};
    Zelkor::ZKGUICheckbox* m_pBtnMenu = nullptr;
    std::array<Zelkor::ZKGUICheckbox*, NumIngameMenuButtons> m_apIngameMenuButtons{};
    int m_iSavedCursor = 1;
    Zelkor::ZKGUIWindow* m_pObjectivesWindow = nullptr;
    Zelkor::ZKGUIBitmap* m_pObjectivesBackground = nullptr;
    float m_fObjectivesScaleX = 0.0f, m_fObjectivesScaleY = 0.0f;
    Zelkor::ZKGUICheckbox *m_pBtnObjectivesClose = nullptr, *m_pBtnObjectivesGoto = nullptr,
                          *m_pBtnShowObjectives = nullptr;
    Zelkor::ZKGUIBitmap* m_pNewObjectiveMark = nullptr;
    std::array<const std::string*, 6> m_apObjectivesTexts{};
    Zelkor::ZKGUICheckbox *m_pBtnObjectivesScrollPrev = nullptr,
                          *m_pBtnObjectivesScrollNext = nullptr;
    int m_iObjectivesScroll = 1;
    std::vector<Zelkor::ZKGUICheckbox*> m_vObjectiveArrows;
    std::array<Zelkor::ZKGUICheckbox*, NumUnitButtons> m_apUnitButtons{};
    std::vector<Zelkor::ZKTexture*> m_vUnitIcons, m_vUnitIconsSelected; // owned
    std::vector<Zelkor::ZKTexture*> m_vHeroIcons;                       // owned
    int m_iPortraitGroups = 0;
    std::array<int, NumUnitButtons> m_aiPortraitTypes{};
    std::array<int, NumUnitButtons> m_aiPortraitCounts{};
    Zelkor::ZKGUIWindow* m_pHealthBarsWindow = nullptr; // owned
    std::vector<Zelkor::ZKGUIBitmap*> m_vHealthBars;
    std::array<Zelkor::ZKGUIBitmap*, NumUnitButtons> m_apUnitHealthBars{};
    std::vector<Zelkor::ZKGUIBitmap*> m_vHealthBarBacks, m_vManaBars, m_vBuffIcons;
    int m_iBuffIconsUsed = 0;
    int m_iCoveredInfantry = 0;                      // infantry slowed by cover
    std::vector<Zelkor::ZKTexture*> m_vBuffTextures; // owned
    SEUnitTypeIcon* m_pUnitTypeIcon = nullptr;       // owned
    std::vector<BLHUDResourceCounter> m_vResourceCounters;
    int m_iCursorDecalMode = 0;
    // The autohide record.
    int m_iAutohideState = 0;
    bool m_bAutohide = false;
    float m_fAutohideTime = 1.5f, m_fAutohideTimer = 0.0f, m_fAutohideOffset = 0.0f;
    float m_fAutohideDistance = 180.0f;
    std::map<Zelkor::ZKGUIElement*, std::pair<int, int>> m_mAutohideElements; // start x, y
    int m_iTextureFilter = 1;
    bool m_bBuilt = false; // Initialize built the elements (not the main menu)
    // The portrait list of this frame: distinct selected units, a squad by
    // its first member.
    std::vector<BLUnit*> m_vPortraitList;

    // ---- Objectives window and arrows, timers, in-game menu, autohide,
    // tooltips and the HUD's clicks (BL_HUDObjectives.cpp, BL_HUDTimers.cpp,
    // BL_HUDAutohide.cpp, BL_HUDTooltips.cpp, BL_HUDClicks.cpp) ----
    static constexpr int ObjectivesPageSize = 9, NumObjectiveArrows = 10;
    void UpdateObjectivesWindow();
    // The arrow step of Render: an arrow over every open objective's marker.
    void RenderObjectiveArrows();
    // Where an arrow goes for a projected marker: off screen it is held at
    // the edge and turned towards the marker.
    struct ArrowPlacement {
        float X = 0.0f, Y = 0.0f, Rotation = 0.0f;
        bool OffScreen = false;
    };
    static ArrowPlacement PlaceObjectiveArrow(float sx, float sy, float width, float height,
                                              float arrowWidth, float arrowHeight);
    // What each arrow points at: an objective and a marker slot, re-checked at
    // a click, so a marker removed meanwhile is never reached.
    struct ArrowTarget {
        int Objective = -1, Slot = -1;
    };
    std::array<ArrowTarget, NumObjectiveArrows> m_aArrowTargets{};
    // The marker an arrow points at now, or null.
    const BLMiniMap::Marker* ArrowMarker(const Zelkor::ZKGUIElement* arrow) const;
    static void OnObjectiveArrow(void* element, void* user);
    static void OnObjectivesButton(void* element, void* user);
    std::uint32_t m_uCounterLabelHash = 0;
    const std::string* m_pCounterLabelText = nullptr;
    void ShowIngameMainMenu(bool show);
    static void OnIngameMenuButton(void* element, void* user);
    Zelkor::ZKGUICheckbox* m_pBtnAutohide = nullptr;
    void CreateAutohideButton();
    static void OnAutohideButton(void* element, void* user);
    void AutohideShown();
    void AutohideWaiting();
    void AutohideHidden();
    void AutohideShowing();
    void ApplyAutohideOffset();
    // Adds or refreshes an element's base position; an element registered
    // while the panels are down moves at once to the slid position.
    void RegisterAutohideElement(Zelkor::ZKGUIElement* element, bool remove = false);
    // The tooltip box: its text rectangle, the background's corner and the
    // text format.
    struct TooltipLayout {
        int Left = 0, Top = 0, Width = 0, Height = 0, BackX = 0, BackY = 0;
        unsigned Format = 0;
    };
    static TooltipLayout LayoutTooltip(const std::string& text, float mouseX, float mouseY,
                                       float screenWidth, float screenHeight);
    void DrawTooltip(const std::string& text);
    // The element tooltip's search; true when it drew or ended the search.
    bool ElementTooltip(const Zelkor::ZKGUIElement* element);
    void CounterTooltip();
    void DrawAutohideTooltip(const Zelkor::ZKGUIElement* element);
    // The build button's text for an order key of a building, empty for none.
    std::string BuildButtonTooltip(const BLBuildingUnit& building, char key) const;
    // The units the tooltips and the clicks walk (the application's list).
    virtual std::vector<BLUnit*> AllUnits() const;
    virtual std::vector<BLUnit*> SideUnits(int side) const;
    virtual void SetCameraTarget(const D3DXVECTOR3& point);
    // The view sent to look at the point at once (an alert button's zone).
    virtual void JumpCameraTo(const D3DXVECTOR3& point);
    // The screen point of a world point; false behind the camera.
    virtual bool ProjectToScreen(const D3DXVECTOR3& world, float& sx, float& sy) const;
    virtual bool CtrlHeld() const;
    virtual bool ShiftHeld() const;
    virtual void FocusQuickSquad(int digit);
    virtual void OpenPregameScreen(int screen);
    virtual void SetGamePaused(bool paused);
    void UnitButtonClick(Zelkor::ZKGUIElement* element);
    void CommandCentreClick();
    void Reselect(const std::vector<BLUnit*>& units);
    static void OnUnitButton(void* element, void* user);
    static void OnCommandCentreButton(void* element, void* user);
    static void OnQuickSquadButton(void* element, void* user);
    static void OnSpecAbilityButton(void* element, void* user);
    // ---- Bars over the units (BL_HUDBars.cpp) ----
    static std::uint32_t HealthBarColour(float fraction);
    // The bar over a unit from the pools; the first of a frame resets them.
    void DrawHealthBar(BLUnit* unit, bool& firstOfFrame, bool ownOnly);
    // The bars of the units on the screen: selected, hovered, or all with Alt.
    void DrawUnitBars(const std::vector<BLUnit*>& selected, bool alt);
    virtual std::vector<BLUnit*> UnitsOnScreen() const;
    Zelkor::ZKGUIBitmap* MakePoolBar(const char* name, const char* image);
    int m_iHealthBarsUsed = 0;
    // ---- Special-ability buttons (BL_HUDAbilities.cpp) ----
    // The owned abilities stacked upwards over the left panel.
    void UpdateSpecialAbilityButtons();
    // The top of the k-th of n owned abilities.
    int SpecialAbilityTop(int index, int available) const;
    // The buff textures by index (m_vBuffTextures).
    static constexpr int BuffProtection25 = 0, BuffProtection50 = 1, BuffProtection75 = 2,
                         BuffCapturing = 3;
    // The cover icon of a terrain speed factor, or -1 for none.
    static int CoverBuff(float speedFactor);
    // The icons over a unit: cover or capture.
    void DrawUnitBuffs(BLUnit* unit);
    Zelkor::ZKGUIBitmap* TakeBuffIcon(Zelkor::ZKTexture* texture);
    void AdvanceCaptureFrame(float seconds);
    float m_fCaptureTime = 0.0f;
    int m_iCaptureFrame = 0;
    // ---- Cursor decal and the attack-ground button (BL_HUDCursorDecal.cpp) ----
    // The decal mode of a command mode: 0 none, 1 cover ... 8 dispel.
    static int CursorDecalMode(BLCommandMode commandMode, bool overCover, bool areaAttack);
    // Fades the decal of an old mode out (the new one comes a frame later),
    // makes the decal of the mode and moves it to the point.
    void UpdateCursorDecal(int mode, const D3DXVECTOR3& point);
    void OnAttackGroundButton();
    // The mode of this frame's cursor point (Render step 10).
    void ChooseCursorDecal();
    BLStaticTerrainDecal* m_pCursorDecal = nullptr; // the terrain owns it
    bool m_bCursorOverCover = false;                // this frame's bars found cover under it
    // ---- Rows over carriers and the sniper's aim (BL_HUDBars.cpp) ----
    // The carried squads' portraits with their bars and a bunker's free places.
    void DrawCarriedRow(BLUnit* unit, const D3DXVECTOR2& screen, float divisor);
    void DrawSniperAim(BLUnit* unit, const D3DXVECTOR2& screen, float divisor, bool coverShown);
    // A buff icon in the unit's buff rectangle, or above its anchor (raised by
    // `raise` icon heights); true when the rectangle placed it.
    bool PlaceOverUnit(BLUnit* unit, Zelkor::ZKTexture* texture, const D3DXVECTOR2& screen,
                       float divisor, float raise);
    // Seconds into the unit's current animation.
    virtual float UnitAnimationSeconds(const BLUnit* unit) const;
    static constexpr int BuffHealthBar = 9, BuffCooldown = 10, BuffFreePlace = 16;
    // Makes the unit-type icons while "g_ShowUnitType" is on, drops them when off.
    void UpdateUnitTypeIconOwner();
    void DeleteUnitTypeIcon();

    // ---- What the HUD consults and runs, replaceable by tests ----
    virtual float ViewWidth() const;
    virtual float ViewHeight() const;
    virtual bool InMainMenu() const;
    virtual bool InSkirmish() const;
    virtual bool InNetworkGame() const;
    virtual BLPlayer* LocalPlayer() const;
    // The game's root folder joined with a relative folder.
    virtual std::string RootFolder(const std::string& relative) const;
    virtual void RunKeyOperation(KeyOperation operation);
    virtual void PlayClick();
    // The fatal-error report of the game ("Error" caption).
    virtual void ReportFatal(const std::string& text);
    // The engine clock and the game clock in seconds.
    virtual float EngineSeconds() const;
    virtual float GameSeconds() const;
    virtual bool ConsoleOpen() const;
    virtual bool GamePaused() const;
    // The game's frame time in seconds (scaled by the speed, 0 while paused).
    virtual float GameFrameSeconds() const;
    // A level is being loaded from a saved game.
    virtual bool RestoringSavedGame() const;
    // Starts a voice line from the music folder; its length in seconds, or
    // a negative value when there is no such sound.
    virtual float StartVoiceCue(const std::string& path);
    // Draws a text in the rectangle {left, top, right, bottom}; a shadow
    // offset of 0 draws it without a shadow.
    virtual void DrawHUDText(Zelkor::ZKXFont* font, const std::string& text, const int rect[4],
                             unsigned format, std::uint32_t colour, std::uint32_t shadow,
                             int shadowOffset);
    // While set (begun), the texts queue here and are drawn when it ends.
    ID3DXSprite* m_pTextSprite = nullptr;

    // Key forwards of the click table.
    void CmdAssault() { RunKeyOperation(KeyOperation::Attack); }
    void CmdRepairBuilding() { RunKeyOperation(KeyOperation::Repair); }
    void CmdGrenade() { RunKeyOperation(KeyOperation::Grenade); }
    void CmdDismiss() { RunKeyOperation(KeyOperation::Dismiss); }
    void CmdSetMines() { RunKeyOperation(KeyOperation::LayMines); }
    void CmdStopTime() { RunKeyOperation(KeyOperation::StopTime); }
    void CmdPatrol() { RunKeyOperation(KeyOperation::Patrol); }
    void CmdStasis() { RunKeyOperation(KeyOperation::Stasis); }
    void CmdTimeReturn() { RunKeyOperation(KeyOperation::TimeReturn); }
    void CmdUnitOut() { RunKeyOperation(KeyOperation::Unload); }

protected:
    // Runs a left click on a command button or a message button.
    void CommandClick(Zelkor::ZKGUIElement* element);
    void CommandRightClick(Zelkor::ZKGUIElement* element);
    void BunkerClick(Zelkor::ZKGUIElement* element);
    void AlertClick(Zelkor::ZKGUIElement* element);

private:
    // The layout's rows and the steps of code among them (BL_HUDLayout.cpp).
    struct LayoutRow;
    static const LayoutRow Layout[];
    void PlaceLayoutRow(const LayoutRow& row, float W, float H);
    void LayoutObjectiveArrows(float W, float H);
    void LayoutMessageWindow(float W, float H);
    void LayoutCommandPanel(float W, float H);
    void LayoutAbilities(float W, float H);
    void LayoutIngameMenu(float W, float H);
    void LayoutPortraits(float W, float H);
    void LayoutResourceCounters(float W, float H);
    void LayoutQuickSquads(float W, float H);
    void LayoutMessagePageButtons(float W, float H);
    void LayoutObjectivesWindow(float W, float H);
    void LayoutBuffTextures(float W, float H);
    void Initialize_CreateMainButtons();
    void CreateUnderAttackButtons();
    void CreateBuildAndTaskButtons();
    void LoadPortraitTables();
    void RemoveBunkerButtons();
    void BuildPortraitList();
    void RenderPortraitRow(const std::vector<BLUnit*>& selected);
    void UpdateQuickSquads();
    void DrawQuickSquadPanel(int index, const std::vector<BLUnit*>& group);
    void DrawMenuLabels();
    void DrawPortraitNumbers();
    void PortraitHover();
    void DrawCounters();
    void ChooseCursor(const std::vector<BLUnit*>& selected, bool alt);
    // Creation helpers into the GUI's current window; images from `folder`.
    Zelkor::ZKGUICheckbox* MakeButton(const std::string& name, const std::string& checked,
                                      const std::string& normal, const std::string& hover, int x,
                                      int y, int w, int h, bool visible, bool selectable,
                                      float fade);
    Zelkor::ZKGUIBitmap* MakeBitmap(const std::string& name, const std::string& image, int x, int y,
                                    int w, int h, bool visible, float fade = 0.0f, long spare = 10);
    Zelkor::ZKTexture* LoadOwnedTexture(const std::string& name);
    static void DropPlaceholders(Zelkor::ZKGUICheckbox* button);
    std::string m_sImageFolder; // where the creation helpers find their images
};
