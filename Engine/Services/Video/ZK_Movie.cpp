// The movie resource: building, running and tearing down its graph, playback
// control, completion handling and the device-loss cycle; and the texture
// renderer that makes the movie's texture when the graph connects and copies
// each frame into it under the movie's lock.
#include "Services/Video/ZK_Movie.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "Core/Base/ZK_Interop.h"
#include "Core/Engine/ZK_Engine.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"

namespace Zelkor {

namespace {

// Bytes a texel of the level takes, for the formats a movie texture can have.
int LevelBytes(D3DFORMAT format) {
    // DoRenderSample compares this size with the one the movie's TextureFormat calls for. The 0
    // for other formats matches neither 4 nor 2, so frames for such a level are dropped.
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        return 4;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_R5G6B5:
        return 2;
    default:
        return 0;
    }
}

// The mip-level count for new textures is 1 while a movie builds its graph:
// frames reach level 0 only.
class SingleMipLevel {
public:
    // Restoring in the destructor brings the caller's count back on every way out of the scope.
    // Both users wrap it in a block of its own, so that it spans just the graph build.
    SingleMipLevel() : saved_(ZK.Settings.MipLevels) { ZK.Settings.MipLevels = 1; }
    ~SingleMipLevel() { ZK.Settings.MipLevels = saved_; }

private:
    int saved_;
};

} // namespace

// ---- ZKTextureRenderer -------------------------------------------------------------------------

ZKTextureRenderer::ZKTextureRenderer(ZKMovie* movie, HRESULT* result)
    : CBaseVideoRenderer(CLSID_TextureRenderer, "", nullptr, result), Movie(movie) {}

std::int32_t ZKTextureRenderer::StrideOf(std::int32_t width) {
    // Rows of an RGB24 bitmap are padded to four bytes. A width of 5 takes 15 bytes and gives (15
    // + 3) & ~3 = 16; a width of 4 takes 12 and stays at 12.
    return (width * 3 + 3) & ~3;
}

// Only RGB24 with a VIDEOINFOHEADER format is accepted, because SetMediaType reads that header and
// CopyFrame steps three bytes a pixel. Refusing other types makes the graph builder look for a
// filter that converts to this one.
HRESULT ZKTextureRenderer::CheckMediaType(const CMediaType* type) {
    if (!type || !IsEqualGUID(*type->FormatType(), FORMAT_VideoInfo))
        return E_INVALIDARG;
    if (IsEqualGUID(*type->Type(), MEDIATYPE_Video) &&
        IsEqualGUID(*type->Subtype(), MEDIASUBTYPE_RGB24))
        return S_OK;
    return E_FAIL;
}

HRESULT ZKTextureRenderer::SetMediaType(const CMediaType* type) {
    // The header is read only when the format block holds one.
    if (!type || !type->Format() || type->FormatLength() < sizeof(VIDEOINFOHEADER))
        return E_INVALIDARG;
    const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(type->Format());
    const LONG width = info->bmiHeader.biWidth;
    const LONG height = info->bmiHeader.biHeight;
    // The minimum LONG is ruled out before std::labs, which cannot represent its positive value.
    // With both sides at most 16384, the largest frame is 49152 * 16384 = 805306368 bytes, which
    // still fits the 32-bit sizes used for samples.
    if (width <= 0 || height == 0 || height == std::numeric_limits<LONG>::min() || width > 16384 ||
        std::labs(height) > 16384)
        return -1;
    PictureWidth = width;
    PictureHeight = static_cast<std::int32_t>(std::labs(height));
    SourcePitch = StrideOf(PictureWidth);

    ZK.SetTextureFormat(16);
    ZKSurface* surface = ZK.CreateSurface(PictureWidth, PictureHeight, D3DFMT_P8);
    // AddTexture has not taken the surface over yet, so this path must delete it itself.
    if (!surface || !surface->Surface) {
        ZK.DeleteSurface(surface);
        return -1;
    }
    ZKTexture* texture = ZK.AddTexture(Movie->Name.c_str(), surface); // frees the surface
    if (!texture || !texture->D3DTexture) {
        if (texture)
            ZK.DeleteResource(texture);
        return -1;
    }
    // The movie's fields change only after every step above has succeeded. The texture's size is
    // kept apart from the picture's because the picture may cover just part of it; CopyFrame fills
    // that part alone.
    Movie->PictureWidth = static_cast<float>(PictureWidth);
    Movie->PictureHeight = static_cast<float>(PictureHeight);
    Movie->TextureWidth = static_cast<float>(texture->Width);
    Movie->TextureHeight = static_cast<float>(texture->Height);
    Movie->Texture = texture;
    Movie->D3DTexture = texture->D3DTexture;
    Movie->TextureFormat = texture->Format;
    return S_OK;
}

