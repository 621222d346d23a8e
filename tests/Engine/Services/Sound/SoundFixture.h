// Shared set-up of the sound tests: WAV files built byte by byte, a sound
// engine brought up on OpenAL's loopback output (nothing needs a sound card),
// and measurements of what that output renders.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Services/Sound/ZK_Media.h"
#include "Services/Sound/ZK_SoundFile.h"
#include "Sound/SoundControl.h"
#include "Support/TempFolder.h"

namespace SoundTest {

using Bytes = std::vector<std::uint8_t>;

inline void PutU32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void PutU16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// A chunk with the given id and declared size (default: the payload's), the
// payload, and a pad byte when asked.
inline Bytes Chunk(const char* id, const Bytes& payload, long declared = -1, bool pad = true) {
    Bytes b(id, id + 4);
    PutU32(b, static_cast<std::uint32_t>(declared < 0 ? long(payload.size()) : declared));
    b.insert(b.end(), payload.begin(), payload.end());
    if (pad && (payload.size() & 1))
        b.push_back(0);
    return b;
}

inline Bytes Fmt(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                 int extra = 0) {
    Bytes b;
    std::uint16_t align = static_cast<std::uint16_t>(channels * bits / 8);
    PutU16(b, tag);
    PutU16(b, channels);
    PutU32(b, rate);
    PutU32(b, rate * align);
    PutU16(b, align);
    PutU16(b, bits);
    for (int i = 0; i < extra; ++i)
        b.push_back(0);
    return Chunk("fmt ", b);
}

// "RIFF" size "WAVE" and the chunks; the size counts what follows it unless given.
inline Bytes Riff(const std::vector<Bytes>& chunks, long declared = -1) {
    Bytes body{'W', 'A', 'V', 'E'};
    for (const Bytes& c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    Bytes b{'R', 'I', 'F', 'F'};
    PutU32(b, static_cast<std::uint32_t>(declared < 0 ? long(body.size()) : declared));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// 16-bit mono samples of a sine at the given frequency and level.
inline Bytes Tone(double seconds, std::uint32_t rate = 22050, double hz = 440, double level = 0.5) {
    Bytes b;
    int frames = static_cast<int>(seconds * rate);
    for (int i = 0; i < frames; ++i)
        PutU16(b, static_cast<std::uint16_t>(static_cast<std::int16_t>(
                      std::lround(32767 * level * std::sin(2 * M_PI * hz * i / rate)))));
    return b;
}

inline Bytes ToneWav(double seconds, std::uint32_t rate = 22050) {
    return Riff({Fmt(1, 1, rate, 16), Chunk("data", Tone(seconds, rate))});
}

inline void IgnoreFatal(const char*, const char*) {}

// The engine's sound on a loopback output, 3D on, in a temporary folder.
class LoopbackSound : public testing::Test {
protected:
    void SetUp() override {
        Platform::Sound::SetOutputKind(Platform::Sound::OutputKind::Loopback);
        Zelkor::ZK.RegisterErrorHandler(IgnoreFatal);
        Engine().Use3D = 1;
        ASSERT_EQ(Engine().Initialize(), 1);
    }
    void TearDown() override {
        Zelkor::ZK.DeleteAllResource(Zelkor::ZK_RESOURCE_SOUNDFILE);
        Engine().Close();
        Platform::Sound::SetOutputKind(Platform::Sound::OutputKind::Default);
    }

    static Zelkor::ZKSoundEngine& Engine() { return Zelkor::ZK.Media.SoundEngine; }

    Zelkor::ZKSoundFile* Load(const std::string& name, const Bytes& bytes) {
        TempFolder::Write(name, bytes);
        return Engine().LoadWAV(name);
    }

    // Interleaved left/right floats of the next frames of the mix.
    static std::vector<float> Render(int frames) {
        std::vector<float> out(static_cast<std::size_t>(frames) * 2);
        EXPECT_TRUE(Platform::Sound::RenderOutput(out.data(), frames));
        return out;
    }
    static double Rms(const std::vector<float>& stereo, int channel) {
        double sum = 0;
        std::size_t n = stereo.size() / 2;
        for (std::size_t i = 0; i < n; ++i)
            sum += double(stereo[2 * i + channel]) * stereo[2 * i + channel];
        return n ? std::sqrt(sum / double(n)) : 0;
    }

    TempFolder folder;
};

} // namespace SoundTest
