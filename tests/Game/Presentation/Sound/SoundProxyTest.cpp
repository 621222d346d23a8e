// Looping sound proxies: the channel budget, the limit per file, the main
// menu, pause and resume, and releases that free their place at once; the
// voice lines' end notifier.
#include <gtest/gtest.h>

#include <vector>

#include "SoundWorld.h"

using namespace SoundWorld;

namespace {

// Drives a sound manager through looping proxies and checks which of them get to play. Make
// creates a proxy and keeps its pointer in a shared list, Frames steps the manager so that waiting
// loops can start, and PlayingCount asks the proxies themselves. Whatever a test has not dropped
// from the list is released in TearDown.
class SoundProxyTest : public SoundWorldTest {
protected:
    void SetUp() override {
        SoundWorldTest::SetUp();
        const char* words[] = {"ambient", "bazuka", "timeghost", "stoptime"};
        for (int i = 0; i < 4; ++i)
            AddSound(std::string(words[i]) + "_idle_1.wav", 200.0 + 100 * i);
        // Called once, after the last of the four tones (200, 300, 400 and 500 Hz) is added,
        // because AddSound does not call it.
        manager->SortGroups();
    }
    void TearDown() override {
        // Comes before the base TearDown, which destroys the manager. After a test that reset the
        // manager itself, these releases run without one.
        for (SESoundProxy* proxy : proxies)
            proxy->Release();
        proxies.clear();
        SoundWorldTest::TearDown();
    }
    static BLSoundKey Idle(int kind) { return BLSoundKey(54, kind, 1, 12); }
    SESoundProxy* Make(int kind, float volume = 1.0f) {
        proxies.push_back(manager->CreateSoundProxy(D3DXVECTOR3(0, 0, 100), Idle(kind), volume));
        return proxies.back();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            manager->Update();
    }
    int PlayingCount() const {
        int n = 0;
        for (SESoundProxy* proxy : proxies)
            n += proxy->IsPlaying() ? 1 : 0;
        return n;
    }
    // Takes the pointer out of the list first, so TearDown does not release the same proxy twice.
    void Drop(SESoundProxy* proxy) {
        std::erase(proxies, proxy);
        proxy->Release();
    }