void ZKTextureRenderer::CopyFrame(const BYTE* source, std::int32_t stride, float width,
                                  float height, BYTE* destination, INT pitch,
                                  std::uint32_t format) {
    const int rows = static_cast<int>(height);
    // Source row 0 is the picture's bottom row: it goes to texture row rows - 1.
    BYTE* row = destination + static_cast<std::ptrdiff_t>(rows - 1) * pitch;
    // The output row starts at the last picture row and moves up by one pitch while the source
    // moves down. With 240 rows and a pitch of 1024 the first write is at byte 239 * 1024 =
    // 244736. A format other than 16 or 1 copies nothing.
    if (format == 16) {
        // Pixels go four at a time, 12 bytes in and 16 out, and the tail takes the remainder: a
        // width of 7 is one group and a tail of 3. Source padding is skipped because each row
        // restarts from the stride.
        const int groups = static_cast<int>(width * 0.25f);
        const int tail = static_cast<int>(width) % 4;
        for (int y = 0; y < rows; ++y, source += stride, row -= pitch) {
            const BYTE* in = source;
            BYTE* out = row;
            for (int g = 0; g < groups; ++g, in += 12, out += 16)
                for (int p = 0; p < 4; ++p) {
                    out[p * 4 + 0] = in[p * 3 + 0];
                    out[p * 4 + 1] = in[p * 3 + 1];
                    out[p * 4 + 2] = in[p * 3 + 2];
                    out[p * 4 + 3] = 255;
                }
            for (int p = 0; p < tail; ++p, in += 3, out += 4) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                out[3] = 255;
            }
        }
    } else if (format == 1) {
        for (int y = 0; static_cast<float>(y) < height; ++y, source += stride, row -= pitch) {
            const BYTE* in = source;
            auto* out = reinterpret_cast<std::uint16_t*>(row);
            // Each 8-bit channel keeps its top five bits and the top bit is set. Blue 50, green
            // 100, red 200 become 6, 12 and 25, which pack to 0x8000 | 0x6400 | 0x0180 | 0x0006 =
            // 0xE586.
            for (int x = 0; static_cast<float>(x) < width; ++x, in += 3)
                out[x] = static_cast<std::uint16_t>(0x8000 | (in[2] >> 3) << 10 |
                                                    (in[1] >> 3) << 5 | (in[0] >> 3));
        }
    }
}

