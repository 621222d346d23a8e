// The music player on its graph (an MP3 tone made by the test, played on the
// loopback output), and the players and mixer this platform reports absent.
#include "MediaFixtures.h"
#include "SoundFixture.h"

using namespace SoundTest;
using Zelkor::ZK;

namespace {

// Plays short generated files through the global music player and judges the result by return
// codes, the graph's own interfaces and the level of the rendered output. The loopback output has
// to be chosen before the player is initialized, and the player is shut down before the default
// output comes back. Sound advances only as Render pulls frames, so a test moves playback time by
// rendering, and looping also needs a call to Update. The last two tests use no fixture and check
// the CD, DirectMusic and mixer calls directly.
class MusicTest : public testing::Test {
protected:
    void SetUp() override {
        Platform::Sound::SetOutputKind(Platform::Sound::OutputKind::Loopback);
        ASSERT_TRUE(MediaFixtures::WriteMp3Tone("tone.mp3", 0.5));
        ASSERT_TRUE(SUCCEEDED(Mp3().Initialize()));
    }
    void TearDown() override {
        Mp3().Shutdown();
        Platform::Sound::SetOutputKind(Platform::Sound::OutputKind::Default);
    }
    static Zelkor::ZKMP3& Mp3() { return ZK.Media.MP3; }
    // The position is in units of 100 ns. It starts at -1, so a call that writes nothing can't
    // pass for the start of the file.
    static LONGLONG Position() {
        LONGLONG position = -1;
        Mp3().Seeking->GetCurrentPosition(&position);
        return position;
    }
    static std::vector<float> Render(int frames) {
        std::vector<float> out(static_cast<std::size_t>(frames) * 2);
        EXPECT_TRUE(Platform::Sound::RenderOutput(out.data(), frames));
        return out;
    }
    // Root mean square over both channels together, 0 for an empty buffer. A sine of amplitude 0.5
    // at full gain gives about 0.35.
    static double Level(const std::vector<float>& out) {
        double sum = 0;
        for (float v : out)
            sum += double(v) * v;
        return out.empty() ? 0 : std::sqrt(sum / double(out.size()));
    }

