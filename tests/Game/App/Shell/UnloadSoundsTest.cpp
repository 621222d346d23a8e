// Unloading a level frees the engine's sounds of the level while the sound
// runs: a shot's 3D sound and a voice line go, and the line leaves its
// manager first, so that nothing holds a freed sound.
#include <gtest/gtest.h>

#include "Foundation/Data/BL_SceneLoader.h"
#include "App/Shell/BL_GameApplication.h"
#include "Game/Presentation/Sound/SoundWorld.h"
#include "Presentation/Sound/BL_OneTimeSoundManager.h"

namespace {

class UnloadSoundsTest : public SoundWorld::SoundWorldTest {
protected:
    void SetUp() override {
        SoundWorld::SoundWorldTest::SetUp();
        g_GameSettings.s_MusicVolume = 0.0f; // no fade to wait for
    }
    // A playing voice line of the manager on the file.
    BLOneTimeSound* VoiceLine(Zelkor::ZKSoundFile* file) {
        auto* line = new BLOneTimeSound;
        line->m_pSound = Engine().Initialize2DSound(file, false);
        BLOneTimeSoundManager::AttachEndNotifier(line->m_pSound, line);
        line->m_pSound->Play(false);
        manager->m_OneTimeSounds.push_back(line);
        return line;
    }
};

TEST_F(UnloadSoundsTest, TheLevelsSoundsGoWhileTheSoundRuns) {
    Zelkor::ZKSoundFile* file = Load("shot.wav", SoundTest::ToneWav(0.5));
    ASSERT_TRUE(file && file->Buffer);
    for (const bool running : {true, false}) {
        SCOPED_TRACE(running);
        BLGameApplication app;
        Zelkor::ZKSound* shot = Engine().Initialize3DSound(file, false);
        ASSERT_NE(shot, nullptr);
        shot->Play(false);
        VoiceLine(file);
        manager->m_bEngineReady = running ? 1 : 0;
        new BLSceneLoader(); // a level to unload
        app.UnloadLevel();
        if (running) {
            EXPECT_TRUE(Engine().Sounds.empty());
            EXPECT_TRUE(manager->m_OneTimeSounds.empty());
        } else {
            EXPECT_EQ(Engine().Sounds.size(), 2u);
            EXPECT_EQ(manager->m_OneTimeSounds.size(), 1u);
            manager->StopAll();
            Engine().Free3DSoundList();
        }
    }
}

// Restarting the sound lets go of the old manager's sounds the same way
// before the new manager starts.
TEST_F(UnloadSoundsTest, RestartingTheSoundFreesTheOldSoundsFirst) {
    Zelkor::ZKSoundFile* file = Load("shot.wav", SoundTest::ToneWav(0.5));
    ASSERT_TRUE(file && file->Buffer);
    Zelkor::ZKSound* shot = Engine().Initialize3DSound(file, false);
    ASSERT_NE(shot, nullptr);
    shot->Play(false);
    VoiceLine(file);
    manager->m_bEngineReady = 1;
    manager.release(); // the restart deletes it
    BLGameApplication app;
    app.ReinitSound();
    EXPECT_TRUE(Engine().Sounds.empty());
    ASSERT_NE(g_pBLSoundManager, nullptr);
    delete g_pBLSoundManager;
    Zelkor::ZK.Media.MP3.Shutdown(); // as the application does when it ends
}

} // namespace