HRESULT ZKTextureRenderer::DoRenderSample(IMediaSample* sample) {
    IDirect3DTexture9* target = Movie->D3DTexture;
    if (!target || !sample)
        return E_FAIL;
    // Update takes the same lock before it touches the texture, so marking it and copying into it
    // cannot overlap. The guard lets go on each of the early returns below.
    std::lock_guard<std::mutex> guard(Movie->Lock);
    BYTE* bits = nullptr;
    if (FAILED(sample->GetPointer(&bits)) || !bits)
        return E_FAIL;
    // A sample shorter than the picture is dropped, not read past its end.
    if (sample->GetActualDataLength() < 0 ||
        static_cast<std::int64_t>(sample->GetActualDataLength()) <
            static_cast<std::int64_t>(SourcePitch) * PictureHeight)
        return E_FAIL;
    // So is one the texture level cannot hold in the format's texel size.
    D3DSURFACE_DESC level{};
    if (FAILED(target->GetLevelDesc(0, &level)))
        return E_FAIL;
    // An unknown TextureFormat gives 0 and is refused. Testing the real level's texel size and
    // dimensions keeps CopyFrame, which has no bounds checks, inside the locked memory.
    const int expected = Movie->TextureFormat == 16 ? 4 : Movie->TextureFormat == 1 ? 2 : 0;
    if (!expected || LevelBytes(level.Format) != expected ||
        static_cast<float>(level.Width) < Movie->PictureWidth ||
        static_cast<float>(level.Height) < Movie->PictureHeight)
        return E_FAIL;
    // The upload is marked by Update on the device's thread, not here.
    D3DLOCKED_RECT locked{};
    if (FAILED(target->LockRect(0, &locked, nullptr, D3DLOCK_NO_DIRTY_UPDATE)))
        return E_FAIL;
    CopyFrame(bits, SourcePitch, Movie->PictureWidth, Movie->PictureHeight,
              static_cast<BYTE*>(locked.pBits), locked.Pitch, Movie->TextureFormat);
    if (FAILED(target->UnlockRect(0)))
        return E_FAIL;
    // Set only after a successful unlock, so Update never marks a failed copy. Several frames
    // copied between two updates share one mark.
    Movie->FramePending = true;
    return S_OK;
}

// ---- ZKMovie -----------------------------------------------------------------------------------

ZKMovie::~ZKMovie() {
    // The graph has to stop before the members go, since the streaming thread uses Lock and
    // D3DTexture through the renderer's Movie pointer.
    CleanupDShow();
}

void ZKMovie::Initialize(const std::string& file, bool soundflag, bool loopflag) {
    MovieFile = file;
    Sound = soundflag;
    Looping = loopflag;
    Active = 1;
    {
        // The texture is made inside this call: rendering the graph connects the renderer, and its
        // SetMediaType creates the texture while the count is 1.
        SingleMipLevel single;
        InitDShowTextureRenderer(file);
    }
    PreviousTexture = Texture;
}

// The calling thread must have COM initialised. On success the movie is already running when this
// returns; there is no separate start step.
HRESULT ZKMovie::InitDShowTextureRenderer(const std::string& file) {
    CleanupDShow(); // a second build replaces the first graph
    HRESULT result = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IGraphBuilder, reinterpret_cast<void**>(&Graph));
    if (FAILED(result)) {
        Graph = nullptr;
        return result;
    }
    HRESULT made = S_OK;
    auto* renderer = new ZKTextureRenderer(this, &made);
    Renderer = renderer;
    if (FAILED(made)) {
        CleanupDShow();
        return E_FAIL;
    }
    // The renderer joins the graph before Render is called, because the graph builder tries
    // filters already present before adding others. Otherwise the video could end in a default
    // window and not in the texture.
    result = Graph->AddFilter(Renderer, L"TEXTURERENDERER");
    const std::wstring name = WideFromAnsi(file);
    // Each step below runs only if the one before succeeded, so source is valid when its pin is
    // looked up. The two local references are then released in one place for success and failure
    // alike.
    IBaseFilter* source = nullptr;
    if (SUCCEEDED(result))
        result = Graph->AddSourceFilter(name.c_str(), L"SOURCE", &source);
    IPin* output = nullptr;
    if (SUCCEEDED(result))
        result = source->FindPin(L"Output", &output);
    if (SUCCEEDED(result))
        result = Graph->Render(output);
    ReleaseAndClear(output);
    ReleaseAndClear(source);
    if (FAILED(result)) {
        CleanupDShow();
        return result;
    }
    // Muting has to come after Render, which brings in the audio renderer, and before Run, because
    // a pin can be disconnected only while its filter is stopped.
    if (!Sound) {
        IBaseFilter* sound = nullptr;
        if (SUCCEEDED(Graph->FindFilterByName(L"Default DirectSound Device", &sound))) {
            if (IPin* pin = GetPin(sound, PINDIR_INPUT)) {
                pin->Disconnect();
                pin->Release();
            }
            sound->Release();
        }
    }
    // An interface the graph does not offer stays null, and the methods that use it test for that.
    // Only a missing Control makes the build fail.
    Graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&Control));
    Graph->QueryInterface(IID_IMediaPosition, reinterpret_cast<void**>(&Position));
    Graph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&Events));
    Graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&Seeking));
    return Control ? Control->Run() : E_NOINTERFACE;
}

