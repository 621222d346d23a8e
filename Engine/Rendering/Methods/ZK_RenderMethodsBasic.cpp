// The render methods of the ordinary looks: wireframe, the material's own
// render style, flat and Gouraud shading, textured surfaces lit by the lights or
// by the faces' stored intensities, their alpha-blended X twins, transparency by
// the material's alpha and alpha-tested foliage. Each sends its fixed states
// through the caches only when another method's are on the device, and fills
// the triangle's vertices on the first pass.
#include "Rendering/Methods/ZK_RenderMethodFrame.h"

#include "Core/Meshes/ZK_Object.h"
#include "Rendering/Materials/ZK_Material.h"

namespace Zelkor {

using namespace MethodFrame;

namespace {

// The shared X-twin states (with the blending capability only): texture
// alpha blended over the frame, alpha 0 rejected.
void TransparentTextureAlpha() {
    if (!AlphaBlend())
        return;
    TSS(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    TSS(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    RS(D3DRS_ALPHABLENDENABLE, TRUE);
    RS(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    RS(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    AlphaTestFrom(1);
}

// Stage 0 texture times diffuse in the given shade mode, opaque or as the X twin.
void TextureTimesDiffuse(DWORD shade, bool transparent) {
    TSS(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    TSS(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    TSS(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    // An X twin skips both opaque sends because TransparentTextureAlpha sets the alpha operation
    // and the alpha test itself further down.
    if (!transparent)
        TSS(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    TSS(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    RS(D3DRS_SHADEMODE, shade);
    if (!transparent)
        RS(D3DRS_ALPHATESTENABLE, FALSE);
    HardwareLighting();
    // The alpha states of the X twin go last. An opaque look has to switch blending off
    // explicitly, since a render state stays on the device until something changes it.
    if (transparent)
        TransparentTextureAlpha();
    else if (AlphaBlend())
        RS(D3DRS_ALPHABLENDENABLE, FALSE);
}

// The untextured methods' start: stage 0 without texture selects the diffuse colour.
void SelectDiffuse() {
    // With no texture bound, the stage passes the vertex colour through, so the colours written by
    // the vertex blocks are what appears on screen.
    ZK.SelectTexture(0, nullptr);
    TSS(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    TSS(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
}

// ---- Vertex blocks ----

void MaterialColorOnAll() {
    const ZKColor& color = ZK.CurrentMaterial->Color;
    for (ZK_VERTEX_DATA* v : ZK.CurrentVertexData)
        if (v)
            v->r = color.r, v->g = color.g, v->b = color.b;
}

// The material colour scaled by each corner's stored intensity; no clamping.
void IntensityColors() {
    const ZKColor& color = ZK.CurrentMaterial->Color;
    for (int k = 0; k < 3; ++k)
        if (ZK_VERTEX_DATA* v = ZK.CurrentVertexData[k]) {
            // Corner k takes intensity k. A red of 200 at intensity 0.5 gives 100, while at 1.5 it
            // gives 300, which is stored as it is.
            const float i = ZK.CurrentFace->Intensities[k];
            v->r = color.r * i, v->g = color.g * i, v->b = color.b * i;
        }
}

// One colour for the face: the material colour times corner 0's intensity.
void IntensityFlatColor() {
    const ZKColor& color = ZK.CurrentMaterial->Color;
    // The other two intensities are ignored, so all three corners get the same colour.
    const float i = ZK.CurrentFace->Intensities[0];
    for (ZK_VERTEX_DATA* v : ZK.CurrentVertexData)
        if (v)
            v->r = color.r * i, v->g = color.g * i, v->b = color.b * i;
}

// One colour for the face: the face's lighting plus corner 0's intensity.
void LitFlatColor() {
    // The face lighting has to run first, because the accumulator is then read, added to and
    // clamped in place.
    ZK.CalcFaceLightingD3D(ZK.CurrentFace);
    const float i = ZK.CurrentFace->Intensities[0];
    float* acc = ZK.LightAccumulator;
    // Only a positive intensity adds to the lighting and clamps it; at zero or below, the
    // accumulator goes to the vertices as it was left. With 200 in the accumulator, intensity 0.5
    // and a material red of 180, the sum is 290 and is cut to 255. A channel that ends at 0 is
    // raised to 1.
    if (i > 0.0f) {
        const ZKColor& color = ZK.CurrentMaterial->Color;
        acc[0] += i * color.r, acc[1] += i * color.g, acc[2] += i * color.b;
        for (int c = 0; c < 3; ++c)
            acc[c] = acc[c] > 255.0f ? 255.0f : acc[c] < 1.0f ? 1.0f : acc[c];
    }
    for (ZK_VERTEX_DATA* v : ZK.CurrentVertexData)
        if (v)
            v->r = acc[0], v->g = acc[1], v->b = acc[2];
}

// Lights the corners individually, where LitFlatColor gives the whole face one colour. It does not
// test CurrentFace itself, so each caller does that first.
void LitVertices() {
    OneSidedFromFace();
    ZK.LightTriangleVertices();
}

// Runs after a method's colour fill, so that the material's alpha is the value that stands
// whatever the fill wrote. 255 is opaque.
void MaterialAlphaOnAll() {
    for (ZK_VERTEX_DATA* v : ZK.CurrentVertexData)
        if (v)
            v->a = ZK.CurrentMaterial->Color.a;
}

void OpaqueOnAll() {
    for (ZK_VERTEX_DATA* v : ZK.CurrentVertexData)
        if (v)
            v->a = 255.0f;
}

// The textured family (FLATTEXT, CFLATTEXT, GOURAUDTEXT, CGOURAUDTEXT and
// their X twins) differs only in these.
struct TexturedLook {
    // The number under which TexturedFrame knows this look's fixed states. Each look needs its
    // own, or one look could be drawn with the states of another.
    int StateSet;
    DWORD Shade;
    bool Transparent;
    // Handed straight to TexturedFrame. Within this family only CFLATTEXT and XCFLATTEXT set it.
    bool WhileQueued; // frame T+q
    // Fills the vertex colours. As a plain function pointer it accepts a lambda only if that
    // captures nothing. It is called with a current material and face present, so it need not test
    // for them.
    void (*Colors)();
};

// Runs one look of the family: the frame deals with the states, then the look's own function fills
// the colours. The lambda refers to look, which is a temporary of the caller, so it must not be
// kept beyond this call.
void TexturedMethod(const TexturedLook& look) {
    if (!ZK.CurrentMaterial)
        return;
    TexturedFrame(look.StateSet, look.WhileQueued,
                  [&] { TextureTimesDiffuse(look.Shade, look.Transparent); });
    // Without a face neither colours nor coordinates are written, because the colour functions
    // read the face's intensities or lighting.
    if (ZK.ComputeVertices && ZK.CurrentFace) {
        look.Colors();
        ZK.SetVertexTexCoords();
    }
}

} // namespace

void ZKEngine::LightFunc_WIRE() {
    if (!ZK.CurrentMaterial)
        return;
    if (ZK.DrawImmediate && ZK.LastRenderMethod != 1) {
        // Comes before the method's own states, so that nothing it sends can undo them.
        DefaultAfterRenderStyle();
        SelectDiffuse();
        TSS(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        TSS(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        RS(D3DRS_ALPHATESTENABLE, FALSE);
        RS(D3DRS_SHADEMODE, D3DSHADE_FLAT);
        RS(D3DRS_COLORVERTEX, FALSE);
        // With lighting off, Direct3D uses the vertex diffuse colour directly, so the material
        // colour from MaterialColorOnAll reaches the lines unlit.
        RS(D3DRS_LIGHTING, FALSE);
        if (AlphaBlend())
            RS(D3DRS_ALPHABLENDENABLE, FALSE);
        ZK.LastMaterial = ZK.CurrentMaterial;
        ZK.LastRenderMethod = 1;
    }
    if (ZK.ComputeVertices)
        MaterialColorOnAll();
}

void ZKEngine::LightFunc_RENDERSTYLE() {
    ZKMaterial* material = ZK.CurrentMaterial;
    if (!material)
        return;
    // The states are applied again for either of two reasons: another method ran last, or the
    // material changed. The second matters even if this method ran last, because the states come
    // from the material's own style.
    bool apply = ZK.LastRenderMethod != 2;
    if (ZK.DrawImmediate && material != ZK.LastMaterial) {
        ZK.SelectTextureStages(material);
        ZK.LastMaterial = material;
        if (Hardware())
            ZK.SetMaterialCullMode();
        // No method has the number -1, so the states count as unsent until 2 is recorded below.
        ZK.LastRenderMethod = -1;
        apply = true;
    }
    if (apply) {
        material->RenderStyle.SetActive();
        // The loop takes the smaller of the two limits. A device may offer more stages than the
        // material has entries, and the index must stay inside EnvironmentMap.
        int stages = ZK.Caps.MaxBlendStages;
        if (stages > ZKMaterial::NumTextureStages)
            stages = ZKMaterial::NumTextureStages;
        for (int stage = 0; stage < stages; ++stage) {
            // A stage without an environment map needs its texture transform switched off, or the
            // one set for an earlier material would still bend its coordinates.
            if (material->EnvironmentMap[stage])
                ZK.SetStageEnvironmentMapping(stage);
            else
                TSS(static_cast<DWORD>(stage), D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        }
        ZK.LastRenderMethod = 2;
    }
    if (ZK.ComputeVertices)
        ZK.SetUnlitTexturedVertices();
}

namespace {

// FLAT, CGOURAUD and GOURAUD: stage 0 selects the diffuse colour.
void UntexturedShaded(DWORD shade, bool lightingFirst) {
    SelectDiffuse();
    TSS(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    TSS(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    // The flag only moves the shade mode to after the lighting states; the set of states is the
    // same. GOURAUD alone passes true.
    if (!lightingFirst)
        RS(D3DRS_SHADEMODE, shade);
    HardwareLighting();
    if (lightingFirst)
        RS(D3DRS_SHADEMODE, shade);
    if (AlphaBlend())
        RS(D3DRS_ALPHABLENDENABLE, FALSE);
}

} // namespace

void ZKEngine::LightFunc_FLAT() {
    if (!ZK.CurrentMaterial)
        return;
    UntexturedFrame(3, [] { UntexturedShaded(D3DSHADE_FLAT, false); });
    // Flat shading takes the face's colour from a single vertex. LitFlatColor writes the same
    // colour to all three, so it does not matter which one the device picks.
    if (ZK.ComputeVertices && ZK.CurrentFace)
        LitFlatColor();
}

void ZKEngine::LightFunc_CGOURAUD() {
    if (!ZK.CurrentMaterial)
        return;
    UntexturedFrame(4, [] { UntexturedShaded(D3DSHADE_GOURAUD, false); });
    if (ZK.ComputeVertices && ZK.CurrentFace)
        IntensityColors();
}

void ZKEngine::LightFunc_GOURAUD() {
    if (!ZK.CurrentMaterial)
        return;
    UntexturedFrame(5, [] { UntexturedShaded(D3DSHADE_GOURAUD, true); });
    if (ZK.ComputeVertices && ZK.CurrentFace)
        LitVertices();
}

void ZKEngine::LightFunc_DECAL() {
    if (!ZK.CurrentMaterial)
        return;
    // There are three cases. A new material runs MaterialBlock and forces a resend, the same
    // material after another method restores the defaults and sends, and the same material after
    // this method sends nothing.
    bool send = ZK.LastRenderMethod != 8;
    if (ZK.DrawImmediate && ZK.CurrentMaterial != ZK.LastMaterial) {
        // A new material always resends the fixed states, without "Default".
        ZK.MaterialBlock();
        ZK.LastRenderMethod = -1;
    } else if (send) {
        DefaultAfterRenderStyle();
    }
    // Tested again because the material branch may have changed the number. If 8 was recorded and
    // a new material arrives, it is now -1 and the states are sent.
    send = ZK.LastRenderMethod != 8;
    if (send) {
        // The texture replaces the vertex colour instead of being multiplied by it, so lighting
        // cannot change the picture and the vertices are filled unlit.
        TSS(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        TSS(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        TSS(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        TSS(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        RS(D3DRS_ALPHATESTENABLE, FALSE);
        HardwareLighting();
        if (AlphaBlend()) {
            RS(D3DRS_ALPHABLENDENABLE, FALSE);
            RS(D3DRS_ALPHATESTENABLE, FALSE);
        }
        ZK.LastRenderMethod = 8;
    }
    if (ZK.ComputeVertices)
        ZK.SetUnlitTexturedVertices();
}

void ZKEngine::LightFunc_XDECAL() {
    if (!ZK.CurrentMaterial)
        return;
    TexturedFrame(10, true, [] {
        TSS(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        TSS(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        TSS(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        RS(D3DRS_SHADEMODE, D3DSHADE_FLAT);
        HardwareLighting();
        // Both colour and alpha now come from the texture, so the alpha stored in the vertices has
        // no part in the blend.
        TransparentTextureAlpha();
    });
    if (ZK.ComputeVertices)
        ZK.SetUnlitTexturedVertices();
}

void ZKEngine::LightFunc_CFLATTEXT() {
    TexturedMethod({14, D3DSHADE_FLAT, false, true, IntensityFlatColor});
}

void ZKEngine::LightFunc_XCFLATTEXT() {
    TexturedMethod({16, D3DSHADE_FLAT, true, true, IntensityFlatColor});
}

void ZKEngine::LightFunc_FLATTEXT() {
    TexturedMethod({18, D3DSHADE_FLAT, false, false, LitFlatColor});
}

void ZKEngine::LightFunc_XFLATTEXT() {
    TexturedMethod({20, D3DSHADE_FLAT, true, false, [] {
                        LitFlatColor();
                        // LitFlatColor writes red, green and blue but no alpha, so alpha is filled
                        // here. What shows through is still decided by the texture's alpha.
                        OpaqueOnAll();
                    }});
}

void ZKEngine::LightFunc_CGOURAUDTEXT() {
    TexturedMethod({26, D3DSHADE_GOURAUD, false, false, IntensityColors});
}

void ZKEngine::LightFunc_XCGOURAUDTEXT() {
    TexturedMethod({28, D3DSHADE_GOURAUD, true, false, IntensityColors});
}

void ZKEngine::LightFunc_GOURAUDTEXT() {
    TexturedMethod({32, D3DSHADE_GOURAUD, false, false, LitVertices});
}

void ZKEngine::LightFunc_XGOURAUDTEXT() {
    TexturedMethod({34, D3DSHADE_GOURAUD, true, false, LitVertices});
}

void ZKEngine::LightFunc_TRANSTEXT() {
    if (!ZK.CurrentMaterial)
        return;
    TexturedFrame(38, false, [] {
        TSS(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        TSS(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        TSS(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        // Colour comes from the texture but alpha from the vertices, which gives the whole face
        // one even transparency. A material alpha of 128 mixes about half texture with half frame.
        TSS(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        TSS(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        TSS(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        TSS(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        RS(D3DRS_SHADEMODE, D3DSHADE_FLAT);
        HardwareLighting();
        if (AlphaBlend()) {
            BlendSourceAlpha(D3DBLEND_INVSRCALPHA);
            // A threshold left by another method could discard the whole face: after the 128 used
            // by TREES, a material alpha of 100 would draw nothing.
            RS(D3DRS_ALPHATESTENABLE, FALSE);
        }
    });
    if (ZK.ComputeVertices) {
        ZK.SetUnlitTexturedVertices();
        // Has to follow the unlit fill, which leaves the vertices opaque.
        MaterialAlphaOnAll();
    }
}

void ZKEngine::LightFunc_XTRANSTEXT() {
    if (!ZK.CurrentMaterial)
        return;
    TexturedFrame(40, false, [] {
        TSS(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        TSS(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        TSS(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        TSS(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        RS(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
        HardwareLighting();
        if (AlphaBlend()) {
            // The two alphas multiply: a texel of 128 on a material of 128 gives about 64, so the
            // texture's holes stay open while the rest fades with the material.
            AlphaTextureTimesDiffuse();
            BlendSourceAlpha(D3DBLEND_INVSRCALPHA);
            AlphaTestFrom(1);
        } else {
            TSS(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        }
    });
    if (ZK.ComputeVertices) {
        ZK.SetUnlitTexturedVertices();
        MaterialAlphaOnAll();
    }
}

void ZKEngine::LightFunc_TRANSGOUR() {
    if (!ZK.CurrentMaterial)
        return;
    UntexturedFrameEnvironmentFirst(71, [] {
        SelectDiffuse();
        // No texture is bound, so alpha can only come from the vertices, where MaterialAlphaOnAll
        // puts it.
        TSS(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        TSS(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        TSS(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        RS(D3DRS_ALPHATESTENABLE, FALSE);
        RS(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
        HardwareLighting();
        if (AlphaBlend())
            BlendSourceAlpha(D3DBLEND_INVSRCALPHA);
    });
    if (ZK.ComputeVertices && ZK.CurrentFace) {
        LitVertices();
        MaterialAlphaOnAll();
    }
}

namespace {

// Shared by TRANSGOURTEX and XTRANSGOURTEX. The flag decides whether the texture's alpha also
// counts or the material's alone sets the transparency.
void TransparentLitTexture(bool textureAlpha) {
    TSS(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    TSS(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    TSS(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    if (textureAlpha) {
        AlphaTextureTimesDiffuse();
    } else {
        TSS(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        TSS(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    }
    TSS(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    RS(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    // Must stay ahead of AlphaTestFrom below, which turns the test back on for the variant that
    // uses the texture's alpha.
    RS(D3DRS_ALPHATESTENABLE, FALSE);
    HardwareLighting();
    if (AlphaBlend()) {
        BlendSourceAlpha(D3DBLEND_INVSRCALPHA);
        if (textureAlpha)
            AlphaTestFrom(1);
    }
}

void TransparentLitVertices() {
    if (ZK.ComputeVertices && ZK.CurrentFace) {
        LitVertices();
        // Follows the lighting so that the material's alpha is the final one.
        MaterialAlphaOnAll();
        ZK.SetVertexTexCoords();
    }
}

} // namespace

void ZKEngine::LightFunc_TRANSGOURTEX() {
    if (!ZK.CurrentMaterial)
        return;
    TexturedFrame(72, false, [] { TransparentLitTexture(false); });
    TransparentLitVertices();
}

void ZKEngine::LightFunc_XTRANSGOURTEX() {
    if (!ZK.CurrentMaterial)
        return;
    TexturedFrame(135, false, [] { TransparentLitTexture(true); });
    TransparentLitVertices();
}

void ZKEngine::LightFunc_TREES() {
    if (!ZK.CurrentMaterial)
        return;
    TexturedFrame(132, true, [] {
        TSS(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        TSS(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        TSS(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        RS(D3DRS_SHADEMODE, D3DSHADE_FLAT);
        HardwareLighting();
        if (AlphaBlend()) {
            AlphaTextureTimesDiffuse();
            // Leaves are cut out, not blended: a pixel is drawn whole or not at all, so the faces
            // need no back-to-front order. Alpha 127 is dropped and 128 is kept.
            RS(D3DRS_ALPHABLENDENABLE, FALSE);
            AlphaTestFrom(128);
        }
    });
    // White and opaque: the texture's alpha alone decides what is drawn.
    if (ZK.ComputeVertices)
        ZK.SetUnlitTexturedVertices();
}

} // namespace Zelkor
