// Terrain decals: grid meshes whose vertices sit on the terrain's samples and
// take its heights and normals, re-sampled lazily after a move, a turn or a
// height edit; and the terrain's operations on the engine's whole decal list
// (kept in falling order of bias).
#include "Terrain/ZK_Terrain.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_VertexBuffer.h"
#include "Core/Scene/ZK_Camera.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Materials/ZK_MaterialEffect.h"

namespace Zelkor {

namespace {

// Vertices of a decal, in the order of its format 0x152.
struct DecalVertex {
    float x, y, z;
    float nx, ny, nz;
    std::uint32_t Diffuse; // not written by the decal
    float u, v;
};
static_assert(sizeof(DecalVertex) == ZKTerrainDecal::VertexStride);

// Samples along one side: the size in samples rounded half up, plus two.
int GridSamples(float size, int scale) {
    const float q = size / float(scale);
    if (!(q >= 0.0f) || q > 65535.0f)
        return 2;
    int r = int(std::floor(q));
    if (q - std::floor(q) >= 0.5f)
        r = int(std::ceil(q));
    return std::max(r + 2, 2);
}

// A float truncated to an int; values an int cannot hold (and NaN) saturate
// instead of being undefined.
int Truncate(float value) {
    if (!(value > -2147483520.0f))
        return std::isnan(value) ? 0 : INT_MIN;
    if (!(value < 2147483520.0f))
        return INT_MAX;
    return int(value);
}

// The first sample index at or below a coordinate: truncated, less 1 below 0.
int FirstSample(float coordinate, int scale) {
    // Far beyond any map, positions are held at 2^23 world units, where the
    // sample coordinates are still exact floats and no int arithmetic on
    // them overflows.
    const float limit = float(1 << 23) / float(scale);
    const float q = coordinate / float(scale);
    if (std::isnan(q))
        return 0;
    const int i = int(std::clamp(q, -limit, limit));
    return coordinate < 0.0f ? i - 1 : i;
}

// The engine's drawing state for a decal's material: drawn at once, in the
// first pass, from vertices already placed.
void UseDecalMaterial(ZKMaterial* material) {
    ZK.CurrentMaterial = material;
    ZK.CurrentRenderMethod = material->RenderMethod;
    ZK.DrawImmediate = 1;
    ZK.CurrentPass = 1;
    ZK.ComputeVertices = 0;
    ZK.SetD3DMaterial(material);
}

} // namespace

ZKTerrainDecal::~ZKTerrainDecal() {
    delete Mesh;
}

void ZKTerrainDecal::Initialize(float width, float height) {
    delete Mesh;
    Mesh = nullptr;
    SizeX = width;
    SizeZ = height;
    HalfSizeX = width * 0.5f;
    HalfSizeZ = height * 0.5f;
    if (!Terrain || Terrain->WorldScale < 1)
        return;
    const int s = Terrain->WorldScale;
    GridX = GridSamples(width, s);
    GridZ = GridSamples(height, s);
    const long vertices = long(GridX) * long(GridZ);
    const long indices = 6L * (GridX - 1) * (GridZ - 1);
    // Indices are 16 bits: a decal of more samples is not made.
    if (vertices > 65535) {
        ZK.LogMessage(2, "Decal %s of %g x %g is too large for its terrain", Name.c_str(), width,
                      height);
        GridX = GridZ = 0;
        return;
    }
    Mesh = new ZKVertexBuffer;
    const int index32 = ZK.Settings.Index32;
    ZK.Settings.Index32 = 0;
    const bool made = Mesh->CreateBuffer(VertexFormat, VertexStride, vertices, indices, 0, nullptr);
    ZK.Settings.Index32 = index32;
    if (!made) {
        delete Mesh;
        Mesh = nullptr;
        return;
    }
    Mesh->VertexFormat = std::int32_t(VertexFormat);
    Mesh->Stride = VertexStride;
    Mesh->NumVertices = std::int32_t(vertices);
    Mesh->NumIndices = std::int32_t(indices);
    Mesh->Indices = static_cast<std::uint16_t*>(ZK.malloc(std::size_t(indices) * 2));
    std::vector<std::uint16_t> list;
    list.reserve(std::size_t(indices));
    for (int i = 0; i < GridZ - 1; ++i)
        for (int j = 0; j < GridX - 1; ++j) {
            const int a = i * GridX + j, b = (i + 1) * GridX + j;
            for (int corner : {a, b, b + 1, a, b + 1, a + 1})
                list.push_back(std::uint16_t(corner));
        }
    // The system-memory copy stays zero: only the index buffer is drawn from.
    if (Mesh->Indices)
        std::memset(Mesh->Indices, 0, std::size_t(indices) * 2);
    IDirect3DIndexBuffer9* buffer = Mesh->GetIndexBuffer();
    void* data = nullptr;
    if (buffer && SUCCEEDED(buffer->Lock(0, 0, &data, 0)) && data) {
        std::copy(list.begin(), list.end(), static_cast<std::uint16_t*>(data));
        buffer->Unlock();
    }
    RequiresUpdate = 1;
}

void ZKTerrainDecal::SetPosition(const D3DXVECTOR3& position) {
    Position = {position.x, 0.0f, position.z};
    MinX = Position.x - HalfSizeX;
    MaxX = Position.x + HalfSizeX;
    MinZ = Position.z - HalfSizeZ;
    MaxZ = Position.z + HalfSizeZ;
    RequiresUpdate = 1;
}

void ZKTerrainDecal::SetRotation(float degrees) {
    Rotation = degrees;
    RequiresUpdate = 1;
}

void ZKTerrainDecal::UpdateHeights() {
    if (!Mesh || !Terrain || Terrain->WorldScale < 1)
        return;
    IDirect3DVertexBuffer9* buffer = Mesh->GetVertexBuffer();
    void* locked = nullptr;
    if (!buffer || FAILED(buffer->Lock(0, 0, &locked, 0)) || !locked)
        return;
    auto* out = static_cast<DecalVertex*>(locked);
    const int s = Terrain->WorldScale;
    const int ix0 = FirstSample(MinX, s), iz0 = FirstSample(MinZ, s);
    float c = 1.0f, sn = 0.0f;
    if (Rotation != 0.0f) {
        c = std::cos(ZK.Math.Deg2Rad(Rotation));
        sn = std::sin(ZK.Math.Deg2Rad(Rotation));
    }
    BoundingBox.Min = {FLT_MAX, FLT_MAX, FLT_MAX};
    BoundingBox.Max = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (int iz = iz0; iz < iz0 + GridZ; ++iz)
        for (int ix = ix0; ix < ix0 + GridX; ++ix) {
            DecalVertex& v = *out++;
            v.x = float(std::int64_t(ix) * s);
            v.z = float(std::int64_t(iz) * s);
            const float h =
                HeightCallback ? HeightCallback(v.x, v.z) : Terrain->GetHeight(v.x, v.z);
            v.y = h + Bias;
            const D3DXVECTOR3& n = Terrain->GetNormal(iz, ix, 0);
            v.nx = n.x, v.ny = n.y, v.nz = n.z;
            // Whole world units from the rectangle's corner, turned about its
            // centre in whole units.
            int a = Truncate(v.x - MinX), b = Truncate(v.z - MinZ);
            if (Rotation != 0.0f) {
                const int a1 = Truncate(float(a) - HalfSizeX), b1 = Truncate(float(b) - HalfSizeZ);
                const float turnedA = c * float(a1) - sn * float(b1);
                const float turnedB = c * float(b1) + sn * float(a1);
                a = Truncate(float(Truncate(turnedA)) + HalfSizeX);
                b = Truncate(float(Truncate(turnedB)) + HalfSizeZ);
            }
            v.u = float(a) / SizeX;
            v.v = float(b) / SizeZ;
            BoundingBox.Min.x = std::min(BoundingBox.Min.x, v.x);
            BoundingBox.Min.y = std::min(BoundingBox.Min.y, v.y);
            BoundingBox.Min.z = std::min(BoundingBox.Min.z, v.z);
            BoundingBox.Max.x = std::max(BoundingBox.Max.x, v.x);
            BoundingBox.Max.y = std::max(BoundingBox.Max.y, v.y);
            BoundingBox.Max.z = std::max(BoundingBox.Max.z, v.z);
        }
    buffer->Unlock();
    UpdateBoundingBox();
    UpdateBoundingSphere();
}

void ZKTerrainDecal::UpdateBoundingBox() {
    const D3DXVECTOR3 lo = BoundingBox.Min, hi = BoundingBox.Max;
    const float z[2] = {lo.z, hi.z};
    for (int k = 0; k < 2; ++k) {
        BoundingBox.Corners[4 * k + 0] = {lo.x, lo.y, z[k]};
        BoundingBox.Corners[4 * k + 1] = {hi.x, lo.y, z[k]};
        BoundingBox.Corners[4 * k + 2] = {hi.x, hi.y, z[k]};
        BoundingBox.Corners[4 * k + 3] = {lo.x, hi.y, z[k]};
    }
    // The frustum tests the transformed corners: world space is the identity.
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    std::int32_t outcodes[8] = {};
    BoundingBox.Transform(outcodes, 8, identity, 0);
}

void ZKTerrainDecal::UpdateBoundingSphere() {
    BoundingSphere.Center = BoundingBox.Min + (BoundingBox.Max - BoundingBox.Min) * 0.5f;
    BoundingSphere.Radius = BoundingBox.CalculateRadius();
}

void ZKTerrainDecal::Update(float time) {
    if (RequiresUpdate || (Terrain && Terrain->HeightsDirty))
        UpdateHeights();
    if (AlphaFade != 0.0f)
        Alpha += AlphaFade * time;
    Alpha = std::clamp(Alpha, 0.0f, 255.0f);
    RequiresUpdate = 0;
    const ZKCamera* camera = ZK.CurrentCamera;
    Visible =
        camera && Mesh && camera->Frustum.ContainsBoundingBox(BoundingBox) != ZKFrustum::Outside;
}

void ZKTerrainDecal::Render() {
    if (!Visible || !Mesh || !Terrain || !Material || !ZK.Device)
        return;
    D3DXVECTOR3 p = Position;
    Terrain->PointCoordinateFix(p);
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, p.x - Position.x, p.y - Position.y, p.z - Position.z);
    ZK.SetWorldTransform(&world);
    Material->SetAlpha(Alpha);
    UseDecalMaterial(Material);
    IDirect3DDevice9* device = ZK.Device;
    ZKMaterialEffect* effect = Material->Effect;
    if (effect && effect->D3DEffect) {
        if (!effect->SelectTechnique())
            return; // not drawn, no error
        Material->SetCustomEffectParams();
        ZK.CallRenderMethod(Material);
        effect->SetParams(false);
        UINT passes = 0;
        if (FAILED(effect->D3DEffect->Begin(&passes, 0)))
            return;
        for (UINT pass = 0; pass < passes; ++pass) {
            if (FAILED(effect->D3DEffect->BeginPass(pass)))
                continue;
            effect->SetParamsPass(int(pass));
            effect->D3DEffect->CommitChanges();
            Mesh->Render();
            effect->D3DEffect->EndPass();
        }
        effect->D3DEffect->End();
        return;
    }
    ZK.CallRenderMethod(Material);
    ZK.SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    ZK.SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    // The vertices already stand Bias above the ground. As a depth bias a
    // positive value would push the decal behind the ground it lies on, so
    // only a bias towards the viewer (negative) goes to the device.
    const float towardsViewer = std::min(Bias, 0.0f);
    DWORD bias = 0;
    static_assert(sizeof bias == sizeof towardsViewer);
    std::memcpy(&bias, &towardsViewer, sizeof bias);
    ZK.SetRenderState(D3DRS_DEPTHBIAS, bias);
    ZK.DepthBuffer.SetWriteEnable(0);
    device->SetFVF(VertexFormat);
    ZK.SetStreamSource(0, Mesh->GetVertexBuffer(), VertexStride);
    Mesh->Render();
    ZK.SetRenderState(D3DRS_DEPTHBIAS, 0);
    ZK.DepthBuffer.SetWriteEnable(1);
}

