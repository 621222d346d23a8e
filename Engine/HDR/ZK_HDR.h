// High-dynamic-range post-processing: between BeginFrame and EndFrame the scene
// is drawn into a 16-bit float target; EndFrame measures its luminance, adapts
// to it over time, extracts the bright parts into a bloom and star streaks and
// writes the tone-mapped image to the back buffer. The passes and kernels live
// in ZK_HDRPasses.cpp, the effect program in ZK_HDREffect.cpp.
#pragma once

#include <cstdint>

#include "D3DX/Math/D3DX9Math.h"
#include "Direct3D/D3D9.h"
#include "HDR/ZK_Glare.h"

namespace Zelkor {

class ZKCompiledEffect;
class ZKRenderTarget;
class ZKViewport;

// The texture rectangle a full-screen quad carries.
struct CoordRect {
    float fLeftU, fTopV;
    float fRightU, fBottomV;
};

// Indices of the glare library, in its order.
enum ZK_HDRGlareType : std::int32_t {
    ZK_GLARE_DISABLE = 0,
    ZK_GLARE_CAMERA,
    ZK_GLARE_NATURAL,
    ZK_GLARE_CHEAPLENS,
    ZK_GLARE_FILTER_CROSSSCREEN,
    ZK_GLARE_FILTER_CROSSSCREEN_SPECTRAL,
    ZK_GLARE_FILTER_SNOWCROSS,
    ZK_GLARE_FILTER_SNOWCROSS_SPECTRAL,
    ZK_GLARE_FILTER_SUNNYCROSS,
    ZK_GLARE_FILTER_SUNNYCROSS_SPECTRAL,
    ZK_GLARE_CINECAM_VERTICALSLITS,
    ZK_GLARE_CINECAM_HORIZONTALSLITS,
    ZK_GLARE_TYPE_COUNT
};

class ZKHighDynamicRange {
public:
    static constexpr int NumToneMaps = 4;
    static constexpr int NumBlooms = 3;
    static constexpr int NumStars = 12;
    static constexpr int MaxSamples = 16;
    static constexpr int NumTargets = 26;

    ZKHighDynamicRange() = default;
    ~ZKHighDynamicRange() = default;
    ZKHighDynamicRange(const ZKHighDynamicRange&) = delete;
    ZKHighDynamicRange& operator=(const ZKHighDynamicRange&) = delete;

    // Compiles the effect and makes the targets for the current back buffer.
    // A failure leaves the object uninitialised: BeginFrame and EndFrame then
    // do nothing and the scene stays on the back buffer.
    void Initialize(ZKViewport* viewport);
    void BeginFrame();
    void EndFrame();
    // Indices outside the library are ignored.
    void SetGlareType(ZK_HDRGlareType type);
    void Free();
    // Initialised: the main scene target exists (how the game asks).
    bool IsInitialized() const { return MainTarget != nullptr; }

    // The built-in effect program, zero-terminated.
    static const char EffectText[];
    static const unsigned EffectTextLength; // with the terminating zero

    ZKRenderTarget* MainTarget = nullptr;
    ZKRenderTarget* ScaledTarget = nullptr;
    ZKRenderTarget* BrightPassTarget = nullptr;
    ZKRenderTarget* StarSourceTarget = nullptr;
    ZKRenderTarget* BloomSourceTarget = nullptr;
    ZKRenderTarget* AdaptedLuminanceCur = nullptr;
    ZKRenderTarget* AdaptedLuminanceLast = nullptr;
    ZKRenderTarget* ToneMapTargets[NumToneMaps] = {};
    ZKRenderTarget* BloomTargets[NumBlooms] = {};
    ZKRenderTarget* StarTargets[NumStars] = {};
    ZKCompiledEffect* Effect = nullptr;
    std::int32_t LuminanceFormat = D3DFMT_R32F;
    ZKGlareDefinition GlareDef;
    std::int32_t GlareType = ZK_GLARE_DISABLE;
    std::int32_t CropWidth = 0;
    std::int32_t CropHeight = 0;
    std::uint32_t BackBufferWidth = 0;
    std::uint32_t BackBufferHeight = 0;
    IDirect3DSurface9* BackBufferSurface = nullptr; // identity only, no reference
    float MiddleGray = 1.3f;
    float ManualExposure = 1.9f;
    std::int32_t EnableToneMap = 1;
    std::int32_t EnableBlueShift = 1;
    std::int32_t EnableManualExposure = 0;
    std::int32_t AutoLuminance = 1;
    std::int32_t AdaptationPending = 1;
    float BloomScale = 1.0f;
    float StarScale = 0.5f;
    IDirect3DTexture9* MainTexture = nullptr;
    IDirect3DTexture9* ScaledTexture = nullptr;
    IDirect3DTexture9* BrightPassTexture = nullptr;
    IDirect3DTexture9* StarSourceTexture = nullptr;
    IDirect3DTexture9* BloomSourceTexture = nullptr;
    IDirect3DTexture9* AdaptedLuminanceCurTexture = nullptr;
    IDirect3DTexture9* AdaptedLuminanceLastTexture = nullptr;
    IDirect3DTexture9* ToneMapTextures[NumToneMaps] = {};
    IDirect3DTexture9* BloomTextures[NumBlooms] = {};
    IDirect3DTexture9* StarTextures[NumStars] = {};
    ZKViewport* Viewport = nullptr;

private:
    friend class ZKHDRProbe; // the tests' view of the passes and kernels

