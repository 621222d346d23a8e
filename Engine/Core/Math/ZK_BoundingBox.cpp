// Bounding box and sphere operations: edges, radius, the two transform modes
// and the debugging wireframe.
#include "Core/Math/ZK_BoundingBox.h"

#include "Core/Scene/ZK_Camera.h"
#include "Core/Engine/ZK_Engine.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

namespace Zelkor {

ZKBoundingBox::ZKBoundingBox() {
    for (auto& c : Corners)
        c = D3DXVECTOR3(0, 0, 0);
    for (auto& c : TransformedCorners)
        c = D3DXVECTOR4(0, 0, 0, 0);
    Max = Min = D3DXVECTOR3(0, 0, 0);
    UpdateEdges();
}

ZKBoundingBox::ZKBoundingBox(const ZKBoundingBox& other) {
    UpdateEdges();
    *this = other;
}

ZKBoundingBox& ZKBoundingBox::operator=(const ZKBoundingBox& other) {
    if (this != &other) {
        std::copy(std::begin(other.Corners), std::end(other.Corners), Corners);
        std::copy(std::begin(other.Unused), std::end(other.Unused), Unused);
        Max = other.Max;
        Min = other.Min;
        std::copy(std::begin(other.TransformedCorners), std::end(other.TransformedCorners),
                  TransformedCorners);
    }
    // The edges point at the box's own corners from its making on; only a
    // box whose bytes were copied whole points into another. Every model's
    // box is assigned each frame, and writing the 48 pointers again dirtied
    // six more cache lines each time.
    if (Edges[0][0] != &Corners[0])
        UpdateEdges();
    return *this;
}

void ZKBoundingBox::UpdateEdges() {
    for (int e = 0; e < 12; ++e) {
        for (int k = 0; k < 2; ++k) {
            Edges[e][k] = &Corners[EdgeTable[e][k]];
            TransformedEdges[e][k] = &TransformedCorners[EdgeTable[e][k]];
        }
    }
}

float ZKBoundingBox::CalculateRadius() const {
    const D3DXVECTOR3 diagonal = Max - Min;
    return D3DXVec3Length(&diagonal) * 0.5f;
}

void ZKBoundingBox::Transform(std::int32_t* outcodes, int count, const D3DXMATRIX& m, int flag) {
    count = std::clamp(count, 0, 8);
    if (flag == 0) {
        D3DXVec3TransformArray(TransformedCorners, sizeof(D3DXVECTOR4), Corners,
                               sizeof(D3DXVECTOR3), &m, UINT(count));
        return;
    }
    // Without a current camera nothing is near or far.
    const ZKCamera* camera = ZK.CurrentCamera;
    const float nearClip = camera ? camera->NearClip : -FLT_MAX;
    const float farClip = camera ? camera->FarClip : FLT_MAX;
    for (int i = 0; i < count; ++i) {
        const D3DXVECTOR3& c = Corners[i];
        const float x = c.x * m._11 + c.y * m._21 + c.z * m._31 + m._41;
        const float y = c.x * m._12 + c.y * m._22 + c.z * m._32 + m._42;
        const float z = c.x * m._13 + c.y * m._23 + c.z * m._33 + m._43;
        TransformedCorners[i].x = x;
        TransformedCorners[i].y = y;
        TransformedCorners[i].z = z;
        if (outcodes)
            outcodes[i] = z < nearClip ? std::int32_t(ZK_CLIP_NEAR)
                                       : std::int32_t(ZKMath::Outcode(x, y, z, farClip));
    }
}

void ZKBoundingBox::RenderTransformed() {
    IDirect3DDevice9* device = ZK.Device;
    if (!device)
        return;
    struct LineVertex {
        float x, y, z;
        DWORD color;
    } strip[16];
    // 2D colour is red, green, blue, alpha from the top byte; the vertex wants ARGB.
    const std::uint32_t rgba = ZK.Graphics.Color;
    const DWORD color = 0xFF000000u | (rgba >> 8);
    for (int i = 0; i < 16; ++i) {
        const D3DXVECTOR4& c = TransformedCorners[StripOrder[i]];
        strip[i] = {c.x, c.y, c.z, color};
    }
    // The corners are in world space: draw with an identity world matrix, then
    // give the device back the engine's world transform.
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    device->DrawPrimitiveUP(D3DPT_LINESTRIP, 15, strip, sizeof(LineVertex));
    device->SetTransform(D3DTS_WORLD, &ZK.WorldMatrix);
}

void ZKBoundingSphere::Transform(D3DXMATRIX m) {
    D3DXVec3Transform(&TransformedCenter, &Center, &m);
    const float s = std::max({Radius * m._11, Radius * m._22, Radius * m._33, Radius});
    TransformedRadius[0] = TransformedRadius[1] = TransformedRadius[2] = s;
    TransformedRadius[3] = 1.0f;
}

} // namespace Zelkor
