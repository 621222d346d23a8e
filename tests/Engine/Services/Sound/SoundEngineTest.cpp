// The sound engine: the volume table, channels, the listener with 3D off, EAX
// before and after its test, closing, a missing DirectSound library and a
// machine without any sound device.
#include "SoundFixture.h"

#include "System/Win32.h"

using namespace SoundTest;
using Zelkor::ZK;
using Zelkor::ZKSound;

namespace {

// Checks the sound engine's bookkeeping rather than what is heard: volumes, channel ownership,
// reverb properties, distances and closing. Tests on the fixture get an engine already running on
// the loopback output with 3D on. The three plain tests at the end start it themselves, because
// they need 3D off, no device or no library. The engine, the output kind and the platform hooks
// are global, so those tests must put back what they change before the next one runs.
class SoundEngineTest : public LoopbackSound {};

TEST_F(SoundEngineTest, VolumeIndexBecomesTheTablesAttenuation) {
    Zelkor::ZKSoundFile* file = Load("tone.wav", ToneWav(0.1));
    ASSERT_TRUE(file->Buffer);
    // Indexes run from 0 to 63 and are clamped at both ends: -1 gives the silence of 0, and 64 the
    // full volume of 63. The attenuation is in hundredths of a decibel, so -709 is -7.09 dB.
    const struct {
        int index;
        LONG hundredths;
    } cases[] = {{-1, -10000}, {0, -10000}, {1, -4143}, {16, -1370},
                 {31, -709},   {62, -16},   {63, 0},    {64, 0}};
    for (const auto& c : cases) {
        Engine().BufferSetVolume(file->Buffer, c.index);
        EXPECT_EQ(Engine().BufferGetVolume(file->Buffer), c.hundredths) << "index " << c.index;
    }
    // Music and sound effects agree on this entry: a music volume of 0.5 also reads back as -709.
    EXPECT_EQ(Zelkor::MusicVolumeTable[31], -709);
}

TEST_F(SoundEngineTest, ThirtyTwoPlayingSoundsLeaveNoChannelAndAStopFreesTheLowest) {
    Zelkor::ZKSoundFile* file = Load("tone.wav", ToneWav(0.2));
    std::vector<ZKSound*> sounds;
    for (int i = 0; i < 32; ++i) {
        sounds.push_back(Engine().Initialize3DSound(file, true));
        ASSERT_TRUE(sounds.back());
        sounds.back()->Play(false);
        // Each Play takes the lowest free channel, so sound i ends up on channel i.
        EXPECT_EQ(sounds.back()->Channel, Engine().Channels[i]);
    }
    EXPECT_EQ(Engine().FindFreeChannel(), nullptr);
    ZKSound* extra = Engine().Initialize3DSound(file, true);
    extra->Play(false);
    EXPECT_EQ(extra->Channel, nullptr); // not started, still alive
    EXPECT_EQ(extra->Alive, 1);
    // Channel 9 is freed before channel 4, so getting 4 shows that the search goes by index and
    // not by which was freed first.
    sounds[9]->Stop();
    sounds[4]->Stop();
    EXPECT_EQ(Engine().FindFreeChannel(), Engine().Channels[4]);
}

TEST_F(SoundEngineTest, ReplayWithoutRestartKeepsItsChannel) {
    Zelkor::ZKSoundFile* file = Load("tone.wav", ToneWav(0.2));
    ZKSound* sound = Engine().Initialize3DSound(file, true);
    sound->Play(false);
    sound->Play(false);
    EXPECT_EQ(sound->Channel, Engine().Channels[0]);
    // Channel 1 being the next free one shows that the second Play did not take another channel.
    EXPECT_EQ(Engine().FindFreeChannel(), Engine().Channels[1]);
}

TEST_F(SoundEngineTest, ChannelTakenByAnotherSoundStaysBusyWhenTheFirstStops) {
    Zelkor::ZKSoundFile* file = Load("tone.wav", ToneWav(0.2));
    ZKSound* first = Engine().Initialize3DSound(file, true);
    ZKSound* second = Engine().Initialize3DSound(file, true);
    first->Play(false);
    // Silence frees the channel but leaves the sound's Channel pointer in place, so both sounds
    // point to channel 0 once the second one plays.
    first->Silence();
    second->Play(false); // takes channel 0 again
    ASSERT_EQ(second->Channel, first->Channel);
    first->Stop();
    // Stop must clear Busy only if the channel still belongs to the sound being stopped. Otherwise
    // a third sound could take the channel under the second.
    EXPECT_EQ(second->Channel->Busy, 1);
}

TEST_F(SoundEngineTest, EaxNeedsItsTestAndTheTestBufferIsNotKeptByTheEngine) {
    EXPECT_EQ(Engine().ReverbPropertySet, nullptr);
    // Without a property set this call does nothing, so callers need not test for EAX first.
    Engine().EAXSetEnvironment(10); // nothing to act on yet
    EXPECT_TRUE(Engine().TestEAXPresent());
    ASSERT_NE(Engine().ReverbPropertySet, nullptr);
    Engine().EAXSetEnvironment(10);
    Engine().EAXSetVolume(0.75f);
    EAX_REVERBPROPERTIES read = {};
    ULONG size = 0;
    ASSERT_EQ(Engine().ReverbPropertySet->Get(DSPROPSETID_EAX_ReverbProperties, DSPROPERTY_EAX_ALL,
                                              nullptr, 0, &read, sizeof read, &size),
              DS_OK);
    // Both setters write to the same property block, so one read of all properties shows the
    // environment and the volume together.
    EXPECT_EQ(read.environment, 10u);
    EXPECT_FLOAT_EQ(read.fVolume, 0.75f);
    EAX_REVERBPROPERTIES preset = {};
    // After the target come the environment, a volume, the decay time and the damping. The checks
    // below read back the environment, 1.5 and 0.25.
    Engine().EAXMakePreset(&preset, 3, 0.5f, 1.5f, 0.25f);
    Engine().EAXSetAllProperties(&preset);
    Engine().ReverbPropertySet->Get(DSPROPSETID_EAX_ReverbProperties, DSPROPERTY_EAX_ALL, nullptr,
                                    0, &read, sizeof read, &size);
    EXPECT_EQ(read.environment, 3u);
    EXPECT_FLOAT_EQ(read.fDecayTime_sec, 1.5f);
    EXPECT_FLOAT_EQ(read.fDamping, 0.25f);
    // The property set is the only reference to the test buffer.
    EXPECT_EQ(Engine().ReverbPropertySet->AddRef(), 2u);
    // Release undoes the AddRef above and leaves the count at the 1 it had before.
    EXPECT_EQ(Engine().ReverbPropertySet->Release(), 1u);
}

TEST_F(SoundEngineTest, CloseTwiceDoesNothingTheSecondTime) {
    Engine().Close();
    EXPECT_TRUE(Engine().IsClosed());
    EXPECT_EQ(ZK.Media.DirectSound, nullptr);
    EXPECT_TRUE(Engine().Channels.empty());
    // The fixture's TearDown closes the engine once more, so it too relies on a repeated Close
    // being harmless. With the channel list empty, FindFreeChannel returns null.
    Engine().Close();
    EXPECT_EQ(Engine().FindFreeChannel(), nullptr);
}

TEST_F(SoundEngineTest, TwoDimensionalSoundsHaveADisabled3DBufferAndRestoreUse3D) {
    Zelkor::ZKSoundFile* file = Load("tone.wav", ToneWav(0.1));
    ZKSound* sound = Engine().Initialize2DSound(file, false);
    ASSERT_TRUE(sound);
    // Making a 2D sound leaves the engine's Use3D at 1, so sounds made later still get 3D.
    EXPECT_EQ(Engine().Use3D, 1);
    EXPECT_EQ(sound->Is3D, 0);
    EXPECT_EQ(sound->Position, D3DXVECTOR3(0, 0, 0));
    ASSERT_TRUE(sound->Buffer3D);
    DWORD mode = 0;
    sound->Buffer3D->GetMode(&mode);
    EXPECT_EQ(mode, DS3DMODE_DISABLE);
    // Distances still land on the disabled 3D buffer, clamped.
    sound->SetDistance(0.5f, 2e9f);
    // Distance changes are deferred, and Update commits them to the buffer before they are read
    // back.
    Engine().Update();
    float minimum = 0, maximum = 0;
    sound->Buffer3D->GetMinDistance(&minimum);
    sound->Buffer3D->GetMaxDistance(&maximum);
    EXPECT_FLOAT_EQ(minimum, 1.0f);
    EXPECT_FLOAT_EQ(maximum, 1e9f);
    // The square comes from the clamped distance: 1e9 squared is 1e18, while the 2e9 passed in
    // would give 4e18.
    EXPECT_FLOAT_EQ(sound->MaxDistanceSquared, 1e18f);
}

TEST_F(SoundEngineTest, LengthIsBytesOverAverageRateAndCached) {
    Zelkor::ZKSoundFile* file = Load("two.wav", ToneWav(2.0, 22050));
    ZKSound* sound = Engine().Initialize3DSound(file, false);
    // 2 s at 22050 Hz and 2 bytes a sample are 88200 bytes, and at 44100 bytes a second that gives
    // 2.0.
    EXPECT_FLOAT_EQ(sound->GetLength(), 2.0f);
    sound->Length = 5.0f; // the cached value is what comes back
    EXPECT_FLOAT_EQ(sound->GetLength(), 5.0f);
}

TEST_F(SoundEngineTest, MusicVolumeIsStoredBeforePlay) {
    ASSERT_TRUE(SUCCEEDED(ZK.Media.MP3.Initialize()));
    // No file is loaded yet, so there is no BasicAudio to set and the value goes only into the
    // Volume field.
    ZK.Media.MP3.SetVolume(0.5f);
    EXPECT_FLOAT_EQ(ZK.Media.MP3.Volume, 0.5f);
    EXPECT_EQ(ZK.Media.MP3.BasicAudio, nullptr);
    // The fixture closes only the sound engine, so the music player has to be shut down here.
    ZK.Media.MP3.Shutdown();
}

TEST(SoundEngineWithout3D, MakesNoListenerAndDisabledSounds) {
    TempFolder folder;
    Platform::Sound::SetOutputKind(Platform::Sound::OutputKind::Loopback);
    Zelkor::ZKSoundEngine& engine = ZK.Media.SoundEngine;
    // Has to be set before Initialize, which decides there whether to make a listener. The value
    // stays 0 afterwards; the fixture and the next test set it to 1 for themselves.
    engine.Use3D = 0;
    ASSERT_EQ(engine.Initialize(), 1);
    EXPECT_EQ(engine.Listener, nullptr);
    // With no listener the call is ignored, and even the stored position stays at the origin.
    engine.SetListenerPosition(D3DXVECTOR3(5, 5, 5));
    EXPECT_EQ(engine.ListenerPosition, D3DXVECTOR3(0, 0, 0));
    TempFolder::Write("tone.wav", ToneWav(0.1));
    ZKSound* sound = engine.Initialize3DSound(engine.LoadWAV("tone.wav"), false);
    ASSERT_TRUE(sound && sound->Buffer3D);
    DWORD mode = 0;
    sound->Buffer3D->GetMode(&mode);
    EXPECT_EQ(mode, DS3DMODE_DISABLE);
    // Sound files go before the engine is closed, in the same order as in the fixture's TearDown.
    ZK.DeleteAllResource(Zelkor::ZK_RESOURCE_SOUNDFILE);
    engine.Close();
    Platform::Sound::SetOutputKind(Platform::Sound::OutputKind::Default);
}

TEST(SoundEngineWithoutDevice, InitializeFailsAndSoundFilesStayEmpty) {
    TempFolder folder;
    Platform::Sound::SetOutputKind(Platform::Sound::OutputKind::None);
    Zelkor::ZKSoundEngine& engine = ZK.Media.SoundEngine;
    engine.Use3D = 1;
    // A missing device is an ordinary failure, returned as 0, unlike the missing library below,
    // which ends the process.
    EXPECT_EQ(engine.Initialize(), 0);
    EXPECT_EQ(ZK.Media.DirectSound, nullptr);
    EXPECT_FALSE(engine.TestEAXPresent());
    TempFolder::Write("tone.wav", ToneWav(0.1));
    Zelkor::ZKSoundFile* file = engine.LoadWAV("tone.wav");
    ASSERT_TRUE(file); // the resource exists, empty
    EXPECT_EQ(file->Buffer, nullptr);
    // A sound file without a buffer gives no sound at all, so callers have to expect null from
    // Initialize3DSound.
    EXPECT_EQ(engine.Initialize3DSound(file, false), nullptr);
    EXPECT_EQ(engine.FindFreeChannel(), nullptr);
    ZK.DeleteResource(file); // run last, nothing else would free it
    Platform::Sound::SetOutputKind(Platform::Sound::OutputKind::Default);
}

// Thrown in place of ending the process; it carries the exit code out of Initialize to the test.
struct ExitCalled {
    UINT code;
};
std::string boxText, boxCaption;
UINT boxStyle = 0;
// Stands in for the message box, keeps what it was given and answers OK at once, so the test never
// waits for a user.
int RecordBox(HWND, const char* text, const char* caption, UINT style) {
    boxText = text;
    boxCaption = caption;
    boxStyle = style;
    return IDOK;
}
// Must not return, since the code calling exit doesn't expect to go on. Throwing unwinds it back
// to the test instead.
void ThrowingExit(UINT code) {
    throw ExitCalled{code};
}

TEST(SoundEngineWithoutLibrary, TellsTheUserAndEndsTheProcess) {
    Platform::SetModuleAvailable("dsound.dll", false);
    auto previousBox = Platform::SetMessageBoxHook(RecordBox);
    auto previousExit = Platform::SetExitHook(ThrowingExit);
    UINT code = 0;
    try {
        ZK.Media.SoundEngine.Initialize();
    } catch (const ExitCalled& e) {
        code = e.code;
    }
    // The hooks and the library's availability are global, so they are put back before anything is
    // checked.
    Platform::SetExitHook(previousExit);
    Platform::SetMessageBoxHook(previousBox);
    Platform::SetModuleAvailable("dsound.dll", true);
    // If Initialize returned without calling exit, the code would still be 0 and this would fail.
    EXPECT_EQ(code, static_cast<UINT>(-1));
    // The box names the library this system lacks; no web page for Windows.
    EXPECT_EQ(boxCaption, "OpenAL Soft not installed");
    EXPECT_NE(boxText.find("libopenal1"), std::string::npos) << boxText;
    EXPECT_EQ(boxText.find("http"), std::string::npos) << boxText;
    EXPECT_EQ(boxText.find("DirectX"), std::string::npos) << boxText;
    EXPECT_EQ(boxStyle, MB_ICONERROR | MB_SYSTEMMODAL | MB_SETFOREGROUND);
}

} // namespace