    // The post-process between the scene and the final pass (EndFrame).
    void Render();
    // ---- Targets and geometry (ZK_HDRPasses.cpp) ----
    // False when a target or its texture could not be made (all are freed).
    bool MakeRenderTargets();
    void FreeRenderTargets();
    void GetRenderTargetPointers();
    HRESULT ClearTexture(IDirect3DTexture9* texture);
    HRESULT GetTextureRect(IDirect3DTexture9* texture, RECT* rect);
    HRESULT GetTextureCoords(IDirect3DTexture9* source, const RECT* sourceRect,
                             IDirect3DTexture9* destination, const RECT* destinationRect,
                             CoordRect* coords);
    void DrawFullScreenQuad(float left, float top, float right, float bottom);
    void DrawFullScreenQuad(const CoordRect& c) {
        DrawFullScreenQuad(c.fLeftU, c.fTopV, c.fRightU, c.fBottomV);
    }
    // ---- Kernels ----
    static float GaussianDistribution(float x, float y, float rho);
    static HRESULT GetSampleOffsets_DownScale4x4(DWORD width, DWORD height,
                                                 D3DXVECTOR2 offsets[MaxSamples]);
    static HRESULT GetSampleOffsets_DownScale2x2(DWORD width, DWORD height, D3DXVECTOR2 offsets[4]);
    static HRESULT GetSampleOffsets_GaussBlur5x5(DWORD width, DWORD height, D3DXVECTOR2* offsets,
                                                 D3DXVECTOR4* weights, float multiplier);
    static HRESULT GetSampleOffsets_Bloom(DWORD size, float offsets[15], D3DXVECTOR4* weights,
                                          float deviation, float multiplier);
    static HRESULT GetSampleOffsets_Star(DWORD size, float offsets[15], D3DXVECTOR4* weights,
                                         float deviation);
    // ---- Passes ----
    HRESULT Scene_To_SceneScaled();
    HRESULT MeasureLuminance();
    HRESULT CalculateAdaptation(bool targetsAreNew);
    HRESULT SceneScaled_To_BrightPass();
    HRESULT BrightPass_To_StarSource();
    HRESULT StarSource_To_BloomSource();
    HRESULT RenderBloom();
    HRESULT RenderStar();
    // The effect's technique by name; false when it has none.
    bool SelectTechnique(const char* name);
    // Runs every pass of the current technique with one quad each.
    HRESULT DrawTechnique(const CoordRect& coords);
    // The technique drawn inside the destination rectangle, stage 0 sampled by
    // point and clamped; the wrapping linear sampling is restored after.
    HRESULT DrawPointClamped(const CoordRect& coords, const RECT& destination);
    void SetOffsets(const D3DXVECTOR2* offsets);
    void SetWeights(const D3DXVECTOR4* weights, int count);
    void BindTexture(DWORD stage, IDirect3DBaseTexture9* texture);
    void SetFilter(DWORD stage, DWORD filter);
    void SetTarget(IDirect3DSurface9* surface);

    // The star white, set on first use, and the star's colour table.
    D3DXVECTOR4 StarWhite{0, 0, 0, 0};
    bool StarWhiteSet = false;
    D3DXVECTOR4 StarColors[3][8] = {};
};

} // namespace Zelkor