// Never call this while holding Lock: Stop waits for the streaming thread, and DoRenderSample may
// be waiting for that same lock. Stopping comes first because the releases below may destroy the
// filters.
void ZKMovie::CleanupDShow() {
    if (Control)
        Control->Stop(); // returns once no frame is being copied
    ReleaseAndClear(Control);
    ReleaseAndClear(Events);
    ReleaseAndClear(Position);
    ReleaseAndClear(Seeking);
    ReleaseAndClear(Graph);
    ReleaseAndClear(Renderer);
}

IPin* ZKMovie::GetPin(IBaseFilter* filter, PIN_DIRECTION direction) {
    IEnumPins* pins = nullptr;
    if (!filter || FAILED(filter->EnumPins(&pins)))
        return nullptr;
    IPin* pin = nullptr;
    IPin* found = nullptr;
    // Next hands out a reference with every pin. Those that do not match are released at once; the
    // first match keeps its reference, which the caller must release.
    while (!found && pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION its{};
        if (SUCCEEDED(pin->QueryDirection(&its)) && its == direction)
            found = pin;
        else
            pin->Release();
    }
    pins->Release();
    return found;
}

IPin* ZKMovie::GetUnusedPin(IBaseFilter* filter, PIN_DIRECTION direction) {
    IEnumPins* pins = nullptr;
    if (!filter || FAILED(filter->EnumPins(&pins)))
        return nullptr;
    IPin* pin = nullptr;
    IPin* found = nullptr;
    while (!found && pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION its{};
        IPin* peer = nullptr;
        const bool free = SUCCEEDED(pin->QueryDirection(&its)) && its == direction &&
                          pin->ConnectedTo(&peer) == VFW_E_NOT_CONNECTED;
        if (peer)
            peer->Release();
        if (free)
            found = pin;
        else
            pin->Release();
    }
    pins->Release();
    return found;
}

void ZKMovie::Play() {
    if (!Control)
        return;
    // A movie standing at its end is rewound first, as running it there would show nothing new.
    // Without Seeking both values are 0 and SetPosition returns at once, so this just runs the
    // graph.
    if (std::fabs(GetPosition() - GetLength()) <= 1.0f)
        SetPosition(0.0);
    Control->Run();
}

void ZKMovie::Pause() {
    if (Control)
        Control->Pause();
}

void ZKMovie::Stop() {
    if (!Control)
        return;
    SetPosition(0.0);
    Control->Stop();
    for (;;) {
        // GetState may succeed while the change is still under way, so success alone does not end
        // the loop. Starting from State_Running keeps an unwritten value from passing for
        // State_Stopped, which is 0.
        OAFilterState state = State_Running;
        if (FAILED(Control->GetState(100, &state)) || state == State_Stopped)
            break;
        Sleep(10);
    }
}

void ZKMovie::SetPosition(double rt) {
    if (!Seeking)
        return;
    if (Control) {
        // The state itself is not used: the call gives a pending state change up to 100 ms to
        // finish before the seek.
        OAFilterState state{};
        Control->GetState(100, &state);
    }
    // Whole 100-nanosecond units, so one second is 10000000. IMediaPosition, used for looping and
    // device loss, counts in seconds instead; the two must not be mixed. The stop position is left
    // as it is.
    LONGLONG position = static_cast<LONGLONG>(rt);
    Seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr,
                          AM_SEEKING_NoPositioning);
}

