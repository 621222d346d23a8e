// The software pipeline's transform stage: vertices into the camera space of
// CameraMatrix, outcodes against the current camera's clip distances, and the
// projection into the current viewport.
#include "Core/Scene/ZK_Camera.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Math/ZK_Math.h"

#include <algorithm>
#include <cfloat>

namespace Zelkor {

// y is subtracted because screen rows grow downward. With half sizes 320 and 240 and centre (320,
// 240), the point (1, 1, 2) lands at (480, 120). There is no depth check, so p.z must not be 0.
D3DXVECTOR2 ZKMath::Project(const D3DXVECTOR3& p) const {
    const ZKViewport* viewport = ZK.CurrentViewport;
    if (!viewport)
        return {0, 0};
    return {p.x / p.z * viewport->HalfWidth + viewport->CenterX,
            viewport->CenterY - p.y / p.z * viewport->HalfHeight};
}

void ZKMath::TransformVertexList(const ZK_VERTEX* vertices, ZK_VERTEX_DATA* out, int count,
                                 D3DXMATRIX m) {
    // Cleared per call, so afterwards it holds the union of the outcodes gathered from this list
    // alone; near rejections are not added to it.
    ClipFlags = 0;
    // Without a current camera nothing is near or far.
    const ZKCamera* camera = ZK.CurrentCamera;
    const float nearClip = camera ? camera->NearClip : -FLT_MAX;
    const float farClip = camera ? camera->FarClip : FLT_MAX;
    const ZKViewport* viewport = ZK.CurrentViewport;
    const ZKSettings& settings = ZK.Settings;

    for (int i = 0; i < count; ++i) {
        ZK_VERTEX_DATA& d = out[i];
        TransformVertex(vertices[i], m, d);
        d.State = 0xFBFF;
        // Tested before the division by z. Such a vertex gets no new reciprocal depth or screen
        // position, so those fields keep their former contents.
        if (nearClip > d.z) {
            d.Outcode = ZK_CLIP_NEAR;
            continue;
        }
        d.Outcode = Outcode(d.cx, d.cy, d.z, farClip);
        d.rhw = d.rhw2 = 1.0f / d.z;
        // Any outcode skips the projection, so sx, sy, u and v are left unwritten.
        if (d.Outcode != 0) {
            ClipFlags |= d.Outcode;
            continue;
        }
        const float px = d.cx / d.z, py = d.cy / d.z;
        if (viewport) {
            // With no outcode |px| is at most 1, so the clamp mainly absorbs rounding at the
            // viewport's edges.
            d.sx = std::clamp(px * viewport->HalfWidth + viewport->CenterX, float(viewport->Left),
                              float(viewport->Right));
            d.sy = std::clamp(viewport->CenterY - py * viewport->HalfHeight, float(viewport->Top),
                              float(viewport->Bottom));
        }
        if (settings.ScreenMapping == 1) {
            d.u = px * settings.ScreenMapScaleX + settings.ScreenMapOffsetX;
            d.v = settings.ScreenMapOffsetY - py * settings.ScreenMapScaleY;
        }
    }
}

} // namespace Zelkor
