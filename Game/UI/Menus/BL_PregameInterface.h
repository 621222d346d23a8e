// The pre-game interface: the main menu and the screens hanging off it (load,
// save, profiles, difficulty, credits), the modal message and input boxes of
// the whole game interface, and the intro and final scrolls. The screen shown
// is the game interface's UI state (BLUIState), switched by SetScreen.
// Construction, screen switching, the per-frame dispatch, the main menu, the
// credits and the difficulty screen are in BL_PregameInterface.cpp; the boxes
// in BL_PregameDialogs.cpp; the profile, load and save screens in
// BL_PregameLoadSave.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "UI/Frame/SE_ScrolledEffect.h"
#include "UI/HUD/BL_HUDInterface.h"
#include "UI/Menus/BL_PregameOptions.h"
#include "UI/Menus/BL_PregameNetwork.h"

class SEUserProfileManager;

namespace Zelkor {
class ZKGUIBitmap;
class ZKGUICheckbox;
class ZKGUIEditBox;
class ZKGUIElement;
class ZKGUIWindow;
class ZKXFont;
} // namespace Zelkor

// The screens of the game interface (3 to 6 are not used).
enum BLUIState : int {
    BL_UI_NONE = 0,
    BL_UI_CONFIRM_MAIN_MENU = 1,
    BL_UI_CONFIRM_QUIT = 2,
    BL_UI_LOAD = 7,
    BL_UI_SAVE = 8,
    BL_UI_SAVE_NAME = 9,
    BL_UI_OPTIONS = 10,
    BL_UI_CREDITS = 11,
    BL_UI_NETWORK = 12,
    BL_UI_OPTIONS_VIDEO = 13,
    BL_UI_OPTIONS_SOUND = 14,
    BL_UI_OPTIONS_GAME = 15,
    BL_UI_JOIN_GAME = 16,
    BL_UI_CREATE_GAME = 17,
    BL_UI_ENTER_ADDRESS = 18,
    BL_UI_RESTART_REQUIRED = 19,
    BL_UI_CONFIRM_RESTART_LEVEL = 20,
    BL_UI_DIFFICULTY = 21,
    BL_UI_CONNECTION_ERROR = 22,
    BL_UI_SERVER_WAITING = 23,
    BL_UI_PROFILES = 24,
    BL_UI_NEW_PROFILE = 25,
    BL_UI_RENAME_PROFILE = 26,
    BL_UI_CANT_SAVE = 27,
    BL_UI_INTRO_SCROLL = 28,
    BL_UI_FINAL_SCROLL = 29,
    BL_UI_SKIRMISH = 30,
    BL_UI_STATISTICS = 31,
    BL_UI_RESTART_REQUIRED_PROFILE = 32,
};

// What the pre-game interface asks of the game; the game's own by default,
// replaced by tests.
class BLPregameEnvironment {
public:
    struct SkirmishRequest {
        bool Skirmish = false;
        int Side = 1;
        int Third = 0;
    };

    virtual ~BLPregameEnvironment() = default;
    virtual float ViewWidth() const;
    virtual float ViewHeight() const;
    virtual bool InMainMenu() const;
    // r_ShowHUD on and the console closed.
    virtual bool Drawing() const;
    virtual void PlayClick();
    virtual void StopNetworkGame();
    virtual void ChangeSpeed(float speed, float rate);
    virtual void RequestLoadLevel(const std::string& name);
    virtual std::string CurrentLevel() const;
    virtual SkirmishRequest GetSkirmishRequest() const;
    virtual void SetSkirmishRequest(const SkirmishRequest& request);
    virtual void RequestQuit();
    virtual void RequestRelaunch();
    virtual bool SaveGame(int slot, const std::string& name);
    virtual void LoadGameFromSlot(int slot);
    virtual bool StartServer(const std::string& name);
    virtual bool StartClient(const std::string& address);
    virtual void ApplySettings(int flags);
    virtual SEUserProfileManager* Profiles() const;
    virtual int NumLevelsAccessible() const;
    virtual void PlayMusic(const std::string& path);
    virtual std::string RootPath(const std::string& relative) const;
    virtual float TicksPerSecond() const;
    virtual void DrawText(Zelkor::ZKXFont* font, const std::string& text, const int rect[4],
                          unsigned format, std::uint32_t colour, std::uint32_t shadow,
                          int shadowOffset);

