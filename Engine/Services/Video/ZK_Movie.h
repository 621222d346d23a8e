// Video played into a texture: ZKMovie, an engine resource that plays a file
// through a DirectShow graph ending in ZKTextureRenderer, which copies every
// frame into the movie's texture on the streaming thread; the movie follows
// device loss by rebuilding the graph and re-pointing materials at the new texture.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Core/Base/ZK_Resource.h"
#include "Direct3D/D3D9.h"
#include "Video/DShow.h"

namespace Zelkor {

class ZKMovie;
class ZKTexture;

// {71771540-2017-11CF-AE26-0020AFD79767}
inline constexpr GUID CLSID_TextureRenderer = {
    0x71771540, 0x2017, 0x11CF, {0xAE, 0x26, 0x00, 0x20, 0xAF, 0xD7, 0x97, 0x67}};

class ZKTextureRenderer : public CBaseVideoRenderer {
public:
    ZKTextureRenderer(ZKMovie* movie, HRESULT* result);

    HRESULT SetMediaType(const CMediaType* type) override;
    HRESULT DoRenderSample(IMediaSample* sample) override;
    HRESULT CheckMediaType(const CMediaType* type) override;

    // Bytes of one source row: three a pixel, brought up to a multiple of four.
    static std::int32_t StrideOf(std::int32_t width);
    // Copies a bottom-up RGB24 frame into the picture area of a locked level,
    // top row first: format 16 as 32-bit B, G, R, 255; format 1 as X1R5G5B5.
    static void CopyFrame(const BYTE* source, std::int32_t stride, float width, float height,
                          BYTE* destination, INT pitch, std::uint32_t format);

    std::int32_t PictureWidth = 0;
    std::int32_t PictureHeight = 0;
    std::int32_t SourcePitch = 0;
    ZKMovie* Movie;

protected:
    ~ZKTextureRenderer() override = default;
};

class ZKMovie : public ZKEngineResource {
public:
    ZKMovie() = default;
    ~ZKMovie() override;
    ZKMovie(const ZKMovie&) = delete;
    ZKMovie& operator=(const ZKMovie&) = delete;
    void OnLostDevice() override;
    void OnResetDevice() override;

    void Initialize(const std::string& file, bool soundflag, bool loopflag);
    void Play();
    void Pause();
    void Stop();
    void SetPosition(double rt); // 100-nanosecond units
    float GetPosition();
    float GetLength();
    // Once a frame by whoever shows the movie: completion, and the upload mark
    // of frames copied since the last call.
    void Update();

    std::string MovieFile;
    ZKTexture* Texture = nullptr;
    ZKTexture* PreviousTexture = nullptr;
    float PictureWidth = 0.0f;
    float PictureHeight = 0.0f;
    float TextureWidth = 0.0f;
    float TextureHeight = 0.0f;
    std::uint8_t Active = 0;
    std::mutex Lock; // held by the renderer while it copies a frame
    IGraphBuilder* Graph = nullptr;
    IMediaControl* Control = nullptr;
    IMediaPosition* Position = nullptr;
    IMediaEventEx* Events = nullptr;
    IBaseFilter* Renderer = nullptr;
    IMediaSeeking* Seeking = nullptr;
    IDirect3DTexture9* D3DTexture = nullptr;
    std::uint32_t TextureFormat = 0;
    std::uint8_t Sound = 0;
    std::uint8_t Looping = 0;
    double SavedPosition = 0.0; // seconds, across a lost device
    // The material slots that showed the texture, emptied while the device is
    // lost and given the new texture at the reset.
    struct EmptiedSlot {
        const ZKEngineResource* Material;
        int Stage;
    };
    std::vector<EmptiedSlot> EmptiedSlots;

    // Set by the renderer after a copy; Update marks the texture for upload on
    // the device's thread.
    std::atomic<bool> FramePending{false};

private:
    HRESULT InitDShowTextureRenderer(const std::string& file);
    void CleanupDShow();
    static IPin* GetPin(IBaseFilter* filter, PIN_DIRECTION direction);
    static IPin* GetUnusedPin(IBaseFilter* filter, PIN_DIRECTION direction);
};

} // namespace Zelkor