void ZKTerrainDecal::RenderBatch(ZKTerrainDecal* const* decals, std::size_t count) {
    const auto eachAlone = [&] {
        for (std::size_t i = 0; i < count; ++i)
            decals[i]->Render();
    };
    IDirect3DDevice9* device = ZK.Device;
    ZKTerrainDecal* first = count > 0 ? decals[0] : nullptr;
    ZKMaterial* material = first ? first->Material : nullptr;
    ZKMaterialEffect* effect = material ? material->Effect : nullptr;
    ID3DXEffect* fx = effect ? effect->D3DEffect : nullptr;
    ZKEffectHandle batch = fx ? fx->GetTechniqueByName("RenderDecalBatch") : nullptr;
    if (count < 2 || !device || !batch || !ZK.GetTechniqueOverrideName().empty() ||
        ZK.GetTechniqueOverride()) {
        eachAlone();
        return;
    }
    // The decals' own vertices and triangles, one list.
    static std::vector<DecalVertex> vertices;
    static std::vector<std::uint32_t> indices;
    vertices.clear();
    indices.clear();
    for (std::size_t i = 0; i < count; ++i) {
        ZKTerrainDecal& decal = *decals[i];
        if (!decal.Visible || !decal.Mesh || !decal.Terrain || !decal.Material)
            continue;
        IDirect3DVertexBuffer9* vb = decal.Mesh->GetVertexBuffer();
        IDirect3DIndexBuffer9* ib = decal.Mesh->GetIndexBuffer();
        const int vertexCount = decal.Mesh->NumVertices;
        const int indexCount = decal.Mesh->NumIndices;
        void* vdata = nullptr;
        void* idata = nullptr;
        if (!vb || !ib || vertexCount <= 0 || indexCount <= 0)
            continue;
        if (FAILED(vb->Lock(0, 0, &vdata, D3DLOCK_READONLY)) || !vdata)
            continue;
        if (FAILED(ib->Lock(0, 0, &idata, D3DLOCK_READONLY)) || !idata) {
            vb->Unlock();
            continue;
        }
        // Where its own draw moves it: the terrain's wrap about the camera.
        D3DXVECTOR3 p = decal.Position;
        decal.Terrain->PointCoordinateFix(p);
        const D3DXVECTOR3 move = p - decal.Position;
        const float alpha = std::clamp(decal.Alpha, 0.0f, 255.0f);
        const std::uint32_t colour = std::uint32_t(std::lround(alpha)) << 24 | 0x00FFFFFFu;
        const auto base = std::uint32_t(vertices.size());
        const auto* from = static_cast<const DecalVertex*>(vdata);
        for (int v = 0; v < vertexCount; ++v) {
            DecalVertex out = from[v];
            out.x += move.x;
            out.y += move.y;
            out.z += move.z;
            out.Diffuse = colour;
            vertices.push_back(out);
        }
        const auto* corners = static_cast<const std::uint16_t*>(idata);
        for (int k = 0; k < indexCount; ++k)
            indices.push_back(base + std::min<std::uint32_t>(corners[k], vertexCount - 1));
        ib->Unlock();
        vb->Unlock();
    }
    if (indices.empty())
        return;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    ZK.SetWorldTransform(&identity);
    // The alpha is each vertex's.
    material->SetAlpha(255.0f);
    UseDecalMaterial(material);
    if (!effect->SelectTechnique()) {
        eachAlone();
        return;
    }
    material->SetCustomEffectParams();
    ZK.CallRenderMethod(material);
    effect->SetParams(false);
    if (FAILED(fx->SetTechnique(batch)))
        return;
    UINT passes = 0;
    if (FAILED(fx->Begin(&passes, 0)))
        return;
    for (UINT pass = 0; pass < passes; ++pass) {
        if (FAILED(fx->BeginPass(pass)))
            continue;
        effect->SetParamsPass(int(pass));
        fx->CommitChanges();
        device->SetFVF(VertexFormat);
        device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, UINT(vertices.size()),
                                       UINT(indices.size() / 3), indices.data(), D3DFMT_INDEX32,
                                       vertices.data(), VertexStride);
        ++ZK.NumDrawCalls;
        fx->EndPass();
    }
    fx->End();
    // The next draw of the effect takes its own technique again.
    effect->SelectTechnique();
}

