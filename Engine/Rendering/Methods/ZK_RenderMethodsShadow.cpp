// The shadow techniques' render methods, which take over the whole table while
// their casters or receivers are drawn: the split shadow maps' caster, receiver
// and multiplying receiver (ids 237, 238, 239), the single shadow map's caster
// and receivers (5 and 203), and the projected shadows' caster and receiver
// (the receiver is also method 202). Like the other methods they send their
// fixed states only when another method's are on the device.
#include "Rendering/Methods/ZK_RenderMethodFrame.h"

#include <algorithm>

#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"

namespace Zelkor {

using namespace MethodFrame;

namespace {

// Sets up the device for drawing shadow casters and for laying the resulting maps over receivers.
// Most receivers work in two steps: textures, projection and culling follow a change of
// ZK.LastMaterial, while stage and blend states follow a change of ZK.LastRenderMethod. Both
// records are shared with other render methods, so a method that changes these states has to keep
// them up to date. Depth textures are bound through ZK.BoundTextures, which remembers what is on a
// stage. The single map's methods share one opening step that also tells them whether
// ZKShadowMap::Current may be used.
void Bind(DWORD stage, IDirect3DBaseTexture9* texture) {
    // A stage outside the range or a missing device makes the call do nothing, and the range test
    // comes before the array is indexed.
    if (stage >= static_cast<DWORD>(ZKEngine::NumStages) || !ZK.Device)
        return;
    // The device is called only when the texture differs from the recorded one. The record must
    // therefore match the device; a texture set without updating it could make a needed bind be
    // skipped here.
    if (ZK.BoundTextures[stage] != texture) {
        ZK.BoundTextures[stage] = texture;
        ZK.Device->SetTexture(stage, texture);
    }
}

void Clamp(DWORD sampler) {
    // Coordinates beyond 0 to 1 repeat the edge texel. With wrapping, a projected map would appear
    // again on receivers outside its area.
    ZK.SetSamplerState(sampler, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    ZK.SetSamplerState(sampler, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
}

void CullFromMaterialInPipeline() {
    if (Hardware())
        ZK.SetMaterialCullMode();
}

DWORD ShadowStage() {
    // Clamping comes before the cast because a negative stage would turn into a huge unsigned
    // number. A Stage of -1 gives 0, and 9 gives 7.
    return static_cast<DWORD>(std::clamp(ZK.ShadowMapEngine.Stage, 0, 7));
}

} // namespace

// ---- Split shadow maps --------------------------------------------------------------

void ZKShadowMapEngine::LightFunc_GREYSCALE() {
    // Ambient and the material's textures are set on each call, before the drawing test and
    // whatever method ran last.
    RS(D3DRS_AMBIENT, 0);
    ZK.SelectTextureStages(ZK.CurrentMaterial);
    if (!ZK.DrawImmediate)
        return;
    if (ZK.LastRenderMethod != 237) {
        ZK.SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        ZK.SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
        TSS(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        TSS(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        TSS(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        RS(D3DRS_SHADEMODE, D3DSHADE_FLAT);
        if (Hardware()) {
            // Neither lights nor vertex colours take part, so the caster is drawn from its first
            // texture alone.
            RS(D3DRS_LIGHTING, FALSE);
            RS(D3DRS_COLORVERTEX, FALSE);
        }
        RS(D3DRS_ALPHABLENDENABLE, FALSE);
        // With blending off, a texel is either drawn whole or dropped, and the alpha test makes
        // that choice.
        AlphaTestFrom(128);
        ZK.LastMaterial = ZK.CurrentMaterial;
        ZK.LastRenderMethod = 237;
    }
    // Culling belongs to the material, so it is set outside the test for a change of method.
    CullFromMaterialInPipeline();
}

void ZKShadowMapEngine::LightFunc_SHADOWMAP() {
    RS(D3DRS_CULLMODE, D3DCULL_CCW);
    RS(D3DRS_AMBIENT, 0);
    ZKMaterial* material = ZK.CurrentMaterial;
    if (!ZK.DrawImmediate || !material)
        return;
    ZKShadowMapEngine& engine = ZK.ShadowMapEngine;
    // Consecutive faces with the same material skip the rebinding and the choice of technique.
    if (material != ZK.LastMaterial) {
        ZK.SelectTextureStages(material);
        const DWORD stage = ShadowStage();
        // The depth texture is bound after the material's own textures, so that it wins if both
        // use this stage.
        Bind(stage, engine.GetDepthTexture());
        // Textures left on higher stages by earlier draws are removed. With the map on stage 2,
        // stages 3 to 7 are emptied.
        for (DWORD above = stage + 1; above < 8; ++above)
            Bind(above, nullptr);
        ZK.LastMaterial = material;
        Clamp(0);
        CullFromMaterialInPipeline();
        ZKTexture* first = material->StageTextures[0];
        ZKTexture* second = material->StageTextures[1];
        // Two textures count only if the second exists and differs from the first; a material that
        // repeats one texture on both stages gets the one-texture technique.
        const char* technique = second && second != first ? "Shadowed_2Tex" : "Shadowed_1Tex";
        if (engine.EffectInterface)
            engine.EffectInterface->SetTechnique(
                engine.EffectInterface->GetTechniqueByName(technique));
    }
    if (ZK.LastRenderMethod != 238) {
        TSS(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        TSS(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        TSS(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        TSS(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        TSS(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        TSS(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        TSS(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        RS(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
        HardwareLighting();
        if (AlphaBlend()) {
            RS(D3DRS_ALPHABLENDENABLE, FALSE);
            RS(D3DRS_ALPHATESTENABLE, FALSE);
        }
        ZK.LastRenderMethod = 238;
    }
}

void ZKShadowMapEngine::LightFunc_SHADOWMAPBLEND() {
    ZKMaterial* material = ZK.CurrentMaterial;
    // Everything below, the method's states included, waits for a material other than the last one
    // drawn.
    if (!ZK.DrawImmediate || !material || material == ZK.LastMaterial)
        return;
    ZK.SelectTextureStages(material);
    // All eight stages are emptied first, which also removes what SelectTextureStages has just
    // bound. Only the depth texture bound next remains, so binding it before this loop would lose
    // it.
    for (DWORD stage = 0; stage < 8; ++stage)
        Bind(stage, nullptr);
    Bind(ShadowStage(), ZK.ShadowMapEngine.GetDepthTexture());
    ZK.LastMaterial = material;
    if (ZK.LastRenderMethod != 239) {
        DefaultAfterRenderStyle();
        TSS(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        TSS(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        TSS(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        AlphaTextureTimesDiffuse();
        TSS(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        RS(D3DRS_SHADEMODE, D3DSHADE_FLAT);
        HardwareLighting();
        if (AlphaBlend()) {
            RS(D3DRS_ALPHABLENDENABLE, TRUE);
            // The source's own colour is dropped and the frame is multiplied by it, so white
            // leaves a lit area alone and darker values shade it.
            RS(D3DRS_SRCBLEND, D3DBLEND_ZERO);
            RS(D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR);
            RS(D3DRS_ALPHATESTENABLE, FALSE);
        }
        ZK.LastRenderMethod = 239;
    }
}

// ---- The single shadow map ----------------------------------------------------------

namespace {

// What the single shadow map's three methods start with.
bool ShadowMapStart() {
    // The device material and the ambient colour are set even if the function then returns false.
    if (ZK.Device)
        ZK.Device->SetMaterial(&ZKShadowMap::Material);
    // Without a current shadow map the ambient falls back to 0 instead of reading through a null
    // pointer.
    RS(D3DRS_AMBIENT, ZKShadowMap::Current ? ZKShadowMap::Current->PackedColor : 0);
    // A true result promises the callers a material and a current shadow map, which they then use
    // without testing again.
    return ZK.DrawImmediate && ZK.CurrentMaterial && ZKShadowMap::Current;
}

// Call this only after ShadowMapStart has returned true, since Current is not tested here. A map
// without a render target yields null, which makes Bind empty the stage.
IDirect3DBaseTexture9* MapDepth() {
    ZKTexture* target = ZKShadowMap::Current->RenderTarget;
    return target ? target->DepthTexture : nullptr;
}

} // namespace

void ZKShadowMap::LightFunc_GREYSCALE() {
    if (!ShadowMapStart())
        return;
    if (ZK.LastRenderMethod != 5) {
        ZK.SelectTextureStages(ZK.CurrentMaterial);
        TSS(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        TSS(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        TSS(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        RS(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
        if (Hardware()) {
            RS(D3DRS_LIGHTING, FALSE);
            RS(D3DRS_COLORVERTEX, FALSE);
        }
        RS(D3DRS_ALPHABLENDENABLE, FALSE);
        AlphaTestFrom(128);
        ZK.LastMaterial = ZK.CurrentMaterial;
        ZK.LastRenderMethod = 5;
    }
    // This runs for each caster drawn, because the next one may have a material with another cull
    // mode.
    CullFromMaterialInPipeline();
}

void ZKShadowMap::LightFunc_SHADOWMAP() {
    if (!ShadowMapStart())
        return;
    if (ZK.CurrentMaterial != ZK.LastMaterial) {
        Bind(0, MapDepth());
        // Stage 0 reads the receivers' camera-space positions through the
        // transform SetProjectionMatrix made, divided by their fourth component.
        TSS(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
        TSS(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT4 | D3DTTFF_PROJECTED);
        // The projection can place receivers outside the map, where the edge texel is used.
        Clamp(0);
        CullFromMaterialInPipeline();
        ZK.LastMaterial = ZK.CurrentMaterial;
    }
    if (ZK.LastRenderMethod != 203) {
        TSS(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        TSS(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        TSS(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        AlphaTextureTimesDiffuse();
        TSS(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        RS(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
        HardwareLighting();
        if (AlphaBlend()) {
            RS(D3DRS_ALPHABLENDENABLE, FALSE);
            RS(D3DRS_ALPHATESTENABLE, FALSE);
            RS(D3DRS_SRCBLEND, D3DBLEND_ZERO);
            RS(D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR);
        }
        ZK.LastRenderMethod = 203;
    }
}

void ZKShadowMap::LightFunc_SHADOWMAP_SPOT() {
    if (!ShadowMapStart())
        return;
    if (ZK.CurrentMaterial != ZK.LastMaterial) {
        Bind(0, MapDepth());
        ZKTexture* spot = ZKShadowMap::Current->SpotlightTexture;
        // A map without a spotlight texture empties stage 1, so no earlier texture remains there.
        Bind(1, spot ? spot->D3DTexture : nullptr);
        TSS(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
        // The low bits still carry a texture coordinate index beside the camera-space flag; the
        // position itself comes from the flag.
        TSS(1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION | 1);
        TSS(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT4 | D3DTTFF_PROJECTED);
        // The two stages divide by different components: the depth map by the fourth, the
        // spotlight by the third. The matrices set for them must match these counts.
        TSS(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED);
        Clamp(0);
        Clamp(1);
        CullFromMaterialInPipeline();
        ZK.LastMaterial = ZK.CurrentMaterial;
    }
    if (ZK.LastRenderMethod != 203) {
        // Stage 0 adds the diffuse light to the map's sample, and stage 1 multiplies that sum by
        // the spotlight. A sample of 0 with diffuse 64 under a spotlight value of 255 gives 64,
        // while a sample of 255 stays at 255 because the sum saturates.
        TSS(0, D3DTSS_COLOROP, D3DTOP_ADD);
        TSS(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        TSS(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        AlphaTextureTimesDiffuse();
        TSS(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
        TSS(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        TSS(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
        TSS(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        TSS(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
        RS(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
        HardwareLighting();
        if (AlphaBlend()) {
            RS(D3DRS_ALPHABLENDENABLE, TRUE);
            // The frame is multiplied by the stages' result, so a result of 64 turns a frame value
            // of 200 into about 50.
            RS(D3DRS_SRCBLEND, D3DBLEND_ZERO);
            RS(D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR);
            RS(D3DRS_ALPHATESTENABLE, FALSE);
        }
        ZK.LastRenderMethod = 203;
    }
}

// ---- Projected shadows --------------------------------------------------------------

namespace {

// The empty braces set all components to zero, so this material neither reflects nor emits light.
D3DMATERIAL9 g_projectedCasterMaterial{};

} // namespace

void ZKProjectedShadowEngine::ZK_LightFunc_PROJECTED_SHADOW_GREYSCALE() {
    ZKMaterial* material = ZK.CurrentMaterial;
    if (!material)
        return;
    if (Hardware()) {
        RS(D3DRS_AMBIENT, 0);
        if (ZK.Device)
            ZK.Device->SetMaterial(&g_projectedCasterMaterial);
        // As the method ends by storing -1, a run of casters passes this test each time, and the
        // shadow colour and the cull mode are sent again for each one.
        if (ZK.LastRenderMethod != 5) {
            Bind(0, nullptr);
            Bind(1, nullptr);
            // The texture factor is the only colour source, so the caster becomes a flat
            // silhouette in the shadow colour, whatever its textures.
            RS(D3DRS_TEXTUREFACTOR, ZK.ProjectedShadows.ShadowColor);
            TSS(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
            TSS(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
            TSS(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
            TSS(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
            RS(D3DRS_SHADEMODE, D3DSHADE_FLAT);
            RS(D3DRS_LIGHTING, FALSE);
            RS(D3DRS_COLORVERTEX, FALSE);
            RS(D3DRS_SPECULARENABLE, FALSE);
            RS(D3DRS_ALPHATESTENABLE, FALSE);
            if (AlphaBlend())
                RS(D3DRS_ALPHABLENDENABLE, FALSE);
            ZK.SetMaterialCullMode();
        }
        // No id of its own: the Gouraud method's 5 must not be taken for it.
        ZK.LastRenderMethod = -1;
        return;
    }
    // Without the hardware path no device state is touched; the triangle's vertices are lit
    // instead.
    if (ZK.ComputeVertices && ZK.CurrentFace)
        ZK.LightTriangleVertices();
}

void ZKProjectedShadowEngine::ZK_LightFunc_PROJECTED_SHADOW() {
    ZKMaterial* material = ZK.CurrentMaterial;
    ZKProjectedShadow* shadow = Current;
    if (!material)
        return;
    // This branch comes before the null test on the shadow because it needs only the material,
    // whose colour and alpha go onto the vertices.
    if (!Hardware()) {
        if (ZK.ComputeVertices && ZK.CurrentFace) {
            for (ZK_VERTEX_DATA* v : ZK.CurrentVertexData)
                if (v)
                    v->r = material->Color.r, v->g = material->Color.g, v->b = material->Color.b,
                    v->a = material->Color.a;
            ZK.SetVertexTexCoords();
        }
        return;
    }
    if (!shadow)
        return;
    if (material != ZK.LastMaterial) {
        ZK.SelectTexture(0, shadow->Texture);
        // Stage 0 reads the receivers' camera-space positions through the
        // shadow's transform, divided by their third component.
        TSS(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
        TSS(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED);
        Clamp(0);
        // Stages 1 to 7 go back to reading the coordinate set of their own number. Otherwise a
        // stage could keep generating camera-space coordinates, as the spotlight receiver sets up
        // on stage 1.
        for (DWORD stage = 1; stage < 8; ++stage)
            TSS(stage, D3DTSS_TEXCOORDINDEX, stage);
        ZK.SetMaterialCullMode();
        ZK.LastMaterial = material;
    }
    // The factor is sent on each call, outside the material test, and scales the shadow texture in
    // the stage set up below.
    RS(D3DRS_TEXTUREFACTOR, shadow->Alpha);
    TSS(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    TSS(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    TSS(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    TSS(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    TSS(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    RS(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    if (ZK.Caps.HardwareTnL) {
        RS(D3DRS_COLORVERTEX, FALSE);
        RS(D3DRS_LIGHTING, FALSE);
    }
    if (AlphaBlend()) {
        RS(D3DRS_ALPHABLENDENABLE, TRUE);
        RS(D3DRS_ALPHATESTENABLE, FALSE);
        RS(D3DRS_SRCBLEND, D3DBLEND_ZERO);
        // The frame is multiplied by one minus the source, so black texels change nothing and
        // brighter ones darken more. A texel of 255 with a factor channel of 128 gives a source of
        // 128, and a frame value of 200 drops to about 100.
        RS(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
    }
    // The id is stored but not tested in this method, whose stage and blend states go out on each
    // call; it lets the next method see that other states are on the device.
    ZK.LastRenderMethod = 202;
}

} // namespace Zelkor
