// Movies into textures: the texture renderer's frame copy and media types, and
// whole movies (AVIs the tests encode) played on the recording device with the
// manual movie clock: frames in the texture, completion, sound on and off,
// device loss, and files that are not movies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Direct3D/D3D9Control.h"
#include "MovieFixtures.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Services/Video/ZK_Movie.h"
#include "Sound/SoundControl.h"
#include "Support/RecordingEngine.h"
#include "Support/TempFolder.h"
#include "Video/VideoControl.h"

namespace {

using namespace Zelkor;
using Bytes = std::vector<std::uint8_t>;

// Stream times count units of 100 ns, so one frame of 0.1 s is 1,000,000.
constexpr LONGLONG FrameTime = 1000000; // 10 frames a second

// ---- The frame copy as a pure function ----------------------------------------------------------

struct CopyCase {
    // The picture's size in pixels. The source is always 24-bit, and format is that of the texture
    // it is copied into.
    int width, height;
    std::uint32_t format;
    int stride; // expected StrideOf(width)
};

// Source pixel (x, y counted from the bottom row) as B, G, R.
void SourcePixel(int x, int y, BYTE out[3]) {
    // Each channel depends on x and y in its own way, so swapped channels, a shifted column or an
    // unreversed row give wrong texels.
    out[0] = static_cast<BYTE>(x * 7 + y);
    out[1] = static_cast<BYTE>(x + y * 13);
    out[2] = static_cast<BYTE>(255 - x - y);
}

TEST(TextureRendererCopy, RowsReverseIntoThePictureAreaOnly) {
    // Source rows are 3 bytes a pixel, rounded up to a multiple of 4: 322 * 3 = 966 gives 968, 7 *
    // 3 = 21 gives 24. Format 16 is checked as four bytes a texel, format 1 as two.
    const CopyCase cases[] = {
        {320, 240, 16, 960}, {322, 3, 16, 968}, {5, 4, 16, 16}, {7, 3, 1, 24}, {320, 2, 1, 960}};
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " format " << c.format);
        ASSERT_EQ(ZKTextureRenderer::StrideOf(c.width), c.stride);
        // The bytes that pad a row keep 0xEE, which SourcePixel never overwrites.
        Bytes source(static_cast<std::size_t>(c.stride) * c.height, 0xEE);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                SourcePixel(x, y, &source[static_cast<std::size_t>(y) * c.stride + x * 3]);
        // A larger texture level: 6 texels more a row, 4 more rows, pitch padded.
        const int bytes = c.format == 16 ? 4 : 2;
        // The width 5 case in format 16 gives (5 + 6) * 4 + 8 = 52 bytes, well apart from its
        // source stride of 16. A copy that mixes up the two strides goes wrong from the second row
        // on.
        const int pitch = (c.width + 6) * bytes + 8;
        const int rows = c.height + 4;
        // The fill marks what the copy left alone: outside the picture every byte must still be
        // 0xCD afterwards.
        Bytes level(static_cast<std::size_t>(pitch) * rows, 0xCD);
        ZKTextureRenderer::CopyFrame(source.data(), c.stride, float(c.width), float(c.height),
                                     level.data(), pitch, c.format);
        int wrong = 0;
        // Columns run over the whole pitch, so the 8 padding bytes at the end of each row are
        // checked too. Mismatches are summed, which gives one failure a case and not one a texel.
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < pitch / bytes; ++column) {
                const BYTE* texel = &level[static_cast<std::size_t>(row) * pitch + column * bytes];
                if (row >= c.height || column >= c.width) {
                    for (int b = 0; b < bytes; ++b)
                        wrong += texel[b] != 0xCD;
                    continue;
                }
                BYTE in[3];
                SourcePixel(column, c.height - 1 - row, in); // texture row 0 is the top
                if (c.format == 16) {
                    wrong += texel[0] != in[0] || texel[1] != in[1] || texel[2] != in[2] ||
                             texel[3] != 255;
                } else {
                    // One alpha bit, which must be set, then the top five bits of red, green and
                    // blue. In the 7x3 case the first texel comes from source row 2 with B 2, G
                    // 26, R 253, which gives 0x8000 | 31 << 10 | 3 << 5 | 0 = 0xFC60.
                    std::uint16_t value;
                    std::memcpy(&value, texel, 2);
                    wrong +=
                        value != (0x8000 | (in[2] >> 3) << 10 | (in[1] >> 3) << 5 | (in[0] >> 3));
                }
            }
        EXPECT_EQ(wrong, 0);
    }
}

