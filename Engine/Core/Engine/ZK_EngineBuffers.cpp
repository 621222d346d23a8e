// The thin layer over Direct3D 9 vertex data: vertex and index buffers, the
// remembered stream bindings, hardware/software vertex processing, the switch
// between the hardware and the software transform pipeline, N-patch
// parameters and the tangent-space generator of bump-mapped buffers.
#include <cmath>
#include <cstring>

#include "Core/Engine/ZK_Engine.h"
#include "Rendering/Materials/ZK_Material.h"

namespace Zelkor {

namespace {

// Builds the usage flags shared by vertex and index buffers. Software processing is flagged when
// the caller asks for it and also whenever the device lacks hardware transform and lighting,
// whatever the caller passed.
DWORD BufferUsage(long software) {
    DWORD usage = 0;
    if (ZK.Settings.WriteOnlyBuffers)
        usage |= D3DUSAGE_WRITEONLY;
    if (!ZK.Caps.HardwareTnL || software)
        usage |= D3DUSAGE_SOFTWAREPROCESSING;
    if (ZK.Caps.NPatches && ZK.Settings.NPatches)
        usage |= D3DUSAGE_NPATCHES;
    return usage;
}

// Vertex shader versions read 0xFFFE0000 | major << 8 | minor.
bool VertexShadersRunInHardware() {
    // The cast matters: the version word has its top bit set, so a signed comparison would see a
    // negative number. Version 1.1 reads 0xFFFE0101 and passes; a device without vertex shaders,
    // reading 0xFFFE0000, fails.
    return static_cast<DWORD>(ZK.Caps.VertexShaderVersion) >= 0xFFFE0100u;
}

} // namespace

// Returns null for bad arguments, a missing device or a failed creation, but only the last raises
// FatalError. On success the caller owns the one reference and gives it back through
// FreeVertexBuffer.
IDirect3DVertexBuffer9* ZKEngine::MakeVertexBuffer(long format, long stride, long count,
                                                   long software) {
    // A 16-bit index cannot reach beyond vertex 65535, so larger buffers are accepted only with
    // 32-bit indices.
    if (!Settings.Index32 && count > 65535)
        return nullptr;
    if (!Device || stride <= 0 || count <= 0)
        return nullptr;
    // Multiplied in 64 bits because long has 32 bits on Windows: 60 bytes times 100,000,000
    // vertices is 6,000,000,000, which the next check rejects instead of letting it wrap to a
    // small size.
    const auto length =
        static_cast<unsigned long long>(stride) * static_cast<unsigned long long>(count);
    if (length > 0xFFFFFFFFull)
        return nullptr;
    // Bit 0 marks a layout given by a vertex declaration: no format code.
    const DWORD fvf = (format & 1) ? 0 : static_cast<DWORD>(format);
    IDirect3DVertexBuffer9* buffer = nullptr;
    const HRESULT result = Device->CreateVertexBuffer(
        static_cast<UINT>(length), BufferUsage(software), fvf, D3DPOOL_MANAGED, &buffer, nullptr);
    if (FAILED(result)) {
        FatalError(GetErrorString(result), "MakeVertexBuffer");
        return nullptr;
    }
    return buffer;
}

IDirect3DIndexBuffer9* ZKEngine::MakeIndexBuffer(long count, long software) {
    if (!Device || count <= 0)
        return nullptr;
    // The index width follows Settings.Index32 at creation time, and the format passed below must
    // agree with it: 3,000 indices take 6,000 bytes with 16 bits and 12,000 with 32.
    const unsigned long long size = Settings.Index32 ? 4 : 2;
    const unsigned long long length = size * static_cast<unsigned long long>(count);
    if (length > 0xFFFFFFFFull)
        return nullptr;
    IDirect3DIndexBuffer9* buffer = nullptr;
    const HRESULT result = Device->CreateIndexBuffer(
        static_cast<UINT>(length), BufferUsage(software),
        Settings.Index32 ? D3DFMT_INDEX32 : D3DFMT_INDEX16, D3DPOOL_MANAGED, &buffer, nullptr);
    if (FAILED(result)) {
        FatalError(GetErrorString(result), "MakeIndexBuffer");
        return nullptr;
    }
    return buffer;
}

void ZKEngine::FreeVertexBuffer(IDirect3DVertexBuffer9* buffer) {
    if (buffer)
        buffer->Release();
}

void ZKEngine::FreeIndexBuffer(IDirect3DIndexBuffer9* buffer) {
    if (buffer)
        buffer->Release();
}

// Offset and size 0 lock the whole buffer. The result stays null if there is no buffer or the lock
// fails, so callers must test it before writing, and pair a successful lock with
// UnlockVertexBuffer.
void* ZKEngine::LockVertexBuffer(IDirect3DVertexBuffer9* buffer) {
    void* data = nullptr;
    if (buffer)
        buffer->Lock(0, 0, &data, D3DLOCK_NOSYSLOCK);
    return data;
}

// Locks the first bytes of the buffer; passing 0 locks all of it. Null comes back on failure, as
// for vertex buffers.
void* ZKEngine::LockIndexBuffer(IDirect3DIndexBuffer9* buffer, long bytes) {
    void* data = nullptr;
    if (buffer)
        buffer->Lock(0, static_cast<UINT>(bytes), &data, 0);
    return data;
}

void ZKEngine::UnlockVertexBuffer(IDirect3DVertexBuffer9* buffer) {
    if (buffer)
        buffer->Unlock();
}

void ZKEngine::UnlockIndexBuffer(IDirect3DIndexBuffer9* buffer) {
    if (buffer)
        buffer->Unlock();
}

// ---- Streams ----------------------------------------------------------------------

void ZKEngine::InitializeStreams() {
    for (StreamSource& source : StreamSources)
        source = {nullptr, 0};
}

void ZKEngine::SetStreamSource(int stream, IDirect3DVertexBuffer9* buffer, int stride) {
    if (stream < 0 || stream >= NumStages)
        return;
    // Recorded even without a device, since RestoreStreams rebinds from this table and would
    // otherwise bring back an outdated buffer or stride.
    StreamSources[stream] = {buffer, static_cast<UINT>(stride)};
    if (Device)
        Device->SetStreamSource(static_cast<UINT>(stream), buffer, 0, static_cast<UINT>(stride));
}

void ZKEngine::RestoreStreams() {
    if (!Device)
        return;
    // Slots with no remembered buffer are skipped, not unbound.
    for (UINT stream = 0; stream < static_cast<UINT>(NumStages); ++stream) {
        if (StreamSources[stream].Buffer)
            Device->SetStreamSource(stream, StreamSources[stream].Buffer, 0,
                                    StreamSources[stream].Stride);
    }
}

// Chooses software (1) or hardware (0) vertex processing and returns 1, or returns 0 when shaders
// are wanted but neither the hardware nor a forced software mode can run them. Callers must check
// the result before drawing with a shader.
long ZKEngine::SetVertexProcessing(long useShaders, long forceSoftware) {
    int wanted;
    if (!useShaders) {
        wanted = forceSoftware || !Caps.HardwareTnL ? 1 : 0;
    } else if (forceSoftware) {
        wanted = 1;
    } else if (VertexShadersRunInHardware()) {
        wanted = 0;
    } else {
        // The shaders cannot run: leave the device in hardware processing.
        if (SoftwareVertexProcessing != 0) {
            if (Device)
                Device->SetSoftwareVertexProcessing(FALSE);
            RestoreStreams();
            SoftwareVertexProcessing = 0;
        }
        return 0;
    }
    // The device is touched only on a real change, so repeated calls with the same needs cost no
    // rebinding.
    if (wanted != SoftwareVertexProcessing) {
        if (Device)
            Device->SetSoftwareVertexProcessing(wanted ? TRUE : FALSE);
        RestoreStreams(); // a processing switch loses the stream bindings
        SoftwareVertexProcessing = wanted;
    }
    return 1;
}

// Colour channels are scaled from 0..255 to 0..1, so 128 becomes about 0.502. Ambient is set to
// full white regardless of the material.
void ZKEngine::SetD3DMaterial(const ZKMaterial* material) {
    if (!material)
        return;
    constexpr float Scale = 1.0f / 255.0f;
    DeviceMaterial.Diffuse = {material->Color.r * Scale, material->Color.g * Scale,
                              material->Color.b * Scale, material->Color.a * Scale};
    // Ambient alpha and the emissive colour keep what they were.
    DeviceMaterial.Ambient.r = DeviceMaterial.Ambient.g = DeviceMaterial.Ambient.b = 1.0f;
    DeviceMaterial.Specular = {material->Specular.r * Scale, material->Specular.g * Scale,
                               material->Specular.b * Scale, material->Specular.a * Scale};
    DeviceMaterial.Power = material->Power;
    if (Device)
        Device->SetMaterial(&DeviceMaterial);
    // A power of zero turns the specular highlight off altogether, whatever the specular colour
    // is.
    SetRenderState(D3DRS_SPECULARENABLE, material->Power != 0.0f ? TRUE : FALSE);
}

void ZKEngine::SetD3DPipeline(long hardware) {
    if (hardware == Settings.HardwarePipeline)
        return;
    // What was remembered from the other pipeline no longer describes the device state, so it is
    // forgotten before the switch.
    LastMaterial = nullptr;
    LastRenderMethod = -1;
    Settings.HardwarePipeline = static_cast<int>(hardware);
    if (hardware) {
        SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    } else {
        SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE); // the software pipeline culls itself
        SetRenderState(D3DRS_NORMALIZENORMALS, FALSE);
        // Each stage goes back to its own coordinate set. Writing the bare stage number also
        // clears any texture coordinate generation flag held in the upper bits of this state.
        for (DWORD stage = 0; stage < 8; ++stage)
            SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, stage);
    }
}