    std::vector<SESoundProxy*> proxies;
};

TEST_F(SoundProxyTest, SixteenChannelsPlayElevenAndAReleaseLetsTheTwelfthIn) {
    manager->channels = 16;
    const int kinds[] = {0, 1, 2, 3};
    // Twelve proxies, three of each kind: no file goes over its limit of three, so the channel
    // budget is what holds the twelfth back.
    for (int round = 0; round < 3; ++round)
        for (int kind : kinds)
            Make(kind);
    Frames(30);
    EXPECT_EQ(PlayingCount(), 11);
    EXPECT_EQ(manager->m_iPlaying, 11);
    SESoundProxy* waiting = nullptr;
    for (SESoundProxy* proxy : proxies)
        if (!proxy->IsPlaying())
            waiting = proxy;
    ASSERT_TRUE(waiting);
    SESoundProxy* playing = proxies.front() == waiting ? proxies.back() : proxies.front();
    // Fetched before the release, because the proxy must not be read afterwards.
    Zelkor::ZKSound* held = static_cast<SESoundProxyInt*>(playing)->m_pSound;
    Drop(playing);
    EXPECT_EQ(manager->m_iPlaying, 10); // freed at once
    EXPECT_EQ(held->Alive, 0);
    Frames(1);
    EXPECT_TRUE(waiting->IsPlaying());
}

TEST_F(SoundProxyTest, ThreeLoopsPerFileAndTheFourthWaitsForARelease) {
    for (int i = 0; i < 4; ++i)
        Make(2);
    Frames(10);
    EXPECT_EQ(PlayingCount(), 3);
    // Equal shares: the later proxy starts first, so the first one waits.
    SESoundProxy* waiting = proxies[0];
    EXPECT_FALSE(waiting->IsPlaying());
    // Three of the four were playing; with one gone two remain, and the waiting loop makes it
    // three again after a single update.
    Drop(proxies[2]);
    Frames(1);
    EXPECT_EQ(PlayingCount(), 3);
    EXPECT_TRUE(waiting->IsPlaying());
}

TEST_F(SoundProxyTest, MainMenuProxiesAndUnknownKeysNeverPlay) {
    manager->mainMenu = true;
    SESoundProxy* menu = Make(0);
    // The flag is down again before the first update, so the menu proxy's silence was settled when
    // it was created.
    manager->mainMenu = false;
    SESoundProxy* unknown = Make(9); // no such group
    Frames(5);
    EXPECT_FALSE(menu->IsPlaying());
    EXPECT_FALSE(unknown->IsPlaying());
    EXPECT_EQ(manager->m_Done.size(), 2u);
    EXPECT_TRUE(manager->m_Active.empty());
}

TEST_F(SoundProxyTest, PauseSilencesLoopsAndResumeRestoresEachVolume) {
    SESoundProxy* quiet = Make(0, 0.25f);
    SESoundProxy* loud = Make(1, 1.0f);
    Frames(2);
    ASSERT_TRUE(quiet->IsPlaying() && loud->IsPlaying());
    auto* q = static_cast<SESoundProxyInt*>(quiet);
    auto* l = static_cast<SESoundProxyInt*>(loud);
    const LONG quietLevel = Engine().BufferGetVolume(q->m_pSound->Buffer);
    EXPECT_LT(quietLevel, 0);
    // Pause and the flag that GamePaused answers with are separate here, so the test has to switch
    // both.
    manager->SESoundProxyManager::Pause(true);
    manager->paused = true;
    quiet->SetVolume(0.9f); // ignored while paused
    EXPECT_EQ(Engine().BufferGetVolume(q->m_pSound->Buffer), DSBVOLUME_MIN);
    EXPECT_EQ(Engine().BufferGetVolume(l->m_pSound->Buffer), DSBVOLUME_MIN);
    EXPECT_TRUE(quiet->IsPlaying());
    manager->paused = false;
    manager->SESoundProxyManager::Pause(false);
    // The 0.9 asked for during the pause left no trace: the volume from before it comes back.
    EXPECT_FLOAT_EQ(quiet->GetVolume(), 0.25f);
    EXPECT_FLOAT_EQ(loud->GetVolume(), 1.0f);
    EXPECT_EQ(Engine().BufferGetVolume(q->m_pSound->Buffer), quietLevel);
    EXPECT_EQ(Engine().BufferGetVolume(l->m_pSound->Buffer), 0);
}

TEST_F(SoundProxyTest, ReleaseAllStopsEveryLoopAndProxiesOutliveTheManager) {
    Make(0);
    Make(1);
    Frames(2);
    ASSERT_EQ(PlayingCount(), 2);
    manager->ReleaseAll();
    EXPECT_EQ(PlayingCount(), 0);
    EXPECT_EQ(manager->m_Done.size(), 2u);
    Frames(3);
    EXPECT_EQ(PlayingCount(), 0);
    manager.reset(); // proxies still held by their owners
    for (SESoundProxy* proxy : proxies)
        proxy->SetVolume(0.5f);
}

TEST_F(SoundProxyTest, EndNotifierMarksItsLineAndReplacesAnOldOne) {
    BLOneTimeSound first, second;
    Zelkor::ZKSound* sound = Engine().Initialize2DSound(
        manager->FindSoundFile("ambient_idle_1.wav")->m_pFileRef->m_pFile, false);
    ASSERT_TRUE(sound);
    BLOneTimeSoundManager::AttachEndNotifier(sound, &first);
    BLOneTimeSoundManager::AttachEndNotifier(sound, &second);
    sound->Play(false);
    // Stop ends the line at once, so the test need not wait for the tone to run out.
    sound->Stop();
    EXPECT_EQ(first.m_bFinished, 0);
    EXPECT_EQ(second.m_bFinished, 1);
}

} // namespace
