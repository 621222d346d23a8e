// The HDR tests' view of the post-process's private kernels and passes.
#pragma once

#include "HDR/ZK_HDR.h"

namespace Zelkor {

// Hands each call on unchanged to one ZKHighDynamicRange member, so a test sees just what the
// post-process computes. The kernel functions need no instance and write into the caller's arrays,
// while the others work on the instance passed in.
class ZKHDRProbe {
public:
    static float Gauss(float x, float y, float rho) {
        return ZKHighDynamicRange::GaussianDistribution(x, y, rho);
    }
    static void Blur(DWORD w, DWORD h, D3DXVECTOR2* o, D3DXVECTOR4* wt, float m) {
        ZKHighDynamicRange::GetSampleOffsets_GaussBlur5x5(w, h, o, wt, m);
    }
    // Offsets are single floats here, not vectors, because the taps lie along one axis; size is
    // the texture's extent on that axis.
    static void Bloom(DWORD size, float* o, D3DXVECTOR4* wt, float dev, float m) {
        ZKHighDynamicRange::GetSampleOffsets_Bloom(size, o, wt, dev, m);
    }
    static void Down4(DWORD w, DWORD h, D3DXVECTOR2* o) {
        ZKHighDynamicRange::GetSampleOffsets_DownScale4x4(w, h, o);
    }
    static void Down2(DWORD w, DWORD h, D3DXVECTOR2* o) {
        ZKHighDynamicRange::GetSampleOffsets_DownScale2x2(w, h, o);
    }
    static HRESULT Coords(ZKHighDynamicRange& hdr, IDirect3DTexture9* s, const RECT* sr,
                          IDirect3DTexture9* d, const RECT* dr, CoordRect* c) {
        return hdr.GetTextureCoords(s, sr, d, dr, c);
    }
    static void Scale(ZKHighDynamicRange& hdr) { hdr.Scene_To_SceneScaled(); }
    static void Measure(ZKHighDynamicRange& hdr) { hdr.MeasureLuminance(); }
    static void Adapt(ZKHighDynamicRange& hdr, bool fresh) { hdr.CalculateAdaptation(fresh); }
};

} // namespace Zelkor
