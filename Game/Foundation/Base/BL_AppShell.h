// What the interface, the input, the network and the missions ask of the
// program itself: the window's size, quitting, level loads, movies, the camera
// path, saves, settings and the network game's start and end. The
// application object implements it.
#pragma once

#include <string>

class BLMoviePlayer;

class BLAppShell {
public:
    virtual int ScreenWidth() const = 0;
    virtual int ScreenHeight() const = 0;
    virtual bool IsWideScreen() const = 0;
    // Ends the program after this frame; relaunch: it starts again once ended.
    virtual void RequestQuit(bool relaunch) = 0;
    virtual void RequestLoadLevel(const std::string& name, bool fromSave, bool hostSideHumans) = 0;
    virtual void StartCameraPath(const std::string& file) = 0;
    virtual void SkipCameraPath() = 0;
    virtual void CreateMission(const std::string& name) = 0;
    virtual void PlayMovie(const std::string& name, bool nextLevel, float aspect,
                           unsigned background) = 0;
    virtual void OnMovieFinished() = 0;
    virtual void SetLoadingScreenShown(bool shown) = 0;
    virtual void ReinitSound() = 0;
    virtual void ApplySettings(int flags) = 0;
    virtual bool SaveGame(int slot, const std::string& userName) = 0;
    virtual bool LoadGameFromSlot(int slot) = 0;
    virtual bool QuickSave() = 0;
    virtual bool QuickLoad() = 0;
    virtual bool StartServer(const std::string& serverData) = 0;
    virtual bool StartClient(const std::string& host) = 0;
    virtual void StopNetworkGame() = 0;

    // The movie playing, or null.
    BLMoviePlayer* m_pMovie = nullptr;
    // Set once start-up succeeded.
    bool m_bInitialized = false;
    // The frames run, for the quit-after-frames switch.
    long m_lFramesRun = 0;

protected:
    BLAppShell() = default;
    ~BLAppShell() = default;
};

// Set while the application object lives.
extern BLAppShell* g_pAppShell;
