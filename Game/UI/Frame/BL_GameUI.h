// The game interface, one per level: it drives its HUD and pre-game interface
// by the UI state (BL_GameUIFrame.cpp), loads the cursors, loading images and
// fonts (BL_GameUIResources.cpp), owns the UI templates
// (BL_GameUITemplates.cpp), the six save-slot records of "info.sav"
// (BL_GameUISaveSlots.cpp), the modal boxes, cursor marks and voice cues, and
// its minimap.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Base/BL_MatchUI.h"
#include "Foundation/Base/BL_Singleton.h"
#include "Foundation/Base/BL_UnitCodes.h"
#include "UI/Frame/BL_StatisticsWindow.h"
#include "UI/Frame/BL_UITemplate.h"
#include "UI/HUD/BL_HUDInterface.h"
#include "UI/Menus/BL_PregameInterface.h"
#include "Presentation/Overlay/BL_MiniMap.h"
#include "Simulation/Match/BL_Objectives.h"

class BLUnit;
class TXMLNode;

namespace Zelkor {
class ZKGUICheckbox;
class ZKGUIMouse;
class ZKGUIWindow;
class ZKTexture;
class ZKXFont;
} // namespace Zelkor

// One save-slot record as "info.sav" holds it (392 bytes, see the reader).
struct BLSaveSlotInfo {
    static constexpr std::size_t Bytes = 392;
    char m_szTitle[128] = {};
    char m_szName[256] = {};
    std::uint8_t m_bSkirmish = 0;
    // The slot folder's "small_image.tga", or none; in memory only.
    Zelkor::ZKTexture* m_pThumbnail = nullptr;

    // Writes the record's 392 bytes; reads them back (false for a short buffer).
    void WriteTo(std::uint8_t* bytes) const;
    bool ReadFrom(const std::uint8_t* bytes, std::size_t size);
};

// One mission objective and its two lines in the objectives window.
// An objective as the HUD shows it, by the match's index: its two buttons in
// the objectives window and its minimap markers by slot. Its texts and flags
// are the match's (BLObjectives::Get).
struct BLUIObjective {
    Zelkor::ZKGUICheckbox* m_pBtnSelection = nullptr;
    Zelkor::ZKGUICheckbox* m_pBtnDone = nullptr;
    // Minimap markers by slot; an empty slot keeps the later slots' numbers.
    std::vector<BLMiniMap::Marker*> m_vMarkers;
};

class BLGameUI : public BLSingleton, public BLMatchUI {
public:
    static constexpr int NumSaveSlots = 6;
    static constexpr int UIStateIntroScroll = 28, UIStateFinalScroll = 29;

    BLGameUI();
    ~BLGameUI() override;
    BLGameUI(const BLGameUI&) = delete;
    BLGameUI& operator=(const BLGameUI&) = delete;
    virtual bool IsPaused() const { return false; }
    bool IsGamePaused() const override { return IsPaused(); }
    bool IsOverSidePanels(float x, float y) const override;
    SEUnitTypeIcon* HUDUnitTypeIcons() const override {
        return m_pHUD ? m_pHUD->m_pUnitTypeIcon : nullptr;
    }
    bool LetsClicksThrough(const Zelkor::ZKGUIElement* element) const override;
    virtual int GetState() const { return m_eUIState; }
    // Releases the five loading images and the large loading font.
    virtual void FreeLoadingScreen();
    // One whole frame of the loading screen: progress 0 to 100 while the level
    // loads; with loaded, the start button, the briefing and the end.
    virtual void DrawLoadingScreen(int percent, bool loaded);
    // A step of a level's load: its frame of the loading screen, unless one was
    // drawn less than a tenth of a second ago (on a software renderer a frame
    // costs tens of milliseconds, and a load reports about fifteen steps). The
    // first step and the last (100) always show.
    void ShowLoadingProgress(int percent);
    // The bar's rectangle (left, top, right, bottom) for a screen size and the
    // size of the bar image.
    static void LoadingBarRect(float screenWidth, float screenHeight, int barWidth, int barHeight,
                               int rect[4]);
    void SetState(int state) override { m_eUIState = state; }