float ZKMovie::GetPosition() {
    LONGLONG position = 0;
    if (!Seeking || FAILED(Seeking->GetCurrentPosition(&position)))
        return 0.0f;
    // A float holds 24 significant bits: near 10 seconds, or 100000000 units, neighbouring values
    // lie 8 units apart.
    return static_cast<float>(position);
}

float ZKMovie::GetLength() {
    LONGLONG length = 0;
    if (!Seeking || FAILED(Seeking->GetDuration(&length)))
        return 0.0f;
    return static_cast<float>(length);
}

void ZKMovie::Update() {
    // The flag is cleared before the texture is marked. A frame finished in between sets it again
    // and is marked by the next call, so no upload is lost. This stands ahead of the Active test
    // so that the last frames still get through.
    if (FramePending.exchange(false)) {
        std::lock_guard<std::mutex> guard(Lock);
        if (D3DTexture)
            D3DTexture->AddDirtyRect(nullptr);
    }
    if (!Active || !Events)
        return;
    LONG code = 0;
    LONG_PTR first = 0, second = 0;
    // A timeout of 0 makes this return at once when no event waits. One event is taken per call,
    // so a completion behind others is seen some calls later.
    if (FAILED(Events->GetEvent(&code, &first, &second, 0)))
        return;
    if (code == EC_COMPLETE) {
        // The graph keeps running after EC_COMPLETE, so seeking to 0 is enough to play again.
        if (Looping) {
            if (Position)
                Position->put_CurrentPosition(0.0);
        } else {
            Active = 0;
        }
    }
    // Events that carry parameters may own memory, so this runs for every event fetched, not just
    // for completion.
    Events->FreeEventParams(code, first, second);
}

void ZKMovie::OnLostDevice() {
    // Read before CleanupDShow releases Position. The cleanup in turn precedes deleting the
    // texture, which the streaming thread may be writing to until the graph has stopped.
    if (Position)
        Position->get_CurrentPosition(&SavedPosition);
    CleanupDShow();
    // No material may point at the texture deleted here until the reset
    // brings the new one: the slots are emptied and remembered.
    EmptiedSlots.clear();
    if (Texture) {
        ZK.Materials.Iterate([this](ZKEngineResource* resource) {
            auto* material = static_cast<ZKMaterial*>(resource);
            for (int stage = 0; stage < ZKMaterial::NumTextureStages; ++stage)
                if (material->StageTextures[stage] == Texture) {
                    material->StageTextures[stage] = nullptr;
                    EmptiedSlots.push_back({material, stage});
                }
        });
        ZK.DeleteResource(Texture);
    }
    Texture = nullptr;
    D3DTexture = nullptr;
}

void ZKMovie::OnResetDevice() {
    if (MovieFile.empty())
        return;
    // The name goes to DirectShow as given, so a relative one depends on the current directory,
    // which must be set before the build.
    ZK.FileSystem.GoStartPath();
    {
        SingleMipLevel single;
        InitDShowTextureRenderer(MovieFile);
    }
    // Only materials still alive are touched (one deleted meanwhile is simply
    // not found), and only slots nobody filled since.
    if (!EmptiedSlots.empty()) {
        // The remembered material pointers are only compared with live ones, never followed. If
        // the rebuild made no texture, Texture is null and the slots stay empty.
        ZK.Materials.Iterate([this](ZKEngineResource* resource) {
            auto* material = static_cast<ZKMaterial*>(resource);
            for (const EmptiedSlot& emptied : EmptiedSlots)
                if (emptied.Material == material && !material->StageTextures[emptied.Stage])
                    material->StageTextures[emptied.Stage] = Texture;
        });
        EmptiedSlots.clear();
    }
    PreviousTexture = Texture;
    // The rebuilt graph starts from the beginning, so the saved time is applied once its new
    // Position exists.
    if (Position)
        Position->put_CurrentPosition(SavedPosition);
}

} // namespace Zelkor