// ---- The terrain's decal list --------------------------------------------------------

ZKTerrainDecal* ZKTerrain::AddDecal(const char* name, ZKMaterial* material, float bias) {
    auto* decal = new ZKTerrainDecal;
    decal->Material = material;
    decal->Bias = bias;
    decal->Name = name ? name : "";
    decal->Type = ZK_RESOURCE_TERRAINDECAL;
    decal->Terrain = this;
    // Before the first decal of a lower bias, behind those of its own. A
    // fight's scorch marks make the list long: one walk, never an index each.
    ZK.TerrainDecals.InsertBefore(
        [bias](const ZKEngineResource* other) {
            return static_cast<const ZKTerrainDecal*>(other)->Bias < bias;
        },
        decal);
    return decal;
}

void ZKTerrain::UpdateDecals(float time) {
    // Collected first: a faded decal leaves the list while it is walked.
    std::vector<ZKTerrainDecal*> decals;
    ZK.TerrainDecals.Iterate([&decals](ZKEngineResource* resource) {
        decals.push_back(static_cast<ZKTerrainDecal*>(resource));
    });
    for (ZKTerrainDecal* decal : decals) {
        decal->Update(time);
        if (decal->AlphaFade != 0.0f && decal->Alpha == 0.0f) {
            decal->RefCount = 1; // faded out: deleted whoever else held it
            ZK.DeleteResource(decal);
        }
    }
}

void ZKTerrain::RenderDecals() {
    ZK.TerrainDecals.Iterate(
        [](ZKEngineResource* resource) { static_cast<ZKTerrainDecal*>(resource)->Render(); });
}

std::int16_t ZKTerrain::GetNumDecalsInGroup(int group) const {
    int count = 0;
    ZK.TerrainDecals.Iterate([&count, group](ZKEngineResource* resource) {
        if (static_cast<ZKTerrainDecal*>(resource)->Group == group)
            ++count;
    });
    return std::int16_t(std::min(count, 32767));
}

} // namespace Zelkor