    // The game's environment.
    static BLPregameEnvironment& Default();
};

class BLPregameInterface : public BLGUI {
public:
    static constexpr float FadeRate = 0.08f;
    static constexpr int NumSlots = 6;
    static constexpr int MaxProfiles = 5;
    static constexpr int SaveNameLimit = 40;
    // The colours of the painters (ARGB).
    static constexpr std::uint32_t Highlight = 0xFFF8BA0F, Normal = 0xFFC7C7C7,
                                   Disabled = 0xFF808080, Checked = 0xFF32FD42,
                                   ListHover = 0xFF6ECF76, White = 0xFFFFFFFF,
                                   ErrorText = 0xFFFF0000, Shadow = 0xFF000000,
                                   CaptionShadow = 0xC0000000;
    // A list entry's or choice's text colour: hovered, else checked, else
    // normal.
    static std::uint32_t EntryColour(const Zelkor::ZKGUIElement* element);
    // The indexes of m_apMainMenuButtons (4 is the empty slot).
    enum MainMenuButton {
        BtnStart,
        BtnLoad,
        BtnSkirmish,
        BtnNetwork,
        BtnEmpty,
        BtnOptions,
        BtnCredits,
        BtnQuit,
        BtnProfile,
        NumMainMenuButtons
    };
    enum ProfileButton { BtnNewProfile, BtnRenameProfile, BtnDeleteProfile };
    enum OptionsMenuButton { BtnVideo, BtnSound, BtnGameplay, BtnOptionsBack };

    BLPregameInterface() = default;
    ~BLPregameInterface() override;
    BLPregameInterface(const BLPregameInterface&) = delete;
    BLPregameInterface& operator=(const BLPregameInterface&) = delete;

    // Builds every element and the two fonts; true.
    bool Create() override;
    // Per frame: the GUI and the painters of the screen, the boxes, the scrolls.
    void Update(float step) override;
    // Switches the screen: everything goes, the state is stored, the screen's
    // elements come.
    void SetScreen(int screen);
    // The intro scroll (the difficulty screen's OK) and the final scroll.
    void StartIntroScroll();
    void StartFinalScroll();

    // ---- Click handlers (element, this interface) ----
    static void OnMainMenuButton(void* element, void* user);
    static void OnCreditsBack(void* element, void* user);
    static void OnDifficultyButton(void* element, void* user);
    static void OnDialogButton(void* element, void* user);
    static void OnSlotButton(void* element, void* user);
    static void OnPageButton(void* element, void* user);
    static void OnProfileButton(void* element, void* user);

    // ---- Boxes (BL_PregameDialogs.cpp) ----
    void PaintMessageBox();
    void PaintInputBox();
    // Typed characters (Windows-1251 bytes) for the input box's edit box:
    // control bytes are dropped, the edit box's limit holds.
    void OnCharacter(unsigned char c);
    // The window's keyboard messages, for the input box's edit box in the
    // order they came, so that typed text and the keys that erase, confirm
    // and cancel keep their order however slow the frames: WM_CHAR types
    // (OnCharacter); a first WM_KEYDOWN of Backspace erases, of Enter or
    // Escape presses OK or Cancel. Returns the DirectInput code of a key it
    // took (the game's own reading of the keyboard must pass its press
    // over), else 0.
    int OnKeyboardMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
    // Whether a name may become a new profile's or a profile's new name:
    // the profile manager's rule and no name a file system would take for
    // something else (dots or blanks at an end, device names).
    static bool IsAcceptableProfileName(const std::string& name);

    // ---- Profile, load and save screens (BL_PregameLoadSave.cpp) ----
    void RestorePageButtons();
    std::string GetSelectedProfileName() const;
    void PaintLoadSave();
    void PaintProfiles();
    void ShowLevelButtons();

    // ---- Painting ----
    void PaintMainMenu();
    void PaintOptionsMenu();
    void PaintCredits();
    void PaintDifficulty();
    void PaintButtonCaption(const Zelkor::ZKGUIElement* button, int offset,
                            const std::string& text);
    void PaintTemplateCaption(const std::string& key, int offset,
                              const Zelkor::ZKGUIElement* button);
    // The Text of a UI template ("" when missing).
    static const std::string& TemplateText(const std::string& key);

    BLPregameEnvironment& Env() const { return *m_pEnvironment; }
    int State() const;

