// Drawing the queued particle batches: one dynamic vertex buffer refilled per
// batch (flushed whenever it is full) and one static index buffer of quads,
// drawn through the technique mapped to each batch's render method. The
// effect builds the screen-facing quad from each corner's offset.
#include <cstring>

#include "Core/Engine/ZK_Engine.h"
#include "Models/Particles/ZK_Particle.h"
#include "Rendering/Materials/ZK_MaterialEffect.h"
#include "Rendering/Textures/ZK_Texture.h"

namespace Zelkor {

namespace {

// Turns the particle lists queued in Batches into indexed quads, with the handles and buffers kept
// on the engine object between frames. SetEffect must run before AddEffectTechnique, because it
// empties the technique map that the latter fills and Render looks up. Render creates the buffers
// on first use, then for each batch copies particles into the locked vertex buffer and hands each
// filled stretch to DrawQuads. Every batch list is emptied once it has been visited, drawn or not.
constexpr D3DVERTEXELEMENT9 kParticleDeclaration[] = {
    {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 16, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {0, 32, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    D3DDECL_END()};

// 16-bit indices reach vertex 65535, that is 16384 quads.
constexpr long kMaxQuads16 = 16384;

} // namespace

bool ZKParticleEngine::CreateVertexBuffer() {
    IDirect3DDevice9* device = ZK.Device;
    if (!device || QuadCapacity <= 0)
        return false;
    if (!VertexDeclaration)
        device->CreateVertexDeclaration(kParticleDeclaration, &VertexDeclaration);
    if (!VertexBuffer) {
        if (FAILED(device->CreateVertexBuffer(UINT(QuadCapacity) * 4 * sizeof(ZK_PARTICLE_VERTEX),
                                              D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0,
                                              D3DPOOL_DEFAULT, &VertexBuffer, nullptr)))
            return false;
        // Released with the engine's other custom resources when the device is lost.
        ZK.AddCustomD3DResource(reinterpret_cast<IUnknown**>(&VertexBuffer));
    }
    // The managed pool survives a device reset, so a vertex buffer created again later reuses
    // these indices. They depend only on QuadCapacity, never on the particles.
    if (!IndexBuffer) {
        // Quad 16384 would start at vertex 65536, which no longer fits in 16 bits, so any capacity
        // above the limit takes 4-byte indices.
        const bool wide = QuadCapacity > kMaxQuads16;
        const UINT count = UINT(QuadCapacity) * 6;
        if (FAILED(device->CreateIndexBuffer(count * (wide ? 4 : 2), D3DUSAGE_WRITEONLY,
                                             wide ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
                                             D3DPOOL_MANAGED, &IndexBuffer, nullptr)))
            return false;
        void* data = nullptr;
        if (SUCCEEDED(IndexBuffer->Lock(0, 0, &data, 0)) && data) {
            for (std::uint32_t q = 0; q < std::uint32_t(QuadCapacity); ++q) {
                // Two triangles share the diagonal from v to v + 2: quad 1 gives 4, 5, 6 and 4, 6,
                // 7. Render has to write its corners in order around the quad to match.
                const std::uint32_t v = q * 4;
                const std::uint32_t quad[6] = {v, v + 1, v + 2, v, v + 2, v + 3};
                for (int k = 0; k < 6; ++k) {
                    if (wide)
                        static_cast<std::uint32_t*>(data)[q * 6 + k] = quad[k];
                    else
                        static_cast<std::uint16_t*>(data)[q * 6 + k] = std::uint16_t(quad[k]);
                }
            }
            IndexBuffer->Unlock();
        }
    }
    return VertexBuffer && IndexBuffer;
}

// Handles belong to one effect object, so all of them are dropped before the new effect is
// queried. A null effect leaves them empty, and Render then returns early.
void ZKParticleEngine::SetEffect(ZKMaterialEffect* effect) {
    Effect = effect;
    RefractionParam = DepthParam = SoftParticleSwitch = TextureParam = nullptr;
    Techniques.clear();
    if (!effect || !effect->D3DEffect)
        return;
    ID3DXEffect* e = effect->D3DEffect;
    RefractionParam = e->GetParameterByName(nullptr, "RefractionMap");
    DepthParam = e->GetParameterByName(nullptr, "DepthMap");
    SoftParticleSwitch = e->GetParameterByName(nullptr, "g_bSoftParticles");
    TextureParam = e->GetParameterBySemantic(nullptr, "TEXUNIT0");
}

// A name the effect lacks adds no entry, so batches of that method are emptied undrawn. Repeating
// a method replaces its technique.
void ZKParticleEngine::AddEffectTechnique(long method, const char* name) {
    if (!Effect || !Effect->D3DEffect || !name)
        return;
    if (D3DXHANDLE technique = Effect->D3DEffect->GetTechniqueByName(name))
        Techniques[method] = technique;
}

// Must be called between the effect's Begin and End, with the vertex buffer unlocked; passes is
// the count Begin returned.
void ZKParticleEngine::DrawQuads(int quads, unsigned passes) {
    if (quads <= 0)
        return;
    ID3DXEffect* e = Effect->D3DEffect;
    for (UINT pass = 0; pass < passes; ++pass) {
        e->BeginPass(pass);
        ZK.Device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, UINT(quads) * 4, 0,
                                        UINT(quads) * 2);
        e->EndPass();
        // Counted per pass: 10 quads in 2 passes add 40 triangles and 2 draw calls.
        ZK.NumTriangles += quads * 2;
        ZK.NumDrawCalls += 1;
    }
}

void ZKParticleEngine::Render() {
    if (LiveParticles <= 0 || !BatchesReady || !Effect || !Effect->D3DEffect || !ZK.Device)
        return;
    if (!VertexBuffer && !CreateVertexBuffer())
        return;
    IDirect3DDevice9* device = ZK.Device;
    ID3DXEffect* e = Effect->D3DEffect;
    device->SetVertexDeclaration(VertexDeclaration);
    device->SetIndices(IndexBuffer);
    ZK.SetStreamSource(0, VertexBuffer, sizeof(ZK_PARTICLE_VERTEX));
    Effect->SetParams(false);
    if (DepthTexture && DepthTexture->BaseTexture() && DepthParam && SoftParticleSwitch) {
        e->SetTexture(DepthParam, DepthTexture->BaseTexture());
        e->SetBool(SoftParticleSwitch, TRUE);
    } else if (SoftParticleSwitch) {
        // Effect parameters keep their value between frames, so the switch is turned off
        // explicitly when there is no depth texture to sample.
        e->SetBool(SoftParticleSwitch, FALSE);
    }
    if (RefractionParam && RefractionTexture && RefractionTexture->BaseTexture())
        e->SetTexture(RefractionParam, RefractionTexture->BaseTexture());

    for (ZK_PARTICLE_BATCH* batch : Batches) {
        const auto technique = Techniques.find(batch->RenderMethod);
        if (!batch->Particles.empty() && technique != Techniques.end()) {
            e->SetTechnique(technique->second);
            if (TextureParam && batch->Texture)
                e->SetTexture(TextureParam, batch->Texture->BaseTexture());
            UINT passes = 0;
            e->Begin(&passes, 0);
            // Without a texture the size is zero, so all four corner offsets are zero too.
            const float w = batch->Texture ? float(batch->Texture->Width) : 0.0f;
            const float h = batch->Texture ? float(batch->Texture->Height) : 0.0f;
            ZK_PARTICLE_VERTEX* out = nullptr;
            int written = 0;
            // Discarding lets the driver supply fresh memory while earlier draws still read the
            // old contents, so a refill need not wait for the GPU.
            const auto lock = [&] {
                void* data = nullptr;
                VertexBuffer->Lock(0, 0, &data, D3DLOCK_DISCARD);
                out = static_cast<ZK_PARTICLE_VERTEX*>(data);
                written = 0;
            };
            lock();
            for (const ZKParticle* p : batch->Particles) {
                // Tested before writing, so a flush happens only when another particle is waiting.
                // With a capacity of 100, 250 particles are drawn as 100, 100 and 50, the last by
                // the call after the loop.
                if (written == QuadCapacity) {
                    VertexBuffer->Unlock();
                    DrawQuads(written, passes);
                    lock();
                }
                // A failed lock leaves written at 0, so the final DrawQuads draws nothing.
                if (!out)
                    break;
                const float W = w * p->Scale, H = h * p->Scale;
                const float r = p->Red / 255.0f, g = p->Green / 255.0f, b = p->Blue / 255.0f,
                            a = p->Alpha / 255.0f;
                // Each row is u, v, then the x and y offset. The offsets reach the full scaled
                // size either side of the centre: a 64-texel width at scale 0.5 gives -32 to 32.
                const float corners[4][4] = {
                    {0, 1, -W, -H}, {1, 1, W, -H}, {1, 0, W, H}, {0, 0, -W, H}};
                // The twelve floats follow kParticleDeclaration: position with the angle in w,
                // texture coordinates with the offset in zw, then colour. All four corners repeat
                // the particle's centre. Changing the order or count means changing the
                // declaration as well.
                for (const auto& c : corners)
                    *out++ = {p->Position.x,
                              p->Position.y,
                              p->Position.z,
                              p->Angle,
                              c[0],
                              c[1],
                              c[2],
                              c[3],
                              r,
                              g,
                              b,
                              a};
                ++written;
            }
            VertexBuffer->Unlock();
            DrawQuads(written, passes);
            e->End();
        }
        batch->Particles.clear();
    }
}

} // namespace Zelkor