    // At a level load, with the scene's loading image: the GUI folder and
    // mouse, cursors 1 to 7 (1 selected), the loading images (a "_wide."
    // variant first on a wide screen) and fonts, the save-slot records.
    void LoadResources(const std::string& loadingImage);
    // The "Tahoma" font of that height, made once and kept.
    Zelkor::ZKXFont* GetFont(int height) override;
    // Draws HUD and pre-game interface; then the cue delay runs down on the
    // game clock.
    virtual void Render(float frameTime);
    // Per frame by UI state: the scrolls update only the pre-game interface;
    // otherwise HUD, pre-game interface and statistics window. Then a queued
    // voice cue may play.
    virtual void Update(float frameTime);
    // The statistics window at the end of a match (victory or defeat) of the
    // local player's combat side; a window already open is replaced. The
    // running mission message ends.
    void ShowStatistics(bool victory, int side, int level) override;

    // End a scroll: its picture and text go, and "level01" (intro) or
    // "mainmenu" (final) is requested.
    void EndIntroScroll();
    void EndFinalScroll();

    // ---- Modal boxes ----
    // Mode 4: OK and Cancel on the two-button background; else Cancel alone.
    void ShowMessageBox(const std::string& text, int mode);
    void CloseMessageBox();
    void ShowInputBox(const std::string& prompt);
    void CloseInputBox();
    // Makes the window saved last current again; an empty stack changes nothing.
    void PopModalWindow();

    // ---- Cursors and the command-button marks ----
    static constexpr long CursorPointer = 1, CursorAttack = 2, CursorMove = 3;
    void ShowAttackCursor() override;
    void ShowMoveCursor();
    void ShowPatrolCursor() override;
    void SetAttackCursor() override;
    void ResetCursor() override;
    // Checks "HUDBtnDefense" outside the main-menu level.
    void MarkDefenseButton();
    using CursorHandler = void (BLGameUI::*)();
    // The operation that shows a cursor id in the local player's command mode.
    CursorHandler GetCursorHandler(long cursor) const;

    // A unit leaves the game: the HUD forgets it; infantry in cover that is
    // not already dying leaves the covered count.
    void OnUnitRemoved(const BLUnit* unit) override;

    // ---- Voice cues ----
    void QueueCue(const std::string& soundName) { m_vQueuedCues.push_back(soundName); }
    // Plays the first queued cue when none played in the last two seconds and
    // no camera path or one-time sound is running; the queue is emptied.
    void PlayQueuedCues();

    // ---- UI templates ----
    // Fills the table from "Media\GUI\UITemplates.xml" once per instance.
    void LoadUITemplates();
    // The same from any file, aligned to the screen size given.
    void LoadUITemplatesFrom(const std::string& path, float screenWidth, float screenHeight);
    // The first template whose hash is the key's. A required miss is reported
    // through the fatal-error call and then gives a shared empty template, so
    // callers that rely on the text never see null; otherwise a miss is null.
    const BLUITemplate* FindUITemplate(const std::string& key, bool required = true) const;
    const BLUITemplate* FindUITemplateByHash(std::uint32_t hash) const;
    // The required template's text as a HUD message.
    void ShowTemplateMessage(const std::string& key, float seconds, unsigned color) override;
    const BLUITemplate* GetUITemplate(int index) const;
    int GetUITemplateCount() const { return static_cast<int>(m_aTemplates.size()); }
    // A checkbox in the GUI's current window built from the template, its user
    // pointer the template; null without the template or a current window.
    Zelkor::ZKGUICheckbox* CreateTemplateButton(const std::string& key) const;
    // What a required miss returns: a record with empty texts and zeros.
    static const BLUITemplate& EmptyTemplate();
    const std::string* FindTemplateText(const std::string& key, bool required) const override {
        const BLUITemplate* found = FindUITemplate(key, required);
        return found ? &found->Text : nullptr;
    }