    BLPregameEnvironment* m_pEnvironment = &BLPregameEnvironment::Default();
    bool m_bCreated = false;

    // Main menu.
    Zelkor::ZKGUIWindow* m_pMainMenuWindow = nullptr;
    Zelkor::ZKGUIBitmap* m_pTitle = nullptr;
    std::array<Zelkor::ZKGUICheckbox*, NumMainMenuButtons> m_apMainMenuButtons{};
    std::array<Zelkor::ZKGUICheckbox*, 4> m_apOptionsMenuButtons{};
    // Page frame with the shared OK and Cancel.
    Zelkor::ZKGUIBitmap* m_pOptionsBackground = nullptr;
    float m_fPageScaleX = 1.0f, m_fPageScaleY = 1.0f;
    Zelkor::ZKGUICheckbox* m_pBtnOptionsOk = nullptr;
    Zelkor::ZKGUICheckbox* m_pBtnOptionsCancel = nullptr;
    // Load and save.
    Zelkor::ZKGUIBitmap* m_pLoadSaveBackground = nullptr;
    float m_fListScaleX = 1.0f, m_fListScaleY = 1.0f;
    std::array<Zelkor::ZKGUICheckbox*, NumSlots> m_apSlotButtons{};
    std::vector<Zelkor::ZKGUICheckbox*> m_vLevelButtons;
    int m_nSelectedSlot = -1;
    int m_nSaveSlot = 0;
    // Profiles.
    std::array<Zelkor::ZKGUICheckbox*, 3> m_apProfileButtons{};
    std::string m_sPendingName;
    // Difficulty.
    Zelkor::ZKGUIBitmap* m_pDifficultyBackground = nullptr;
    Zelkor::ZKGUICheckbox* m_pBtnDifficultyOk = nullptr;
    Zelkor::ZKGUICheckbox* m_pBtnDifficultyCancel = nullptr;
    std::array<Zelkor::ZKGUICheckbox*, 3> m_apDifficultyChoices{};
    // Network: the lobby flag (the screens are further down).
    bool m_bLobbyList = false;
    // Credits.
    Zelkor::ZKGUICheckbox* m_pBtnCreditsBack = nullptr;
    // Dialogs.
    std::string m_sDialogText;
    int m_nDialogTextShown = 0;
    int m_rcDialogText[4] = {};
    Zelkor::ZKGUIWindow* m_pDialogWindow = nullptr;
    Zelkor::ZKGUIElement* m_pBtnDialogOk = nullptr;
    Zelkor::ZKGUIElement* m_pBtnDialogCancel = nullptr;
    Zelkor::ZKGUIElement* m_pDialogBackground = nullptr;       // two buttons
    Zelkor::ZKGUIElement* m_pDialogBackgroundSingle = nullptr; // one button
    Zelkor::ZKGUIWindow* m_pEditWindow = nullptr;
    Zelkor::ZKGUIBitmap* m_pEditBackground = nullptr;
    Zelkor::ZKGUIEditBox* m_pEditBox = nullptr;
    Zelkor::ZKGUICheckbox* m_pBtnEditOk = nullptr;
    Zelkor::ZKGUICheckbox* m_pBtnEditCancel = nullptr;
    Zelkor::ZKXFont* m_pDialogFont = nullptr;
    Zelkor::ZKXFont* m_pEditFont = nullptr;
    SEScrolledEffect m_ScrollEffect;

    // Options and skirmish screens (BL_PregameOptions.cpp, BL_PregameSkirmish.cpp)
    // The selectors of the three pages (after the page frame) and the
    // skirmish screen; built by Create.
    void CreateOptionSelectors();
    void CreateSkirmishScreen();
    // Their parts of SetScreen: everything of theirs goes, then what the
    // screen shows comes.
    void HideOptionsAndSkirmish();
    void ShowOptionsAndSkirmish(int screen);
    // Their painters by state, in every level.
    void PaintOptionsAndSkirmish(int state);
    // OK and Cancel of the options pages; false for anything else.
    bool OnOptionsPageButton(Zelkor::ZKGUIElement* button);
    void PaintVideoOptions();
    void PaintSoundOptions();
    void PaintGameOptions();
    static void OnSkirmishButton(void* element, void* user);
    int GetSelectedSkirmishMap() const;
    void SelectSkirmishMap(Zelkor::ZKGUIElement* button);
    void PaintSkirmish();

