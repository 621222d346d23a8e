// What the loopback output renders: placement, distance, reverb, and the
// lifecycle of sounds as Update sees their buffers end.
#include "SoundFixture.h"

#include "Core/Scene/ZK_Camera.h"

using namespace SoundTest;
using Zelkor::ZKSound;

namespace {

// Checks what is heard on the loopback output and how a sound's life goes on as its buffer runs
// out. Rendering moves the buffers forward, but the engine notices an ended sound only in Update,
// so the tests alternate Render and Update to reach each state. Levels are measured per channel
// for placement and added up for distance and reverb. Since all sounds share one mix, a sound left
// playing would spoil the next measurement.
class SoundListeningTest : public LoopbackSound {};

// A global, because the callback gets only a Record pointer, which is null here. The test that
// uses it sets it to 0 first.
int notified = 0;
struct Record {};
void CountEnd(Record*) {
    ++notified;
}

TEST_F(SoundListeningTest, ASoundOnTheRightIsLouderOnTheRight) {
    Zelkor::ZKSoundFile* file = Load("tone.wav", ToneWav(0.5));
    for (float x : {2.0f, -2.0f}) {
        ZKSound* sound = Engine().Initialize3DSound(file, true);
        sound->SetPosition(D3DXVECTOR3(x, 0, 0));
        sound->Play(false); // Play runs Update, which commits
        std::vector<float> out = Render(4096);
        double left = Rms(out, 0), right = Rms(out, 1);
        if (x > 0)
            EXPECT_GT(right, 2 * left) << left << " " << right;
        else
            EXPECT_GT(left, 2 * right) << left << " " << right;
        // Ends this sound before the next pass, or the right and left sounds would be mixed and
        // neither side would be louder.
        sound->Stop();
        Engine().Update();
    }
}

TEST_F(SoundListeningTest, LoudnessFallsWithDistanceBeyondTheClampedMinimum) {
    Zelkor::ZKSoundFile* file = Load("tone.wav", ToneWav(0.5));
    auto level = [&](float z, float minimum) {
        ZKSound* sound = Engine().Initialize3DSound(file, true);
        // The huge maximum keeps the far limit out of play, so only the minimum and the position
        // shape the level.
        sound->SetDistance(minimum, 1e12f);
        sound->SetPosition(D3DXVECTOR3(0, 0, z));
        sound->Play(false);
        std::vector<float> out = Render(4096);
        sound->Stop();
        Engine().Update();
        return Rms(out, 0) + Rms(out, 1);
    };
    double near = level(2, 1), far = level(20, 1);
    // Beyond the minimum the level goes as minimum over distance: 1/2 at 2 units and 1/20 at 20, a
    // ratio of 10.
    EXPECT_NEAR(near / far, 10.0, 0.5);
    // A minimum below 1 is raised to 1: at 1 unit both sound the same.
    EXPECT_NEAR(level(1, 0.25f), level(1, 1), 1e-3);
}

TEST_F(SoundListeningTest, AnEaxEnvironmentLeavesATailTheDryPathLacks) {
    Zelkor::ZKSoundFile* file = Load("burst.wav", ToneWav(0.05, 44100));
    auto tail = [&]() {
        ZKSound* sound = Engine().Initialize3DSound(file, false);
        sound->SetPosition(D3DXVECTOR3(0, 0, 1));
        sound->Play(false);
        Render(4410); // the burst and a little more
        // The burst is 0.05 s long, or 2205 frames at 44100 Hz, and ends within the render above.
        // What is left in this one can only be reverb.
        std::vector<float> after = Render(8820);
        return Rms(after, 0) + Rms(after, 1);
    };
    // Measured before the environment is set, because the reverb stays on for the sounds that
    // follow.
    double dry = tail();
    ASSERT_TRUE(Engine().TestEAXPresent());
    Engine().EAXSetEnvironment(10); // hangar
    Engine().EAXSetVolume(1.0f);
    double wet = tail();
    EXPECT_LT(dry, 1e-4);
    EXPECT_GT(wet, 0.005);
}

TEST_F(SoundListeningTest, AnEndedSoundIsStoppedOnceThenDeleted) {
    Zelkor::ZKSoundFile* file = Load("short.wav", ToneWav(0.02, 22050));
    ZKSound* sound = Engine().Initialize3DSound(file, false);
    notified = 0;
    sound->EndNotifier = new Zelkor::ZKSoundEndNotifier<Record>(CountEnd, nullptr);
    sound->Play(false);
    // An Update while the buffer is still playing must leave the sound alone.
    Engine().Update();
    EXPECT_EQ(sound->Alive, 1);
    Render(4410);
    // The first Update after the end stops the sound: it calls the notifier, drops the buffer and
    // frees the channel, but keeps the object in the list so it can still be read.
    Engine().Update();
    EXPECT_EQ(notified, 1);
    ASSERT_EQ(Engine().Sounds.size(), 1u);
    EXPECT_EQ(sound->Alive, 0);
    EXPECT_EQ(sound->Buffer, nullptr);
    EXPECT_EQ(Engine().Channels[0]->Busy, 0);
    // The second Update removes the dead sound, so the pointer must not be used from here on. The
    // notifier isn't called again.
    Engine().Update();
    EXPECT_TRUE(Engine().Sounds.empty());
    EXPECT_EQ(notified, 1);
}

TEST_F(SoundListeningTest, SilencedAndRestartedSoundsAreNeverStoppedByUpdate) {
    Zelkor::ZKSoundFile* file = Load("short.wav", ToneWav(0.02, 22050));
    ZKSound* silenced = Engine().Initialize3DSound(file, false);
    ZKSound* restarted = Engine().Initialize3DSound(file, false);
    silenced->Play(false);
    // Frees channel 0, which the other sound then takes.
    silenced->Silence();
    restarted->Play(false);
    restarted->Play(true); // a restart of a playing sound leaves the silenced flag set
    EXPECT_EQ(restarted->Silenced, 1);
    Render(4410);
    Engine().Update();
    // Update passes over sounds marked as silenced even when their buffers have run out, so they
    // stay alive until someone calls Stop.
    Engine().Update();
    EXPECT_EQ(silenced->Alive, 1);
    EXPECT_EQ(restarted->Alive, 1);
    EXPECT_EQ(restarted->Channel->Busy, 1); // it keeps its channel until Stop
    restarted->Stop();
    EXPECT_EQ(Engine().Channels[0]->Busy, 0);
}

TEST_F(SoundListeningTest, PlayWithRestartRewindsOntoTheFirstFreeChannel) {
    Zelkor::ZKSoundFile* file = Load("tone.wav", ToneWav(1.0, 22050));
    ZKSound* other = Engine().Initialize3DSound(file, true);
    ZKSound* sound = Engine().Initialize3DSound(file, true);
    other->Play(false);
    sound->Play(false); // channel 1
    other->Silence();   // channel 0 free
    Render(8192);
    // Positions are in bytes. At a 44100 Hz output, 8192 frames are about 0.19 s, or some 8190
    // bytes of this 44100 bytes a second tone.
    ASSERT_GT(Engine().BufferGetPosition(sound->Buffer), 4000u);
    // The restart gives up channel 1, takes the lowest free channel and plays from the beginning
    // again.
    sound->Play(true);
    EXPECT_EQ(sound->Channel, Engine().Channels[0]);
    EXPECT_EQ(Engine().Channels[1]->Busy, 0);
    EXPECT_LT(Engine().BufferGetPosition(sound->Buffer), 1000u);
    EXPECT_EQ(Engine().BufferIsPlaying(sound->Buffer), 1);
}

TEST_F(SoundListeningTest, TheListenerFollowsTheActiveCamera) {
    Zelkor::ZKCamera camera;
    camera.Position = D3DXVECTOR3(10, 0, 0);
    camera.Direction = D3DXVECTOR3(0, 0, 1);
    Zelkor::ZK.CurrentCamera = &camera;
    Engine().Update();
    // The camera is a local variable, so the global pointer is cleared before it goes out of
    // scope.
    Zelkor::ZK.CurrentCamera = nullptr;
    D3DVECTOR position = {};
    Engine().Listener->GetPosition(&position);
    EXPECT_FLOAT_EQ(position.x, 10.0f);
    // Still holds the position from before this Update, while the listener has already moved to
    // the camera.
    EXPECT_EQ(Engine().PreviousListenerPosition, D3DXVECTOR3(0, 0, 0));
}

} // namespace