// ---- Media types and samples on a device --------------------------------------------------------

class FixedSample final : public IMediaSample {
public:
    // The reported length is separate from the buffer's real size, so a test can hand over a
    // sample that claims to be shorter than its memory.
    explicit FixedSample(Bytes data, LONG length) : bytes(std::move(data)), length(length) {}
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // Fixed counts, because the tests keep samples on the stack: Release must never delete one.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT GetPointer(BYTE** out) override {
        *out = bytes.data();
        return S_OK;
    }
    LONG GetSize() override { return static_cast<LONG>(bytes.size()); }
    // The sample carries no time stamps. The tests hand it straight to DoRenderSample, so no
    // schedule is involved.
    HRESULT GetTime(REFERENCE_TIME*, REFERENCE_TIME*) override { return E_NOTIMPL; }
    LONG GetActualDataLength() override { return length; }
    Bytes bytes;
    LONG length;
};

// Describes an uncompressed 24-bit picture, the kind the renderer accepts. A negative height means
// that the rows run top down. A nonzero formatLength cuts the format block short and must not
// exceed sizeof info, since that many bytes are read from it.
void VideoType(CMediaType& type, LONG width, LONG height, ULONG formatLength = 0) {
    VIDEOINFOHEADER info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biBitCount = 24;
    type.majortype = MEDIATYPE_Video;
    type.subtype = MEDIASUBTYPE_RGB24;
    type.formattype = FORMAT_VideoInfo;
    type.SetFormat(&info, formatLength ? formatLength : sizeof info);
}

// Runs each test on a fresh recording device, with a movie clock that moves only when the test
// says so. Frames can therefore be checked by number, with no waiting on real time.
class MovieTest : public testing::Test {
protected:
    void SetUp() override {
        window = RecordingEngine::Start(320, 240);
        ASSERT_NE(window, nullptr);
        // Several tests load broken files on purpose, so reported errors go to a handler that does
        // nothing.
        ZK.RegisterErrorHandler([](const char*, const char*) {});
        Platform::Sound::SetOutputKind(Platform::Sound::OutputKind::None);
        Platform::Video::SetClock(Platform::Video::ClockKind::Manual);
    }
    void TearDown() override {
        ZK.DeleteAllResource(ZK_RESOURCE_MOVIE); // graphs stop before the device goes
        ZK.RegisterErrorHandler(nullptr);
        RecordingEngine::Stop(window);
        // Clock and output kind are process-wide settings, so they are put back for the tests that
        // run after this one.
        Platform::Video::SetClock(Platform::Video::ClockKind::Real);
        Platform::Sound::SetOutputKind(Platform::Sound::OutputKind::Default);
    }

