// A sound manager on the engine's loopback output whose view of the world
// (camera, fog, main menu, pause, random numbers, frame time) the test sets.
#pragma once

#include <deque>
#include <memory>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Scene/ZK_Camera.h"
#include "Engine/Services/Sound/SoundFixture.h"
#include "Presentation/Sound/BL_SoundManager.h"

namespace SoundWorld {

// Answers the sound manager's questions about the game from plain fields, which a test may change
// between updates. The fixture below builds such a manager on the loopback engine, with sound and
// music on at full volume, and feeds it generated tones in place of real sound files.
class ScriptedSoundManager : public BLSoundManager {
public:
    bool MainMenuLoaded() const override { return mainMenu; }
    bool GamePaused() const override { return paused; }
    bool SkippingCameraPath() const override { return false; }
    // With fog on, only points of negative x are hidden: x = -1 is, x = 0 is not.
    bool PointRevealed(const D3DXVECTOR3& p) const override { return !(fogged && p.x < 0); }
    Zelkor::ZKCamera* ListenerCamera() const override { return camera; }
    // Hands out the scripted numbers in order, then 0 for each further draw, so results stay
    // repeatable.
    int Random() override {
        if (randoms.empty())
            return 0;
        int v = randoms.front();
        randoms.pop_front();
        return v;
    }
    float FrameSeconds() const override { return frameSeconds; }
    void ReplayUnitEvents() override {}
    // Zero means no override: the base class then gives its own count.
    int ChannelCount() const override {
        return channels ? channels : BLSoundManager::ChannelCount();
    }

    bool mainMenu = false, paused = false, fogged = false;
    Zelkor::ZKCamera* camera = nullptr;
    std::deque<int> randoms;
    float frameSeconds = 0.5f;
    int channels = 0;
};

class SoundWorldTest : public SoundTest::LoopbackSound {
protected:
    void SetUp() override {
        SoundTest::LoopbackSound::SetUp();
        g_GameSettings.s_SoundEnable = 1;
        g_GameSettings.s_SoundVolume = 1.0f;
        g_GameSettings.s_MusicEnable = 1;
        g_GameSettings.s_MusicVolume = 1.0f;
        g_GameSettings.IsMainMenu = 0;
        // Built last, so the engine and the settings are ready when its constructor runs.
        manager = std::make_unique<ScriptedSoundManager>();
    }
    void TearDown() override {
        // The manager goes while the engine's output still exists.
        manager.reset();
        SoundTest::LoopbackSound::TearDown();
    }

    // A tone file loaded into the engine and indexed under its name.
    void AddSound(const std::string& name, double hz = 440) {
        Load(name, SoundTest::Riff({SoundTest::Fmt(1, 1, 22050, 16),
                                    SoundTest::Chunk("data", SoundTest::Tone(0.3, 22050, hz))}));
        manager->CreateSound(name);
    }

    std::unique_ptr<ScriptedSoundManager> manager;
};

} // namespace SoundWorld
