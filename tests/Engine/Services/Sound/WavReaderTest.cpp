// The RIFF/WAVE reader on byte fixtures: which chunks it walks, what it skips,
// and that no size from the file is trusted.
#include "SoundFixture.h"

using namespace SoundTest;

namespace {

// Every file here goes through the engine's own load path, by way of the fixture's Load, and the
// tests judge the reader by the buffer and format it leaves in the ZKSoundFile.
class WavReaderTest : public LoopbackSound {};

// Byte i is i * 7 + 1 modulo 256, so Samples(5) is 1, 8, 15, 22, 29. No value repeats within 256
// bytes, so a copy that starts at the wrong offset fails the comparison. A shorter run is always a
// prefix of a longer one.
Bytes Samples(int n) {
    Bytes b;
    for (int i = 0; i < n; ++i)
        b.push_back(static_cast<std::uint8_t>(i * 7 + 1));
    return b;
}

// 8-bit mono: one byte per frame, so every size is visible as it is.
Bytes Fmt8() {
    return Fmt(1, 1, 11025, 8);
}

struct Case {
    const char* name;
    Bytes file;
    long bufferBytes; // -1: no buffer
};

TEST_F(WavReaderTest, ChunkWalk) {
    // Seven bytes of content, so the chunk is odd and takes a pad byte. A walk that forgets the
    // pad looks for the next chunk one byte too early and misses fmt.
    Bytes list = Chunk("LIST", Bytes{'I', 'N', 'F', 'O', 'x', 'y', 'z'});
    Bytes data = Chunk("data", Samples(100));
    Bytes truncated = Riff({Fmt8(), data});
    // The RIFF header takes 12 bytes and the fmt chunk 24, so a cut at 30 falls inside the fmt
    // body, after 10 of its 16 bytes.
    truncated.resize(30);
    Bytes hugeData = Riff({Fmt8(), Chunk("data", Samples(100), 0x7FFFFFF0)});
    Bytes oddAtTheEnd = Riff({Fmt8(), Chunk("data", Samples(5))});
    oddAtTheEnd.pop_back(); // the file ends without the pad byte
    // A last argument to Riff or Chunk declares a size other than the real one. For example, 4 +
    // 24 covers only "WAVE" and the fmt chunk, so the data chunk after them lies outside the RIFF
    // size.
    const Case cases[] = {
        {"plain", Riff({Fmt8(), data}), 100},
        {"LIST before fmt is skipped", Riff({list, Fmt8(), data}), 100},
        {"LIST after data is never read", Riff({Fmt8(), data, Chunk("LIST", {}, 0x7FFFFFFF)}), 100},
        {"18-byte fmt", Riff({Fmt(1, 1, 11025, 8, 2), data}), 100},
        {"odd data n gives n+1", Riff({Fmt8(), Chunk("data", Samples(5))}), 6},
        {"data before fmt", Riff({data, Fmt8()}), -1},
        {"no fmt at all", Riff({data}), -1},
        {"not PCM", Riff({Fmt(3, 1, 11025, 32), data}), -1},
        {"fmt shorter than 16", Riff({Chunk("fmt ", Bytes(14, 1)), data}), -1},
        {"a chunk past the RIFF size", Riff({Chunk("junk", Bytes(4), 4000), Fmt8(), data}), -1},
        {"a chunk past the end of the file", Riff({Fmt8(), Chunk("junk", Bytes(4), 4000)}, 100000),
         -1},
        {"RIFF size ends before data", Riff({Fmt8(), data}, 4 + 24), -1},
        {"data size past the end is capped", Riff({Fmt8()}, 0x7FFFFFFF), -1},
        {"a huge data size holding 100 bytes", hugeData, -1},
        {"data of 0xFFFFFFFF bytes holding 16",
         Riff({Fmt8(), Chunk("data", Samples(16), 0xFFFFFFFF)}), -1},
        {"data one byte longer than the file", Riff({Fmt8(), Chunk("data", Samples(100), 101)}),
         -1},
        {"odd data without its pad byte", oddAtTheEnd, 6},
        {"truncated", truncated, -1},
        {"not RIFF", Bytes{'R', 'I', 'F', 'X', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, -1},
        {"not WAVE", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}, -1},
        {"empty", Bytes{}, -1},
        {"empty data", Riff({Fmt8(), Chunk("data", {})}), -1},
    };
    int index = 0;
    for (const Case& c : cases) {
        std::string name = "case" + std::to_string(index++) + ".wav";
        Zelkor::ZKSoundFile* file = Load(name, c.file);
        // Even a rejected file gives a file object. Rejection shows only as a null Buffer, so the
        // two are checked apart.
        ASSERT_TRUE(file) << c.name;
        if (c.bufferBytes < 0) {
            EXPECT_EQ(file->Buffer, nullptr) << c.name;
            continue;
        }
        ASSERT_TRUE(file->Buffer) << c.name;
        DSBCAPS caps = {};
        file->Buffer->GetCaps(&caps);
        EXPECT_EQ(caps.dwBufferBytes, DWORD(c.bufferBytes)) << c.name;
        void* bytes = nullptr;
        DWORD size = 0;
        // DSBLOCK_ENTIREBUFFER makes the lock ignore the byte count, hence the 0. A lock from
        // offset 0 can't wrap, so no second part is asked for.
        ASSERT_EQ(file->Buffer->Lock(0, 0, &bytes, &size, nullptr, nullptr, DSBLOCK_ENTIREBUFFER),
                  DS_OK);
        Bytes expected = Samples(c.bufferBytes > 100 ? 100 : int(c.bufferBytes));
        // Samples(6) would expect 36 as its sixth byte, which the file never held, so only the
        // five real samples are compared.
        if (c.bufferBytes == 6)
            expected = Samples(5); // the pad byte after them holds no sample
        EXPECT_EQ(std::memcmp(bytes, expected.data(), expected.size()), 0) << c.name;
        file->Buffer->Unlock(bytes, size, nullptr, 0);
        EXPECT_EQ(file->Format.nSamplesPerSec, 11025u) << c.name;
    }
}

TEST_F(WavReaderTest, MissingFileAndEmptyNameLoadNothing) {
    Zelkor::ZKSoundFile* file = Engine().LoadWAV("nowhere.wav");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Buffer, nullptr);
    // A file object without a buffer can still be passed on: making a sound from it gives null.
    EXPECT_EQ(Engine().Initialize2DSound(file, false), nullptr);
}

TEST_F(WavReaderTest, StereoFilesHaveNo3DBuffer) {
    // 3D buffers are mono, as in DirectSound: a stereo file gives no buffer.
    Zelkor::ZKSoundFile* file =
        Load("stereo.wav", Riff({Fmt(1, 2, 22050, 16), Chunk("data", Bytes(400))}));
    EXPECT_EQ(file->Buffer, nullptr);
}

} // namespace