    TempFolder folder;
};

TEST_F(MusicTest, PlaysAndItsVolumeFollowsTheMusicTable) {
    EXPECT_EQ(Mp3().Play("tone.mp3", false), 0);
    EXPECT_TRUE(Mp3().IsPlaying());
    ASSERT_TRUE(Mp3().BasicAudio);
    EXPECT_GT(Level(Render(4096)), 0.05);
    // Volumes from 0 to 1 become hundredths of a decibel. The value 2 gives the same 0 as 1, so
    // too large a volume is clamped, and 0 gives the DirectShow minimum of -10000.
    const struct {
        float volume;
        LONG hundredths;
    } cases[] = {{0.5f, -709}, {0.0f, -10000}, {2.0f, 0}, {1.0f, 0}};
    for (const auto& c : cases) {
        Mp3().SetVolume(c.volume);
        // Starts at 1, which no case expects, so a call that leaves it alone fails the check.
        LONG volume = 1;
        Mp3().BasicAudio->get_Volume(&volume);
        EXPECT_EQ(volume, c.hundredths) << c.volume;
    }
    Mp3().SetVolume(0.0f);
    Render(1024); // the mixer ramps a gain change over one update
    EXPECT_LT(Level(Render(2048)), 1e-4);
}

TEST_F(MusicTest, AMissingFileReturnsTwoAndTheOldMusicPlaysOn) {
    ASSERT_EQ(Mp3().Play("tone.mp3", true), 0);
    Render(2048);
    // The failed call must leave the old graph alone: the name stays, the output is still audible
    // and the position goes on growing.
    EXPECT_EQ(Mp3().Play("missing.mp3", false), 2);
    EXPECT_TRUE(Mp3().IsPlaying());
    EXPECT_EQ(Mp3().FileName, "tone.mp3");
    LONGLONG before = Position();
    EXPECT_GT(Level(Render(4096)), 0.05);
    EXPECT_GT(Position(), before);
}

TEST_F(MusicTest, ANewFileReplacesThePreviousOne) {
    ASSERT_TRUE(MediaFixtures::WriteMp3Tone("long.mp3", 2.0));
    ASSERT_EQ(Mp3().Play("tone.mp3", false), 0);
    Render(4096);
    ASSERT_EQ(Mp3().Play("long.mp3", false), 0);
    LONGLONG duration = 0;
    Mp3().Seeking->GetDuration(&duration);
    // The length tells the two files apart, 2 s against 0.5 s. The tolerance covers the silence
    // that fills up the last MPEG frame.
    EXPECT_NEAR(double(duration) / 1e7, 2.0, 0.1);
    EXPECT_LT(Position(), 1000000); // started from the top
    // Three plays in one graph: still one sound.
    ASSERT_EQ(Mp3().Play("tone.mp3", false), 0);
    // One tone at full gain measures about 0.35 and two in phase about 0.71, so a limit of 0.5
    // shows a second one still playing.
    EXPECT_LT(Level(Render(4096)), 0.5);
}

TEST_F(MusicTest, LoopingRewindsAtTheStopPosition) {
    ASSERT_EQ(Mp3().Play("tone.mp3", true), 0);
    LONGLONG stop = 0;
    Mp3().Seeking->GetStopPosition(&stop);
    Render(44100); // past the end
    // Rendering past the end leaves the position at the stop position. The rewind is done by
    // Update, so looping music needs regular Update calls.
    ASSERT_EQ(Position(), stop);
    Mp3().Update();
    EXPECT_LT(Position(), 1000000);
    Render(4096);
    EXPECT_GT(Position(), 0);
    EXPECT_GT(Level(Render(4096)), 0.05);
}

TEST_F(MusicTest, AFileThatDoesNotPlayIsAFailure) {
    // The file exists but holds no MPEG sync bytes, so opening it gets further than for a missing
    // file and must still end in a failure.
    TempFolder::Write("noise.mp3", std::string(3000, 'x'));
    EXPECT_NE(Mp3().Play("noise.mp3", false), 0);
    EXPECT_FALSE(Mp3().IsPlaying());
}

TEST_F(MusicTest, PcmWaveFilesPlayAndOtherWavesAreRefused) {
    const Bytes tone = Tone(0.5);
    Bytes cut = Riff({Fmt(1, 1, 22050, 16), Chunk("data", tone)});
    // The whole file is 22094 bytes: 44 of headers and 22050 of samples. The cut leaves 11047, so
    // 11003 sample bytes remain, about a quarter of a second and more than the render below needs.
    cut.resize(cut.size() / 2); // the data chunk says more than the file holds
    const struct {
        const char* name;
        Bytes bytes;
        bool plays;
    } cases[] = {
        {"mono.wav", Riff({Fmt(1, 1, 22050, 16), Chunk("data", tone)}), true},
        {"cut.wav", cut, true},
        {"eight_bit.wav", Riff({Fmt(1, 1, 22050, 8), Chunk("data", tone)}), false},
        {"adpcm.wav", Riff({Fmt(2, 1, 22050, 16), Chunk("data", tone)}), false},
        {"no_data.wav", Riff({Fmt(1, 1, 22050, 16)}), false},
        {"no_format.wav", Riff({Chunk("data", tone)}), false},
        {"six_channels.wav", Riff({Fmt(1, 6, 22050, 16), Chunk("data", tone)}), false},
    };
    for (const auto& c : cases) {
        TempFolder::Write(c.name, c.bytes);
        EXPECT_EQ(Mp3().Play(c.name, false) == 0, c.plays) << c.name;
        EXPECT_EQ(Mp3().IsPlaying(), c.plays) << c.name;
        if (c.plays) {
            EXPECT_GT(Level(Render(4096)), 0.05) << c.name;
        }
        // Stops the file before the next case, so that a refused file can't seem to play because
        // of the one before it.
        Mp3().Stop();
    }
}

// Absent devices answer with plain failure values: false from the play calls, no tracks, -1 as the
// CD volume and 0 from setting it. SetWaveVolume, by contrast, returns 1 when it succeeds.
TEST(MediaAbsent, DirectMusicCdAndTheMixerCdLine) {
    EXPECT_FALSE(ZK.Media.DirectMusic.Initialize());
    ZK.Media.CDMusic.Initialize();
    EXPECT_EQ(ZK.Media.CDMusic.NumTracks, 0);
    EXPECT_FALSE(ZK.Media.CDMusic.Play(1));
    EXPECT_FALSE(ZK.Media.CDMusic.Next());
    EXPECT_FALSE(ZK.Media.CDMusic.Previous());
    EXPECT_FLOAT_EQ(ZK.Media.Mixer.GetCDVolume(), -1.0f);
    EXPECT_EQ(ZK.Media.Mixer.SetCDVolume(0.5f), 0);
}

TEST(MediaMixer, WaveVolumeIsTheOutputsGain) {
    Zelkor::ZKAudioMixer& mixer = ZK.Media.Mixer;
    float before = mixer.GetWaveVolume();
    // A volume above 1 is refused with 0 and the old value stays; it isn't clamped as the music
    // volume is.
    EXPECT_EQ(mixer.SetWaveVolume(1.5f), 0);
    EXPECT_FLOAT_EQ(mixer.GetWaveVolume(), before);
    EXPECT_EQ(mixer.SetWaveVolume(0.25f), 1);
    // The volume is also kept as a 16-bit number, 65535 at full volume, whose steps are about
    // 0.000015. The tolerance leaves room for that rounding.
    EXPECT_NEAR(Platform::Sound::GetMasterGain(), 0.25f, 1e-4);
    EXPECT_EQ(mixer.SetWaveVolume(1.0f), 1);
    EXPECT_EQ(mixer.WaveValue, 65535u);
    EXPECT_FLOAT_EQ(mixer.GetWaveVolume(), 1.0f);
}

} // namespace
