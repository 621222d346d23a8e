// The session as the application object keeps it for the floors under it: the
// editor mode, the level's loading flags, the skirmish choice, the frame time
// and the service holder.
#pragma once

class BLAppServices;

class BLGameState {
public:
    int m_iEditorMode = 0;
    bool m_bMissionLoaded = false;
    bool m_bLevelLoadPending = false;
    bool m_bLevelLoaded = false;
    bool m_bLoadingSavedState = false;
    bool m_bLoadingScreenShown = false;
    bool m_bSkippingCameraPath = false;
    float m_fFrameTime = 0.0f;
    BLAppServices* m_pServices = nullptr;
    struct SkirmishChoice {
        bool Skirmish = false;
        int Side = 1;
        int Third = 0;
    } m_SkirmishChoice;

protected:
    BLGameState() = default;
    ~BLGameState() = default;
};

// Set while the application object lives.
extern BLGameState* g_pGameState;