    // ---- The HUD and the minimap as the simulation reaches them ----
    bool HasHUD() const override { return m_pHUD != nullptr; }
    void AddScreenMessage(const std::string& text, float seconds, unsigned color) override {
        if (m_pHUD)
            m_pHUD->AddScreenMessage(text, seconds, color);
    }
    void ShowMissionMessage(const std::string& text, float seconds, unsigned textColor,
                            unsigned backgroundColor, int portrait) override {
        if (m_pHUD)
            m_pHUD->ShowMissionMessage(text, seconds, textColor, backgroundColor, portrait);
    }
    void ShowHintMessage(const std::string& text, float seconds, unsigned backgroundColor,
                         int portrait) override;
    BLMiniMap* GetMiniMap() const override { return m_pMiniMap; }
    std::vector<MissionLine> MissionMessageHistory() const override;
    void AppendMissionMessage(const std::string& text, int portrait, unsigned color) override {
        if (m_pHUD)
            m_pHUD->AppendMissionMessage(text, portrait, color);
    }

    // ---- Save slots ----
    // "info.sav" of the current profile's save folder.
    static std::string SaveSlotsPath();
    void ReadSaveSlotsInfo() override;
    // Reads the records from the file's bytes; what the bytes do not cover
    // reads as empty texts.
    void ReadSaveSlotsFrom(const std::uint8_t* bytes, std::size_t size);
    // Fills record index (0 to 5; others change nothing) and writes the file.
    void WriteSaveSlotInfo(const std::string& name, int index);
    // The record of a slot 0 to 5, or null.
    const BLSaveSlotInfo* GetSaveSlotInfo(int index) const;
    // The record's name, else its title; empty for an index out of range.
    std::string GetSaveSlotText(int index) const;
    std::string GetDefaultSaveName() const;
    // The display name of a skirmish map, or the level name itself.
    std::string GetSkirmishMapText(const std::string& levelName) const;
    // The local time the records and default names use; null: the clock (a test seam).
    static inline std::tm (*s_pLocalTime)() = nullptr;
    static std::tm LocalTime();

    // ---- Mission objectives and the briefing (BL_GameUIObjectives.cpp) ----
    // The match's objective of that index (BLObjectives) gets its two list
    // buttons and is announced (not while a saved game is restored); one
    // given out of order, or shown already, is not.
    void ShowObjectiveAdded(int index);
    // Ticks or clears its button; done removes its markers and is announced.
    // An index out of range changes nothing.
    void ShowObjectiveDone(int index, bool done);
    // A minimap marker in the objective's first empty slot; the slot, or -1.
    int AddObjectiveMarker(int index, float x, float y, float z);
    // Empties the slot; the other slots keep their numbers.
    void RemoveObjectiveMarker(int index, int slot);
    // Null for an index out of range.
    BLUIObjective* GetObjective(int index);
    int GetObjectiveCount() const { return static_cast<int>(m_vObjectives.size()); }
    void OpenObjectivesWindow();
    bool CloseObjectivesWindow();
    // The HUD's in-game menu: opened when no box is open; closing answers
    // whether it was open.
    void OpenIngameMenu();
    bool CloseIngameMenu();
    // The objective's marker slots in a saved game, and their reading.
    void SaveObjectiveMarks(int index, TXMLNode* node) const override;
    void RestoreObjective(int index, TXMLNode* node) override;
    // The level's "Briefing.txt" and briefing picture; true with lines.
    bool LoadBriefingText();
    bool LoadBriefingTextFrom(const std::string& textPath, const std::string& picturePath);
    // The file's lines, each with its line feed, control bytes dropped.
    static std::vector<std::string> SplitBriefingText(const std::string& bytes);
    // One frame of the scrolling briefing (margins in 768ths of the screen
    // height); true while it still scrolls.
    bool DrawBriefingText(int bottomMargin, int fadeMargin, int topMargin);
    std::vector<std::unique_ptr<BLUIObjective>> m_vObjectives;
    bool m_bBriefingShown = false;
    float m_fBriefingScroll = 0.0f;
    std::vector<std::string> m_vBriefingLines;

