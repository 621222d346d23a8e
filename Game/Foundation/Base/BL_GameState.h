// The session as the application object keeps it for the floors under it: the
// editor mode, the level's loading flags, the skirmish choice, the frame time
// and the service holder.
#pragma once

class BLAppServices;

class BLGameState {
public:
    struct SkirmishChoice {
        bool Skirmish = false;
        int Side = 1;
        int Third = 0;
    };

    // ---- What the floors ask of the session ----
    // The editor's mode (0 while playing) and whether any editing goes on.
    int EditorMode() const { return m_iEditorMode; }
    bool Editing() const { return m_iEditorMode != 0; }
    void SetEditorMode(int mode) { m_iEditorMode = mode; }
    // The level's loading: a mission (not a network match or the editor's
    // map) loaded, a network level to load, the level in play, a saved game
    // being read, the loading screen up.
    bool MissionLoaded() const { return m_bMissionLoaded; }
    void SetMissionLoaded(bool loaded) { m_bMissionLoaded = loaded; }
    bool LevelLoadPending() const { return m_bLevelLoadPending; }
    bool LevelLoaded() const { return m_bLevelLoaded; }
    bool LoadingSavedState() const { return m_bLoadingSavedState; }
    bool LoadingScreenShown() const { return m_bLoadingScreenShown; }
    // Whether the player is skipping a cut-scene's camera path.
    bool SkippingCameraPath() const { return m_bSkippingCameraPath; }
    // The last frame's length in seconds.
    float FrameTime() const { return m_fFrameTime; }
    BLAppServices* Services() const { return m_pServices; }
    // The skirmish the pre-game menus chose, and whether the match is one.
    const SkirmishChoice& Skirmish() const { return m_SkirmishChoice; }
    bool IsSkirmish() const { return m_SkirmishChoice.Skirmish; }
    void ChooseSkirmish(const SkirmishChoice& choice) { m_SkirmishChoice = choice; }

protected:
    // The application's own data: it and its tests reach these directly, the
    // floors through the calls above.
    int m_iEditorMode = 0;
    bool m_bMissionLoaded = false;
    bool m_bLevelLoadPending = false;
    bool m_bLevelLoaded = false;
    bool m_bLoadingSavedState = false;
    bool m_bLoadingScreenShown = false;
    bool m_bSkippingCameraPath = false;
    float m_fFrameTime = 0.0f;
    BLAppServices* m_pServices = nullptr;
    SkirmishChoice m_SkirmishChoice;

    BLGameState() = default;
    ~BLGameState() = default;
};

// Set while the application object lives.
extern BLGameState* g_pGameState;