    static ZKMovie* Make(const char* name = "movie") {
        return static_cast<ZKMovie*>(ZK.CreateResource(name, ZK_RESOURCE_MOVIE));
    }
    // Moves the clock on by the given time, not to it: 5 and then 4 frames end at frame 9. Settle
    // must succeed before the texture is read, or the frame may not be there yet. A failed
    // assertion here leaves only this helper, and the test goes on with the failure recorded.
    static void Advance(LONGLONG time) {
        Platform::Video::AdvanceClock(time);
        ASSERT_TRUE(Platform::Video::Settle());
    }
    // B, G, R, A of a texel of the movie's texture.
    static std::uint32_t Texel(ZKMovie* movie, int x, int y) {
        // Reads four bytes a texel, so it fits only a 32-bit texture. Without a texture or a lock
        // it gives 0xDEADBEEF, whose brightness is (239 + 190 + 173) / 3 = 200: neither above 200
        // nor below 40, so each check in ExpectBar fails on it.
        D3DLOCKED_RECT locked{};
        if (!movie->D3DTexture ||
            FAILED(movie->D3DTexture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
            return 0xDEADBEEF;
        std::uint32_t value;
        std::memcpy(&value, static_cast<BYTE*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
        movie->D3DTexture->UnlockRect(0);
        return value;
    }
    static int Brightness(std::uint32_t texel) {
        // The mean of blue, green and red. Alpha is left out, as it is 255 for black texels too.
        return int((texel & 0xFF) + ((texel >> 8) & 0xFF) + ((texel >> 16) & 0xFF)) / 3;
    }
    // The bar of that frame shows where the fixture drew it, on the middle row.
    static void ExpectBar(ZKMovie* movie, const MovieFixtures::BarMovie& fixture, int frame) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        // Frame 5 has its left edge at 20, so x 24 must be bright and x 14 and 34 dark. The dark
        // points keep some distance from the edges, which the lossy coding can blur.
        const int left = MovieFixtures::BarLeft(fixture, frame);
        const int y = fixture.height / 2;
        EXPECT_GT(Brightness(Texel(movie, left + fixture.barWidth / 2, y)), 200);
        // Near the picture's left side there is no room for a dark point: frames 0 and 1, with
        // edges at 0 and 4, skip this check.
        if (left >= 8) {
            EXPECT_LT(Brightness(Texel(movie, left - 6, y)), 40);
        }
        if (left + fixture.barWidth + 6 < fixture.width) {
            EXPECT_LT(Brightness(Texel(movie, left + fixture.barWidth + 6, y)), 40);
        }
    }

    TempFolder folder;
    HWND window = nullptr;
};

TEST_F(MovieTest, TheRendererTakesVideoInfoRgb24Only) {
    auto* renderer = new ZKTextureRenderer(Make(), nullptr);
    CMediaType rgb;
    VideoType(rgb, 320, 240);
    EXPECT_EQ(renderer->CheckMediaType(&rgb), S_OK);
    CMediaType other;
    VideoType(other, 320, 240);
    // Any GUID other than RGB24 would do as the subtype. A wrong subtype and a wrong format type
    // give different error codes, so each is changed alone.
    other.subtype = MEDIATYPE_Audio;
    EXPECT_EQ(renderer->CheckMediaType(&other), E_FAIL);
    CMediaType wave;
    VideoType(wave, 320, 240);
    wave.formattype = FORMAT_WaveFormatEx;
    EXPECT_EQ(renderer->CheckMediaType(&wave), E_INVALIDARG);
    // The renderer is a reference-counted COM object, so it is released and never deleted.
    renderer->Release();
}

TEST_F(MovieTest, SetMediaTypeMakesTheTextureFromTheAbsoluteHeight) {
    ZKMovie* movie = Make("clip");
    auto* renderer = new ZKTextureRenderer(movie, nullptr);
    CMediaType topDown;
    // The negative height marks a top-down picture. The sizes below must come out positive, and
    // the pitch is 322 * 3 = 966 rounded up to 968.
    VideoType(topDown, 322, -240);
    ASSERT_EQ(renderer->SetMediaType(&topDown), S_OK);
    EXPECT_EQ(renderer->PictureWidth, 322);
    EXPECT_EQ(renderer->PictureHeight, 240);
    EXPECT_EQ(renderer->SourcePitch, 968);
    EXPECT_EQ(movie->PictureWidth, 322.0f);
    EXPECT_EQ(movie->PictureHeight, 240.0f);
    ASSERT_NE(movie->Texture, nullptr);
    // The texture is registered as a resource under the movie's own name, which is how other code
    // can find it.
    EXPECT_EQ(ZK.FindResource("clip", ZK_RESOURCE_TEXTURE), movie->Texture);
    // Only a lower bound, because the texture may be larger than the picture. The picture's own
    // size is kept beside it.
    EXPECT_GE(movie->TextureWidth, 322.0f);
    EXPECT_GE(movie->TextureHeight, 240.0f);
    EXPECT_EQ(movie->TextureFormat, 16u);
    EXPECT_EQ(movie->D3DTexture, movie->Texture->D3DTexture);

    // A format block too short for the header, or no picture at all: no texture.
    CMediaType shortBlock, empty;
    // Twenty bytes end long before the bitmap header's sizes, so the renderer has to check the
    // block's length before it reads them.
    VideoType(shortBlock, 320, 240, 20);
    VideoType(empty, 0, 240);
    EXPECT_NE(renderer->SetMediaType(&shortBlock), S_OK);
    EXPECT_NE(renderer->SetMediaType(&empty), S_OK);
    renderer->Release();
}

TEST_F(MovieTest, ASampleShorterThanThePictureIsDropped) {
    ZKMovie* movie = Make();
    auto* renderer = new ZKTextureRenderer(movie, nullptr);
    CMediaType type;
    VideoType(type, 8, 4);
    ASSERT_EQ(renderer->SetMediaType(&type), S_OK);
    // A row is 8 * 3 = 24 bytes and there are 4 rows, so 96 in all. The short sample owns all 96
    // bytes but reports 95.
    const LONG full = 24 * 4;
    FixedSample shortSample(Bytes(full, 0xFF), full - 1);
    EXPECT_EQ(renderer->DoRenderSample(&shortSample), E_FAIL);
    // A short sample is dropped whole: not even the rows it does hold reach the texture.
    EXPECT_NE(Texel(movie, 0, 0), 0xFFFFFFFFu);
    FixedSample whole(Bytes(full, 0xFF), full);
    EXPECT_EQ(renderer->DoRenderSample(&whole), S_OK);
    // The corner texel farthest from the origin, so the copy must have covered the full width and
    // height. White source bytes and an alpha of 255 give all ones.
    EXPECT_EQ(Texel(movie, 7, 3), 0xFFFFFFFFu);
    EXPECT_TRUE(movie->FramePending);
    renderer->Release();
}

// ---- Whole movies ------------------------------------------------------------------------------

TEST_F(MovieTest, TheBarOfEachFrameShowsInTheTexture) {
    MovieFixtures::BarMovie fixture;
    ASSERT_TRUE(MovieFixtures::WriteBarMovie("bar.avi", fixture));
    ZKMovie* movie = Make();
    movie->Initialize("bar.avi", false, false);
    ASSERT_NE(movie->Texture, nullptr);
    EXPECT_EQ(movie->PictureWidth, 64.0f);
    EXPECT_EQ(movie->PictureHeight, 48.0f);
    EXPECT_EQ(ZK.Settings.MipLevels, -1); // restored after the build
    // A single level, since new frames are written to level 0 only and smaller levels would keep
    // old pictures.
    EXPECT_EQ(movie->Texture->D3DTexture->GetLevelCount(), 1u);
    // Ten frames of 1,000,000 units. The tolerance is a tenth of a frame.
    EXPECT_NEAR(movie->GetLength(), 1e7f, 1e5f);
    // No time passes, but the call still waits for the graph to settle, so the first frame is in
    // the texture.
    Advance(0);
    ExpectBar(movie, fixture, 0);
    Advance(5 * FrameTime);
    ExpectBar(movie, fixture, 5);
    EXPECT_NEAR(movie->GetPosition(), 5e6f, 1.0f);
    Advance(4 * FrameTime);
    ExpectBar(movie, fixture, 9);
    // Update takes note of the delivered frame and clears the flag that DoRenderSample sets.
    movie->Update();
    EXPECT_FALSE(movie->FramePending);

    // A seek back from frame 9. The clock isn't moved, so the frame at the new position has to
    // appear because of the seek alone.
    movie->SetPosition(3.0 * FrameTime);
    ASSERT_TRUE(Platform::Video::Settle());
    ExpectBar(movie, fixture, 3);
}

TEST_F(MovieTest, CompletionLoopsOrEndsUpdating) {
    MovieFixtures::BarMovie fixture;
    ASSERT_TRUE(MovieFixtures::WriteBarMovie("bar.avi", fixture));
    struct {
        bool looping;
    } cases[] = {{true}, {false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.looping ? "looping" : "once");
        ZKMovie* movie = Make(c.looping ? "loop" : "once");
        movie->Initialize("bar.avi", false, c.looping);
        // One frame more than the movie's ten. The position stops at the length and doesn't run on
        // to 11 frames.
        Advance(11 * FrameTime);
        EXPECT_FLOAT_EQ(movie->GetPosition(), movie->GetLength());
        // The end of the movie is acted on here, not when the clock passes it: the position above
        // still stands at the end, and only this call rewinds the looping movie or clears Active.
        movie->Update();
        ASSERT_TRUE(Platform::Video::Settle());
        if (c.looping) {
            EXPECT_EQ(movie->Active, 1);
            EXPECT_EQ(movie->GetPosition(), 0.0f);
            ExpectBar(movie, fixture, 0);
        } else {
            EXPECT_EQ(movie->Active, 0);
            EXPECT_FLOAT_EQ(movie->GetPosition(), movie->GetLength());
            movie->Play(); // from the start again
            ASSERT_TRUE(Platform::Video::Settle());
            EXPECT_EQ(movie->GetPosition(), 0.0f);
            ExpectBar(movie, fixture, 0);
        }
        // The movie goes before the next case starts, so its graph can't respond to the next
        // Advance.
        ZK.DeleteResource(movie);
    }
}

TEST_F(MovieTest, SoundPlaysUnlessItIsOff) {
    // Replaces the None that SetUp chose. The mixed sound can then be read back with RenderOutput.
    Platform::Sound::SetOutputKind(Platform::Sound::OutputKind::Loopback);
    MovieFixtures::BarMovie fixture;
    ASSERT_TRUE(MovieFixtures::WriteBarMovie("bar.avi", fixture));
    for (bool sound : {true, false}) {
        SCOPED_TRACE(sound ? "sound" : "silent");
        ZKMovie* movie = Make();
        movie->Initialize("bar.avi", sound, false);
        ASSERT_NE(movie->Texture, nullptr);
        Advance(5 * FrameTime);
        IBaseFilter* renderer = nullptr;
        // The sound renderer is in the graph in both rounds, so finding it proves nothing. What
        // tells them apart is whether its input pin is connected.
        ASSERT_EQ(movie->Graph->FindFilterByName(L"Default DirectSound Device", &renderer), S_OK);
        IEnumPins* pins = nullptr;
        IPin* pin = nullptr;
        IPin* peer = nullptr;
        renderer->EnumPins(&pins);
        ASSERT_EQ(pins->Next(1, &pin, nullptr), S_OK);
        EXPECT_EQ(pin->ConnectedTo(&peer) == S_OK, sound);
        // ConnectedTo sets no peer on an unconnected pin, so there is nothing to release in the
        // silent round.
        if (peer)
            peer->Release();
        pin->Release();
        pins->Release();
        renderer->Release();
        // Silent: no source is queued and the output is not even open.
        EXPECT_EQ(Platform::Sound::OutputOpen(), sound);
        if (sound) {
            // Room for 4096 frames of two channels. The fixture's tone peaks at 12000 / 32768,
            // about 0.37, so a limit of 0.1 tells it from silence and leaves room for mixing.
            std::vector<float> out(4096 * 2);
            ASSERT_TRUE(Platform::Sound::RenderOutput(out.data(), 4096));
            float peak = 0;
            for (float v : out)
                peak = std::max(peak, std::abs(v));
            EXPECT_GT(peak, 0.1f);
        }
        // Deleting the movie must also close the output, because the silent round expects to find
        // it closed.
        ZK.DeleteResource(movie);
    }
}

TEST_F(MovieTest, AfterAResetMaterialsHoldTheNewTextureAtTheOldPosition) {
    MovieFixtures::BarMovie fixture;
    ASSERT_TRUE(MovieFixtures::WriteBarMovie("bar.avi", fixture));
    ZKMovie* movie = Make("intro");
    movie->Initialize("bar.avi", false, true);
    ASSERT_NE(movie->Texture, nullptr);
    auto* other = static_cast<ZKTexture*>(ZK.CreateResource("other", ZK_RESOURCE_TEXTURE));
    auto* material = static_cast<ZKMaterial*>(ZK.CreateResource("screen", ZK_RESOURCE_MATERIAL));
    auto* untouched = static_cast<ZKMaterial*>(ZK.CreateResource("plain", ZK_RESOURCE_MATERIAL));
    // The movie's texture sits in one slot and a foreign texture in another slot of the same
    // material. This shows that the reset swaps single slots and not whole materials.
    material->StageTextures[2] = movie->Texture;
    material->StageTextures[5] = other;
    untouched->StageTextures[0] = other;
    Advance(6 * FrameTime);

    // The engine believes the device is lost while the device says it can be reset. In that state
    // TestDeviceCooperativeLevel carries out the reset, and 1 is its answer for success.
    ZK.DeviceLost = 1;
    Platform::D3D9::SetDeviceState(Platform::D3D9::DeviceState::NotReset);
    ASSERT_EQ(ZK.TestDeviceCooperativeLevel(), 1);

    ASSERT_NE(movie->Texture, nullptr);
    EXPECT_EQ(ZK.FindResource("intro", ZK_RESOURCE_TEXTURE), movie->Texture);
    // The movie's new texture and "other". A third would mean that the reset left the old texture
    // registered.
    EXPECT_EQ(ZK.Textures.GetNumResources(), 2); // the old one went
    EXPECT_EQ(material->StageTextures[2], movie->Texture);
    EXPECT_EQ(material->StageTextures[5], other);
    EXPECT_EQ(untouched->StageTextures[0], other);
    EXPECT_EQ(movie->PreviousTexture, movie->Texture);
    // The position outlives the reset: 6 frames are 6e6 units, and the bar of frame 6 must be
    // drawn again in the new texture.
    EXPECT_NEAR(movie->GetPosition(), 6e6f, 1.0f);
    ASSERT_TRUE(Platform::Video::Settle());
    ExpectBar(movie, fixture, 6);
}

TEST_F(MovieTest, WhileTheDeviceIsLostNoMaterialHoldsTheDeletedTexture) {
    MovieFixtures::BarMovie fixture;
    ASSERT_TRUE(MovieFixtures::WriteBarMovie("bar.avi", fixture));
    ZKMovie* movie = Make("intro");
    movie->Initialize("bar.avi", false, true);
    ASSERT_NE(movie->Texture, nullptr);
    auto* kept = static_cast<ZKMaterial*>(ZK.CreateResource("kept", ZK_RESOURCE_MATERIAL));
    auto* gone = static_cast<ZKMaterial*>(ZK.CreateResource("gone", ZK_RESOURCE_MATERIAL));
    // Two slots of one material hold the same texture, so the search can't stop at a material's
    // first match.
    kept->StageTextures[1] = kept->StageTextures[7] = movie->Texture;
    gone->StageTextures[0] = movie->Texture;

    // Called directly instead of through a device reset, so the test can look at the materials
    // between the two halves. The texture is gone at this point, and a slot that still held it
    // would dangle.
    movie->OnLostDevice();
    EXPECT_EQ(kept->StageTextures[1], nullptr);
    EXPECT_EQ(kept->StageTextures[7], nullptr);
    EXPECT_EQ(gone->StageTextures[0], nullptr);
    // A material deleted before the reset is not written to.
    ZK.DeleteResource(gone);
    movie->OnResetDevice();
    ASSERT_NE(movie->Texture, nullptr);
    EXPECT_EQ(kept->StageTextures[1], movie->Texture);
    EXPECT_EQ(kept->StageTextures[7], movie->Texture);
    // The list of emptied slots is used up by the reset. Entries left in it would be filled again
    // at the next one.
    EXPECT_TRUE(movie->EmptiedSlots.empty());
}

// ---- Files that are not (whole) movies ----------------------------------------------------------

Bytes ReadAll(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Zeroes the picture size in the AVI's main header and the video's format.
Bytes WithoutPictureSize(Bytes avi) {
    // Gives the offset of a tag's first occurrence, or the size of the file if the tag is absent.
    auto find = [&](const char* tag) {
        return std::search(avi.begin(), avi.end(), tag, tag + 4) - avi.begin();
    };
    // The first strf belongs to the video, because WriteBarMovie adds that stream before the
    // sound.
    const std::size_t avih = find("avih"), strf = find("strf");
    // The 8 skips a chunk's tag and size. Width and height are at 32 and 36 in the main header,
    // and at 4 and 8 in the bitmap header. The check on the file's size also covers a tag that
    // wasn't found.
    for (std::size_t at : {avih + 8 + 32, avih + 8 + 36, strf + 8 + 4, strf + 8 + 8})
        if (at + 4 <= avi.size())
            std::fill_n(avi.begin() + at, 4, 0);
    return avi;
}

TEST_F(MovieTest, FilesThatAreNotMoviesGiveNoTextureAndNoCrash) {
    MovieFixtures::BarMovie fixture;
    ASSERT_TRUE(MovieFixtures::WriteBarMovie("bar.avi", fixture));
    const Bytes avi = ReadAll("bar.avi");
    // Bytes from a fixed formula, so they look random but are the same on every run and a failure
    // can be repeated.
    Bytes garbage(20000);
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
    TempFolder::Write("garbage.avi", garbage);
    TempFolder::Write("empty.avi", Bytes{});
    // The first 60 percent holds the headers and the first frames but not the index, which an AVI
    // keeps at its end. This much is still expected to play.
    TempFolder::Write("truncated.avi", Bytes(avi.begin(), avi.begin() + avi.size() * 6 / 10));
    // The first 200 bytes hold no frame at all.
    TempFolder::Write("header.avi", Bytes(avi.begin(), avi.begin() + 200));
    TempFolder::Write("nosize.avi", WithoutPictureSize(avi));
    const struct {
        const char* file;
        // With -1 the outcome is left open, and the case only checks that the calls below return.
        int texture; // 1 made, 0 none, -1 either
    } cases[] = {{"garbage.avi", 0},   {"empty.avi", 0},  {"missing.avi", 0},
                 {"truncated.avi", 1}, {"header.avi", 0}, {"nosize.avi", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Movie and file share a name, so the lookup below would find a texture that a failed
        // build left registered.
        ZKMovie* movie = Make(c.file);
        movie->Initialize(c.file, true, false);
        if (c.texture >= 0) {
            EXPECT_EQ(movie->Texture != nullptr, c.texture == 1);
        }
        if (!movie->Texture) {
            EXPECT_EQ(ZK.FindResource(c.file, ZK_RESOURCE_TEXTURE), nullptr);
        }
        // Twice the length of the whole movie, so Update also meets a truncated movie that has
        // already run out.
        Advance(20 * FrameTime);
        movie->Update();
        // The results are ignored on purpose. Each control must simply return, whether Initialize
        // built a graph or not.
        movie->Play();
        movie->Pause();
        movie->SetPosition(1e6);
        movie->GetPosition();
        movie->GetLength();
        movie->Stop();
        ZK.DeleteResource(movie);
    }
}

TEST_F(MovieTest, AMovieWithoutFramesCompletesAtOnce) {
    MovieFixtures::BarMovie fixture;
    // With no frames the fixture's drawing loop never runs, so the AVI has headers and a trailer
    // around an empty video stream.
    fixture.frames = 0;
    fixture.sound = false;
    ASSERT_TRUE(MovieFixtures::WriteBarMovie("none.avi", fixture));
    ZKMovie* movie = Make();
    movie->Initialize("none.avi", false, false);
    Advance(FrameTime);
    // Completion is handled in Update, so an ended movie turns inactive only through these calls.
    for (int i = 0; i < 3; ++i)
        movie->Update();
    // Whether or not the empty stream makes a texture, a running graph ends.
    if (movie->Graph) {
        EXPECT_EQ(movie->Active, 0);
    }
}

} // namespace