void ZKEngine::SetTessellationParameters(long segments, long positionDegree, long normalDegree) {
    // Direct3D turns N-patches off for a segment count below 1, so 0 disables tessellation.
    if (Device)
        Device->SetNPatchMode(static_cast<float>(segments));
    SetRenderState(D3DRS_POSITIONDEGREE, static_cast<DWORD>(positionDegree));
    SetRenderState(D3DRS_NORMALDEGREE, static_cast<DWORD>(normalDegree));
}

// ---- Tangent space ------------------------------------------------------------------

namespace {

// The 60-byte vertex of bump-mapped buffers.
struct BasisVertex {
    D3DXVECTOR3 Position;
    D3DXVECTOR3 S;
    DWORD Untouched;
    float U, V;
    D3DXVECTOR3 T;
    D3DXVECTOR3 SxT;
};
// The vertex count and all addressing below rely on this exact size: 12 + 12 + 4 + 8 + 12 + 12
// bytes.
static_assert(sizeof(BasisVertex) == 60);

} // namespace

// Sums over the triangles how position changes along U (into S) and along V (into T) at each
// corner, then normalizes the sums. Vertices shared by several triangles thus get a blended
// direction.
void ZKEngine::CreateBasisVectors(IDirect3DVertexBuffer9* vertices,
                                  IDirect3DIndexBuffer9* indices) {
    if (!vertices || !indices)
        return;
    D3DINDEXBUFFER_DESC indexDesc{};
    D3DVERTEXBUFFER_DESC vertexDesc{};
    if (FAILED(indices->GetDesc(&indexDesc)) || FAILED(vertices->GetDesc(&vertexDesc)))
        return;
    if (indexDesc.Format != D3DFMT_INDEX16 && indexDesc.Format != D3DFMT_INDEX32)
        return;
    const bool wide = indexDesc.Format == D3DFMT_INDEX32;
    const UINT indexCount = indexDesc.Size / (wide ? 4 : 2);
    // A trailing partial vertex is dropped: 6,100 bytes give 101 vertices, with 40 bytes ignored.
    const UINT vertexCount = vertexDesc.Size / sizeof(BasisVertex);
    void* vertexData = nullptr;
    void* indexData = nullptr;
    if (FAILED(vertices->Lock(0, 0, &vertexData, 0)) || !vertexData)
        return;
    if (FAILED(indices->Lock(0, 0, &indexData, 0)) || !indexData) {
        // The vertex buffer is already locked here and must be released before leaving.
        vertices->Unlock();
        return;
    }
    auto* v = static_cast<BasisVertex*>(vertexData);
    // The triangle loop accumulates into S and T, so old contents would distort the result.
    for (UINT i = 0; i < vertexCount; ++i)
        v[i].S = v[i].T = D3DXVECTOR3(0, 0, 0);
    auto index = [&](UINT i) -> UINT {
        return wide ? static_cast<const std::uint32_t*>(indexData)[i]
                    : static_cast<const std::uint16_t*>(indexData)[i];
    };
    // One or two leftover indices are ignored: 8 indices give triangles at 0 and 3 only.
    for (UINT i = 0; i + 2 < indexCount; i += 3) {
        const UINT a = index(i), b = index(i + 1), c = index(i + 2);
        // Indices beyond the buffer would write outside it.
        if (a >= vertexCount || b >= vertexCount || c >= vertexCount)
            continue;
        BasisVertex* corners[3] = {&v[a], &v[b], &v[c]};
        // Handles x, y and z in turn. The cross product is the normal of the triangle's plane in
        // (component, U, V) space, and its ratios give the slopes. With e1 = (2, 1, 0) and e2 =
        // (0, 0, 1), p is (1, -2, 0), so S gains 2 and T gains 0.
        for (int component = 0; component < 3; ++component) {
            const float* pa = &v[a].Position.x;
            const float* pb = &v[b].Position.x;
            const float* pc = &v[c].Position.x;
            const D3DXVECTOR3 e1(pb[component] - pa[component], v[b].U - v[a].U, v[b].V - v[a].V);
            const D3DXVECTOR3 e2(pc[component] - pa[component], v[c].U - v[a].U, v[c].V - v[a].V);
            D3DXVECTOR3 p;
            D3DXVec3Cross(&p, &e1, &e2);
            // p.x depends only on the texture coordinates and is twice the triangle's signed area
            // in UV space. Near zero the mapping is degenerate and the division would blow up, so
            // the triangle adds nothing.
            if (std::fabs(p.x) > 1e-12f) {
                for (BasisVertex* corner : corners) {
                    (&corner->S.x)[component] -= p.y / p.x;
                    (&corner->T.x)[component] -= p.z / p.x;
                }
            }
        }
    }
    for (UINT i = 0; i < vertexCount; ++i) {
        D3DXVec3Normalize(&v[i].S, &v[i].S);
        D3DXVec3Normalize(&v[i].T, &v[i].T);
        // Taken after S and T have unit length. Its sign follows the mapping: mirrored texture
        // coordinates flip the vector.
        D3DXVec3Cross(&v[i].SxT, &v[i].S, &v[i].T);
        D3DXVec3Normalize(&v[i].SxT, &v[i].SxT);
    }
    vertices->Unlock();
    indices->Unlock();
}

} // namespace Zelkor
