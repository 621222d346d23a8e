// Texture filters and anisotropy of every sampler stage at once, the nearest
// palette entry, and numbered BMP screenshots of the 2D drawing target.
#include <cmath>
#include <cstdio>

#include "Core/Engine/ZK_Engine.h"
#include "D3DX/Tex/D3DX9Tex.h"

namespace Zelkor {

// Mode 0 selects point sampling, 3 anisotropic and any other value linear, but for minification
// only. Magnification follows its own flag, so mode 3 with a magnification of 0 still enlarges
// with point sampling.
void ZKEngine::TexFilterMode(long mode, long magnification) {
    if (!Device || !Caps.BilinearFilter)
        return;
    const DWORD minFilter = mode == 0   ? D3DTEXF_POINT
                            : mode == 3 ? D3DTEXF_ANISOTROPIC
                                        : D3DTEXF_LINEAR;
    const DWORD magFilter = magnification ? D3DTEXF_LINEAR : D3DTEXF_POINT;
    // Blending between mip levels needs both the device capability and the configuration switch.
    const DWORD mipFilter =
        Caps.TrilinearFilter && Config.Trilinear ? D3DTEXF_LINEAR : D3DTEXF_POINT;
    for (DWORD stage = 0; stage < 8; ++stage) {
        SetSamplerState(stage, D3DSAMP_MINFILTER, minFilter);
        SetSamplerState(stage, D3DSAMP_MAGFILTER, magFilter);
        SetSamplerState(stage, D3DSAMP_MIPFILTER, mipFilter);
    }
}

float ZKEngine::GetMaxAnisotropy() {
    const int driver = CurrentDriver >= 0 && CurrentDriver < MaxDrivers ? CurrentDriver : 0;
    return static_cast<float>(Drivers[driver].Caps.MaxAnisotropy);
}

// The value is clamped and its fraction dropped: with a limit of 16, 20 becomes 16, 7.9 becomes 7
// and -1 becomes 0.
void ZKEngine::SetMaxAnisotropy(float value) {
    const float limit = GetMaxAnisotropy();
    if (value > limit)
        value = limit;
    // NaN passes the limit test above because it compares false with everything, so this test is
    // written negated. Converting NaN or a negative float to DWORD would be undefined.
    if (!(value >= 0.0f)) // negative or NaN
        value = 0.0f;
    const auto truncated = static_cast<DWORD>(value);
    for (DWORD stage = 0; stage < 8; ++stage)
        SetSamplerState(stage, D3DSAMP_MAXANISOTROPY, truncated);
}

// Searches by straight-line distance in RGB. The palette must have 256 entries; a null one gives
// 0, which is also a valid index.
unsigned char ZKEngine::ClosestColor(unsigned char red, unsigned char green, unsigned char blue,
                                     const color* palette) {
    if (!palette)
        return 0;
    float best = 33333.0f; // above any possible distance
    unsigned char bestIndex = 0;
    for (int i = 0; i < 256; ++i) {
        const float dr = static_cast<float>(red) - palette[i].red;
        const float dg = static_cast<float>(green) - palette[i].green;
        const float db = static_cast<float>(blue) - palette[i].blue;
        const float distance = std::sqrt(dr * dr + dg * dg + db * db);
        // The strict comparison lets the lowest index win among equally close entries.
        if (distance < best) {
            best = distance;
            bestIndex = static_cast<unsigned char>(i);
        }
    }
    return bestIndex;
}

void ZKEngine::DumpScreenshot(const char* prefix) {
    ZKSurface* target = Graphics.GetTargetSurface();
    if (!target || !target->Surface)
        return;
    if (!prefix)
        prefix = "";
    // The first number whose file does not exist; the search is bounded so a
    // folder full of screenshots cannot keep it going for ever.
    char name[1024];
    for (int number = 1; number <= 999999; ++number) {
        // Four digits are a minimum, not a limit: 7 gives 0007 and 12345 stays whole.
        std::snprintf(name, sizeof name, "%s%04i.bmp", prefix, number);
        FILE* existing = Platform::OpenFile(name, "rb");
        if (existing) {
            std::fclose(existing);
            continue;
        }
        const HRESULT result =
            D3DXSaveSurfaceToFileA(name, D3DXIFF_BMP, target->Surface, nullptr, nullptr);
        if (FAILED(result) && Settings.LogEnabled)
            LogMessage(2, "Screenshot %s could not be written", name);
        // One free number means one attempt, whether or not the write succeeded. If all 999999
        // names are taken, the loop ends with nothing written.
        return;
    }
}

} // namespace Zelkor
