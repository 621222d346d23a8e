// The parallel-split path of ZKShadowMapEngine: the camera's depth range cut
// into slices, the light's box fitted to each slice, the casters drawn into
// the one map and the receivers of the slice drawn with it into the matching
// part of the depth range. Both passes go through the caller's callbacks with
// the render-method table redirected to the methods of
// Rendering/Methods/ZK_RenderMethodsShadow.cpp.
#include "Terrain/Shadows/ZK_ShadowMapEngine.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"

namespace Zelkor {

namespace {

// The frustum box as 12 triangles over the corners.
const std::uint32_t kFrustumIndices[36] = {3, 0, 1, 3, 1, 2, 0, 4, 1, 4, 5, 1, 2, 1, 5, 2, 5, 6,
                                           3, 2, 7, 7, 2, 6, 0, 3, 4, 3, 7, 4, 4, 7, 5, 7, 6, 5};

// Render-state values travel as DWORDs, and D3D9 reads the depth bias as the bit pattern of a
// float. A plain cast would convert the number instead: 0.5f would become 0 rather than
// 0x3F000000.
DWORD FloatBits(float value) {
    DWORD bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

// Fills count + 1 borders, so slice i runs from entry i to entry i + 1 and neighbouring slices
// share a border. It reads the camera's own clip distances, so Render calls it before narrowing
// them. Scheme 0 mixes logarithmic and uniform borders: with n = 1, f = 1000, three slices and
// SplitBlend 0.5, border 1 is 0.5 * 10 + 0.5 * 334 = 172. Scheme 1 bends the uniform rule by a
// power.
void ZKShadowMapEngine::CalculateSplitDistances() {
    delete[] SplitDistances;
    // Cleared before the allocation, so that a throwing new leaves no pointer to the freed array.
    SplitDistances = nullptr;
    const int count = std::max(SplitCount, 1);
    SplitDistances = new float[static_cast<std::size_t>(count) + 1];
    const float n = ZK.CurrentCamera ? ZK.CurrentCamera->NearClip : 1.0f;
    const float f = ZK.CurrentCamera ? ZK.CurrentCamera->FarClip : 1000.0f;
    if (SplitScheme == 0)
        SplitBlend = std::clamp(SplitBlend, 0.0f, 1.0f);
    else if (SplitScheme == 1)
        SplitExponent = std::clamp(SplitExponent, 0.0f, 3.0f);
    // Writes the near border of each slice; the last entry has no turn here and is set below.
    for (int i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(count);
        if (SplitScheme == 0)
            SplitDistances[i] =
                SplitBlend * n * std::pow(f / n, t) + (1.0f - SplitBlend) * (n + (f - n) * t);
        else if (SplitScheme == 1)
            SplitDistances[i] = n + (f - n) * std::pow(t, SplitExponent + 1.0f);
        else // other schemes have no rule of their own: uniform slices
            SplitDistances[i] = n + (f - n) * t;
    }
    // Both ends are written exactly, because the powers above can round away from the clip
    // distances.
    SplitDistances[0] = n;
    SplitDistances[count] = f;
}

// Corners 0 to 3 lie on the near plane and 4 to 7 on the far one, each four in the order
// left-bottom, left-top, right-top, right-bottom. kFrustumIndices relies on this order. The angle
// is the full vertical one in radians: 90 degrees with nearPlane 1 and aspect 2 gives a near half
// height of 1 and half width of 2.
void ZKShadowMapEngine::CalculateFrustumCorners(D3DXVECTOR3* corners, const D3DXVECTOR3& eye,
                                                const D3DXVECTOR3& target, const D3DXVECTOR3& up,
                                                float nearPlane, float farPlane, float fov,
                                                float aspect, float scale) {
    D3DXVECTOR3 d = target - eye, right, upward;
    D3DXVec3Normalize(&d, &d);
    // up must not be parallel to the view direction, or this product has no length to normalize.
    // The second product needs no normalizing, since d and right are perpendicular unit vectors.
    D3DXVec3Cross(&right, &up, &d);
    D3DXVec3Normalize(&right, &right);
    D3DXVec3Cross(&upward, &d, &right);
    const float h = std::tan(fov / 2.0f);
    const float hn = h * nearPlane, wn = hn * aspect, hf = h * farPlane, wf = hf * aspect;
    const D3DXVECTOR3 cn = eye + d * nearPlane, cf = eye + d * farPlane;
    corners[0] = cn - right * wn - upward * hn;
    corners[1] = cn - right * wn + upward * hn;
    corners[2] = cn + right * wn + upward * hn;
    corners[3] = cn + right * wn - upward * hn;
    corners[4] = cf - right * wf - upward * hf;
    corners[5] = cf - right * wf + upward * hf;
    corners[6] = cf + right * wf + upward * hf;
    corners[7] = cf + right * wf - upward * hf;
    // Each corner moves along its line from the centre; scale 1.1 puts it a tenth farther out. The
    // centre is summed up before the first corner moves, so all eight use the same one.
    if (scale != 1.0f) {
        D3DXVECTOR3 centre(0, 0, 0);
        for (int i = 0; i < 8; ++i)
            centre += corners[i];
        centre /= 8.0f;
        for (int i = 0; i < 8; ++i)
            corners[i] += (corners[i] - centre) * (scale - 1.0f);
    }
}

// Works in two rounds: the slice's corners are projected with the light's full box to find the
// part of it they cover, then the projection is rebuilt and cropped to that part. The results stay
// in LightView and LightProjection, which Render uses for the casters and for ShadowMatrix.
void ZKShadowMapEngine::CalculateLightForFrustum(const D3DXVECTOR3* corners) {
    const D3DXVECTOR3 up(0, 1, 0);
    D3DXMatrixLookAtLH(&LightView, &LightPosition, &LightTarget, &up);
    D3DXMatrixOrthoOffCenterLH(&LightProjection, -FOVValue, FOVValue, -FOVValue, FOVValue,
                               LightNear, LightFar);
    D3DXMATRIX m;
    D3DXMatrixMultiply(&m, &LightView, &LightProjection);
    float maxX = -3.402823466e38f, maxY = -3.402823466e38f;
    float minX = 3.402823466e38f, minY = 3.402823466e38f, maxZ = 0.0f;
    for (int i = 0; i < 8; ++i) {
        D3DXVECTOR4 p;
        D3DXVec3Transform(&p, &corners[i], &m);
        // The projection is orthographic, so w is 1 and x and y come out in the box's -1 to 1
        // range.
        const float x = p.x / p.w, y = p.y / p.w;
        maxX = std::max(maxX, x), maxY = std::max(maxY, y);
        minX = std::min(minX, x), minY = std::min(minY, y);
        maxZ = std::max(maxZ, p.z);
    }
    // Parts of the slice outside the light's box are cut off, so the crop can only enlarge, never
    // widen the box. A slice wholly to one side ends with equal minimum and maximum and takes the
    // factor 1 below.
    maxX = std::clamp(maxX, -1.0f, 1.0f), maxY = std::clamp(maxY, -1.0f, 1.0f);
    minX = std::clamp(minX, -1.0f, 1.0f), minY = std::clamp(minY, -1.0f, 1.0f);
    FittedFar = LightNear + maxZ + 1.5f;
    D3DXMatrixLookAtLH(&LightView, &LightPosition, &LightTarget, &up);
    D3DXMatrixOrthoOffCenterLH(&LightProjection, -FOVValue, FOVValue, -FOVValue, FOVValue,
                               LightNear, FittedFar);
    // A slice seen edge-on has no extent to stretch: the box stays as it is.
    const float sx = maxX > minX ? 2.0f / (maxX - minX) : 1.0f;
    const float sy = maxY > minY ? 2.0f / (maxY - minY) : 1.0f;
    // Scale and offset together map the covered range to -1..1. For minX = -0.5 and maxX = 0, sx
    // is 4 and ox is 1, so -0.5 goes to -1 and 0 goes to 1.
    const float ox = -0.5f * (maxX + minX) * sx, oy = -0.5f * (maxY + minY) * sy;
    const D3DXMATRIX crop(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 1, 0, ox, oy, 0, 1);
    D3DXMatrixMultiply(&LightProjection, &LightProjection, &crop);
    LightProjection._33 /= FittedFar;
    LightProjection._43 /= FittedFar;
}

// Both matrices are results, written through the references. The box is square: halfSize 50 spans
// 100 units each way.
void ZKShadowMapEngine::CalculateViewProj(D3DXMATRIX& view, D3DXMATRIX& projection, D3DXVECTOR3 eye,
                                          D3DXVECTOR3 target, D3DXVECTOR3 up, float halfSize,
                                          float nearPlane, float farPlane, float /*unused*/) {
    D3DXMatrixLookAtLH(&view, &eye, &target, &up);
    D3DXMatrixOrthoOffCenterLH(&projection, -halfSize, halfSize, -halfSize, halfSize, nearPlane,
                               farPlane);
}

// The caller selects the technique first. The corners are already in world space, hence the
// identity world matrix.
void ZKShadowMapEngine::RenderFrustum(const D3DXVECTOR3* corners, D3DXMATRIX& view,
                                      D3DXMATRIX& projection) {
    if (!EffectInterface || !ZK.Device)
        return;
    D3DXMATRIX viewProjection, world;
    D3DXMatrixMultiply(&viewProjection, &view, &projection);
    D3DXMatrixIdentity(&world);
    EffectInterface->SetMatrix("g_mViewProj", &viewProjection);
    EffectInterface->SetMatrix("g_mWorld", &world);
    UINT passes = 0;
    EffectInterface->Begin(&passes, 0);
    for (UINT pass = 0; pass < passes; ++pass) {
        EffectInterface->BeginPass(pass);
        ZK.Device->SetFVF(D3DFVF_XYZ);
        // D3D9 leaves stream 0 and the index buffer unset after this call, so later draws must
        // bind their own.
        ZK.Device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 8, 12, kFrustumIndices,
                                          D3DFMT_INDEX32, corners, sizeof(D3DXVECTOR3));
        EffectInterface->EndPass();
    }
    EffectInterface->End();
}

// Serves both passes: the matrices are the light's for casters and the slice camera's for
// receivers. The effect's parameters are set before the callback, which draws with them.
void ZKShadowMapEngine::RenderScene(int split, D3DXMATRIX& view, D3DXMATRIX& projection,
                                    int casterPass) {
    D3DXMATRIX viewProjection;
    D3DXMatrixMultiply(&viewProjection, &view, &projection);
    EffectInterface->SetMatrix("g_mViewProj", &viewProjection);
    // The planes follow this pass's matrices, not the camera's own view, so the caster pass gets
    // the planes of the light's box.
    if (ZK.CurrentCamera)
        ZK.CurrentCamera->CalculatePlanes(1, &view, &projection);
    EffectInterface->SetVector("g_vLightDir", &LightDirection);
    EffectInterface->SetVector("g_vLightColor", &LightColor);
    EffectInterface->SetVector("g_vAmbient", &Ambient);
    EffectInterface->SetFloat("g_fShadowMapSize", static_cast<float>(MapWidth));
    if (casterPass) {
        // Fog would mix its colour into what the casters write to the map. The previous setting is
        // put back, not simply switched on.
        const DWORD fog = ZK.RenderStates[D3DRS_FOGENABLE];
        ZK.SetRenderState(D3DRS_FOGENABLE, FALSE);
        if (CasterCallback)
            CasterCallback(split);
        ZK.SetRenderState(D3DRS_FOGENABLE, fog);
    } else if (ReceiverCallback) {
        ReceiverCallback(split);
    }
}

// For each slice it fits the light, draws the map, then draws the receivers that read it. One map
// serves all slices, so a slice's receivers must be finished before the next slice clears it.
void ZKShadowMapEngine::Render() {
    ZKCamera* camera = ZK.CurrentCamera;
    if (!Enabled || !camera || !ZK.Device)
        return;
    // Kept because the loop sets the camera's clip distances to those of each slice.
    const float nearClip = camera->NearClip, farClip = camera->FarClip;
    LightDirection = D3DXVECTOR4(LightTarget.x - LightPosition.x, LightTarget.y - LightPosition.y,
                                 LightTarget.z - LightPosition.z, 0.0f);
    D3DXVec4Normalize(&LightDirection, &LightDirection);
    const float aspect = ZK.OutputDevice.Height ? static_cast<float>(ZK.OutputDevice.Width) /
                                                      static_cast<float>(ZK.OutputDevice.Height)
                                                : 1.0f;
    CalculateSplitDistances();
    const int count = std::max(SplitCount, 1);
    for (int i = 0; i < count; ++i) {
        D3DXVECTOR3 corners[8];
        CalculateFrustumCorners(corners, camera->Position, camera->Target, camera->UpVector,
                                SplitDistances[i], SplitDistances[i + 1], camera->FieldOfView,
                                aspect, 1.1f);
        CalculateLightForFrustum(corners);

        EnableRendering();
        // Clear touches only the viewport, so the whole map is opened for it. The smaller viewport
        // that follows leaves a border two texels wide at the cleared values.
        MapViewport.Open(0, 0, MapWidth - 1, MapHeight - 1);
        MapViewport.SetActive();
        // Depth 0 everywhere, so that casters land only where the slice's box
        // (drawn next at the far depth) has opened the map.
        ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFF, 0.0f, 0);
        MapViewport.Open(2, 2, MapWidth - 3, MapHeight - 3);
        MapViewport.SetActive();
        EffectInterface->SetTechnique(EffectInterface->GetTechniqueByName("FrustumToShadowMap"));
        RenderFrustum(corners, LightView, LightProjection);
        EffectInterface->SetFloat("g_fDepthBias", DepthBias);
        EffectInterface->SetFloat("g_fSlopeScaleDepthBias", SlopeScaleDepthBias);
        if (CasterCallback) {
            // The method table and the two overrides are changed just for the callback and put
            // back right after; otherwise later draws would still go through the shadow effect.
            ZK.SaveRenderMethods();
            ZK.ChangeRenderMethods(&ZKShadowMapEngine::LightFunc_GREYSCALE);
            ZK.SetEffectOverride(Effect);
            ZK.SetTechniqueOverride(1);
            RenderScene(i, LightView, LightProjection, 1);
            ZK.SetEffectOverride(nullptr);
            ZK.SetTechniqueOverride(0);
            ZK.RestoreRenderMethods();
        }
        DisableRendering();

        D3DXMATRIX lightViewProjection;
        // Chained as world to light view to light projection to texture coordinates, with the
        // matrices fitted for this slice.
        D3DXMatrixMultiply(&lightViewProjection, &LightView, &LightProjection);
        D3DXMatrixMultiply(&ShadowMatrix, &lightViewProjection, &TextureAdjustment);
        EffectInterface->SetMatrix("g_mShadowMap", &ShadowMatrix);
        D3DVIEWPORT9 viewport{};
        ZK.Device->GetViewport(&viewport);
        // Each slice gets its own share of the depth range: with four slices, slice 1 writes 0.25
        // to 0.5. Nearer slices thus stay in front of farther ones in the same depth buffer.
        viewport.MinZ = static_cast<float>(i) / static_cast<float>(count);
        viewport.MaxZ = static_cast<float>(i + 1) / static_cast<float>(count);
        ZK.Device->SetViewport(&viewport);
        // The narrowed distances must be in place before SetActive, and the engine's matrices are
        // copied after it.
        camera->NearClip = SplitDistances[i];
        camera->FarClip = SplitDistances[i + 1];
        camera->SetActive();
        CameraView = ZK.ViewMatrix;
        CameraProjection = ZK.ProjectionMatrix;
        if (ReceiverCallback) {
            ZK.SaveRenderMethods();
            ZK.ChangeRenderMethods(&ZKShadowMapEngine::LightFunc_SHADOWMAP);
            ZK.SetEffectOverride(Effect);
            ZK.SetTechniqueOverride(1);
            RenderScene(i, CameraView, CameraProjection, 0);
            ZK.SetEffectOverride(nullptr);
            ZK.SetTechniqueOverride(0);
            ZK.RestoreRenderMethods();
        }
        ZK.SetRenderState(D3DRS_DEPTHBIAS, FloatBits(0.0f));
        const auto stage = static_cast<DWORD>(std::clamp(Stage, 0, ZKEngine::NumStages - 1));
        // The engine's record and the device are cleared together so that they agree, and the map
        // is no longer bound as a texture when the next slice draws into it.
        ZK.BoundTextures[stage] = nullptr;
        ZK.Device->SetTexture(stage, nullptr);
    }
    // Without this the camera would stay narrowed to the last slice.
    camera->NearClip = nearClip;
    camera->FarClip = farClip;
    camera->SetActive();
}

} // namespace Zelkor