    BLOptionsSource* m_pOptionsSource = &BLOptionsSource::Default();
    std::vector<std::unique_ptr<BLOptionSelector>> m_vVideoSelectors, m_vSoundSelectors,
        m_vGameSelectors;
    std::array<Zelkor::ZKGUICheckbox*, 4> m_apSkirmishMapButtons{};
    Zelkor::ZKGUICheckbox* m_pBtnSkirmishOk = nullptr;
    Zelkor::ZKGUICheckbox* m_pBtnSkirmishCancel = nullptr;
    // Humans first, demons second.
    std::array<Zelkor::ZKGUICheckbox*, 2> m_apSkirmishSides{};
    std::vector<BLSkirmishMapEntry> m_vSkirmishMaps;

    // Network game screens (BL_PregameNetwork.cpp): the network menu, the
    // join screen with its server list, the create screen.
    static constexpr int NumServers = 7;
    enum NetworkMenuButton { BtnNetworkCreate, BtnNetworkJoin, BtnNetworkBack };
    enum SideBox { SideHumans, SideDemons };
    static void OnNetworkButton(void* element, void* user);
    // Fills the server list from a local-network search or from the lobby
    // server. The search pings and returns: the frames that follow take the
    // answers (PollLanSearch, called by Update) until seven hosts answered or
    // BLLanSearch::WaitMs passed; leaving the join screen ends it.
    void SearchLanGames();
    void PollLanSearch(unsigned int now);
    void StopLanSearch();
    bool LanSearchRunning() const { return m_pSearchClient != nullptr; }
    void ListLobbyGames();
    void PaintNetworkMenu();
    void PaintJoinGame();
    void PaintCreateGame();
    // Typed text that may name a hosted game, or address a host: a dotted
    // IPv4 address or a host name.
    static bool IsAcceptableGameName(const std::string& name);
    static bool IsAcceptableAddress(const std::string& address);
    bool IsServerEntryEmpty(int k) const;
    BLPregameNetEnvironment& NetEnv() const { return *m_pNetEnvironment; }
    // The parts the shared construction, screens, painting and page buttons call.
    void CreateNetworkScreens(float W, float H);
    void HideNetworkScreens();
    void ShowNetworkScreen(int screen);
    void PaintNetworkScreen(int state);
    bool OnNetworkPageButton(Zelkor::ZKGUIElement* button);

    BLPregameNetEnvironment* m_pNetEnvironment = &BLPregameNetEnvironment::Default();
    std::array<Zelkor::ZKGUICheckbox*, 3> m_apNetworkMenuButtons{};
    std::vector<Zelkor::ZKGUICheckbox*> m_vMapButtons;
    std::vector<std::string> m_vNetworkMapNames;
    std::array<Zelkor::ZKGUICheckbox*, NumServers> m_apServerButtons{};
    std::array<std::string, NumServers> m_asServerNames;
    std::array<std::string, NumServers> m_asServerAddresses;
    std::array<Zelkor::ZKGUICheckbox*, 2> m_apSideBoxes{};
    Zelkor::ZKGUICheckbox* m_pBtnInputIP = nullptr;
    Zelkor::ZKGUICheckbox* m_pBtnRefresh = nullptr;
    // The running search: its client, when it pinged, the entries it filled.
    RakClientInterface* m_pSearchClient = nullptr;
    unsigned int m_uSearchStart = 0;
    int m_iSearchFilled = 0;

private:
    void CreateMainMenu(float W, float H);
    void CreateLoadSave(float W, float H);
    void CreateDifficulty(float W, float H);
    void CreateDialogs(float W, float H);
    void HideAll();
    void ShowScreen(int screen);
    void StartScroll(int state, const char* config);
    void UpdateScroll(float step);
    // The box actions by state (BL_PregameDialogs.cpp).
    void OnMessageBoxOk(int state);
    void OnMessageBoxCancel(int state);
    void OnInputBoxOk(int state);
    void OnInputBoxCancel(int state);
    void OpenInputBox(const std::string& promptKey, const std::string& text);
    void RefuseProfileName(const std::string& name);
    // The Load and Save branches of OnPageButton (BL_PregameLoadSave.cpp).
    bool OnLoadSavePageButton(Zelkor::ZKGUIElement* button);
    void OnProfileClick(Zelkor::ZKGUIElement* button);
    void OnSlotClick(Zelkor::ZKGUIElement* button);
};