    std::unique_ptr<BLStatisticsWindow> m_pStatisticsWindow;
    bool m_bCloseStatisticsWindow = false; // delete the window at the next update
    int m_eUIState = 0;
    BLPregameInterface m_Pregame;
    std::unique_ptr<BLHUDInterface> m_pHUD;
    BLMiniMap* m_pMiniMap = nullptr;
    Zelkor::ZKTexture* m_pLoadingBackground = nullptr;
    Zelkor::ZKTexture* m_pLoadingBack = nullptr;
    Zelkor::ZKTexture* m_pLoadingBar = nullptr;
    Zelkor::ZKTexture* m_pLevelLoaded = nullptr;
    Zelkor::ZKTexture* m_pLevelLoadedActive = nullptr;
    Zelkor::ZKXFont* m_pLoadingFontLarge = nullptr;
    Zelkor::ZKXFont* m_pLoadingFontSmall = nullptr;
    std::vector<Zelkor::ZKGUIWindow*> m_vModalWindows;
    std::vector<std::string> m_vQueuedCues;
    float m_fCueDelay = 0.0f;
    std::array<BLSaveSlotInfo, NumSaveSlots> m_aSaveSlots;
    std::map<int, Zelkor::ZKXFont*> m_mFonts; // GetFont's cache, owned

    static inline BLGameUI* s_pInstance = nullptr;
    // Set by the program for VELTARA_DEMO=scroll: the next main-menu level
    // starts the intro scroll once its resources are loaded.
    static inline bool s_bIntroScrollDemo = false;

protected:
    // What the cue queue consults and calls; the sound manager's cue player
    // joins here.
    virtual bool OneTimeSoundPlaying() const;
    virtual bool CameraPathPlaying() const;
    virtual void StartCue(const std::string& soundName);
    virtual BLCommandMode CommandMode() const;
    virtual bool InMainMenuLevel() const;
    // The animator's draw lists, emptied while a scroll runs.
    virtual void ClearWorldDrawLists();
    // The game clock's frame time (before its speed), the restore flag and the
    // pause; the game's by default.
    virtual float BriefingFrameSeconds() const;
    virtual bool RestoringSavedGame() const;
    virtual void SetMatchPaused(bool paused);
    // The loading screen's view of the game: the screen size, the mouse and
    // the Enter key, the mission's briefing voice, and the end of the screen.
    virtual float LoadingScreenWidth() const;
    virtual float LoadingScreenHeight() const;
    virtual void LoadingInput(float& mouseX, float& mouseY, bool& leftDown, bool& enterDown) const;
    virtual void StartBriefingVoice();
    virtual bool BriefingVoicePlaying() const;
    virtual void EndLoadingScreen();
    // The button and Enter as seen at the previous loading frame.
    bool m_bLoadingLeftWasDown = false, m_bLoadingEnterWasDown = false;
    bool m_bLoadingProgressShown = false;
    std::chrono::steady_clock::time_point m_LoadingProgressTime{};

private:
    void SetCursor(long cursor);
    void PushModalWindow(Zelkor::ZKGUIWindow* window);
    void ReleaseThumbnails();
    // The loading screen's five images and two fonts.
    void LoadLoadingScreen(const std::string& loadingImage);
    std::unique_ptr<BLMiniMap> m_pOwnMiniMap;
    std::unique_ptr<Zelkor::ZKGUIMouse> m_pGUIMouse;
    std::vector<BLUITemplate> m_aTemplates;
    bool m_bTemplatesLoaded = false;
};

inline BLGameUI*& g_pBLGameUI = BLGameUI::s_pInstance;
inline BLGameUI*& g_GameUI = BLGameUI::s_pInstance;
