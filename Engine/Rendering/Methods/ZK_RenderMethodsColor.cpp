// The render methods whose colour does not come from the material and the
// lights alone: light maps laid over the frame (added or multiplied), the
// faces' stored corner colours (optionally plus the dynamic lights), and the
// lit water surface blended by the material's alpha.
#include "Rendering/Methods/ZK_RenderMethodFrame.h"

#include "Core/Meshes/ZK_Object.h"
#include "Rendering/Materials/ZK_Material.h"

namespace Zelkor {

using namespace MethodFrame;

// Prepares a triangle in two halves: device states go out under the method's id, then colours are
// written into ZK.CurrentVertexData when ZK.ComputeVertices is set. A method without a current
// material does nothing. Most methods hand their id and a lambda of states to a shared frame
// helper, while the light map added under id 69 does its own check against ZK.LastRenderMethod.
// The helpers here are shared in pairs, so the plain and dynamic forms of a face-colour method
// differ in the lighting switch and in the light added per corner. That light passes through
// ZK.LightAccumulator, which is read right after a corner is lit.
void MethodFrame::OneSidedFromFace() {
    // The && binds tighter than the ?:, so 0 needs both a face and its bit 4. Flags of 6 give 0,
    // flags of 3 give 1, and no face at all gives 1.
    ZK.OneSidedLighting = ZK.CurrentFace && (ZK.CurrentFace->Flags & 4) ? 0 : 1;
}

namespace {

// Light maps: the material's colour and alpha on all three vertices.
void LightMapVertices() {
    if (!ZK.ComputeVertices)
        return;
    // The callers have already returned on a null material, so this reference needs no check here.
    const ZKColor& color = ZK.CurrentMaterial->Color;
    for (ZK_VERTEX_DATA* v : ZK.CurrentVertexData)
        if (v)
            v->a = color.a, v->r = color.r, v->g = color.g, v->b = color.b;
    ZK.SetVertexTexCoords();
}

void FaceColorVertices() {
    // The corner colours come from the face, but the alpha passed along is the material's.
    ZK.SetVerticesFromFaceColors(ZK.CurrentMaterial->Color.a);
}

// The stored colours plus the dynamic lights, held at 255.
void FaceColorsPlusLights() {
    OneSidedFromFace();
    // The stored colours must be in place before the loop, which adds light to them; written
    // afterwards they would wipe out the sum.
    FaceColorVertices();
    for (int k = 0; k < 3; ++k) {
        ZK_VERTEX_DATA* v = ZK.CurrentVertexData[k];
        if (!v)
            continue;
        ZK.CalcVertexLighting(ZK.CurrentVertices[k], v);
        // Pointers to the three channels let one loop pair them with the accumulator's entries 0,
        // 1 and 2. Alpha is left as the material set it.
        float* channels[3] = {&v->r, &v->g, &v->b};
        for (int c = 0; c < 3; ++c) {
            *channels[c] += ZK.LightAccumulator[c];
            // A stored 200 plus 90 of light makes 290 and is cut to 255.
            if (*channels[c] > 255.0f)
                *channels[c] = 255.0f;
        }
    }
}

// RGBGOUR and RGBGOUR_DYN: stage 0 selects the vertex colours.
void FaceColorsUntextured(DWORD hardwareLighting) {
    ZK.SelectTexture(0, nullptr);
    TSS(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    TSS(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    TSS(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    // Disabling the colour operation of stage 1 ends the texture cascade, so whatever later stages
    // still hold has no effect.
    TSS(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    RS(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    RS(D3DRS_ALPHATESTENABLE, FALSE);
    RS(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    if (Hardware()) {
        // With vertex colours enabled and COLOR1 as the diffuse source, device lighting treats the
        // stored colour as the surface's own colour. When hardwareLighting is FALSE the vertex
        // colour goes through unlit.
        RS(D3DRS_COLORVERTEX, TRUE);
        RS(D3DRS_LIGHTING, hardwareLighting);
        RS(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
    }
    if (AlphaBlend())
        RS(D3DRS_ALPHABLENDENABLE, FALSE);
}

// RGBTEX and RGBTEX_DYN: the texture modulated by the vertex colours.
void FaceColorsTextured(DWORD hardwareLighting) {
    TSS(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    TSS(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    TSS(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    TSS(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    TSS(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    RS(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    RS(D3DRS_ALPHATESTENABLE, FALSE);
    if (AlphaBlend())
        RS(D3DRS_ALPHABLENDENABLE, FALSE);
    if (Hardware()) {
        RS(D3DRS_COLORVERTEX, TRUE);
        RS(D3DRS_LIGHTING, hardwareLighting);
        RS(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
    }
}

} // namespace

void ZKEngine::LightFunc_LIGHTMAPA() {
    if (!ZK.CurrentMaterial)
        return;
    if (ZK.DrawImmediate) {
        ZK.MaterialBlock();
        // Depth writing stays off after this method until a style turns it on.
        RS(D3DRS_ZWRITEENABLE, FALSE);
        if (ZK.LastRenderMethod != 69) {
            // The default style goes first because the states below must override it.
            DefaultAfterRenderStyle();
            // Fog would be blended into the source colour and then added to a frame that may
            // already hold it.
            RS(D3DRS_FOGENABLE, FALSE);
            TSS(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
            TSS(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            TSS(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
            TSS(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
            TSS(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
            TSS(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
            RS(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
            RS(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
            if (Hardware()) {
                // This replaces the MODULATE set above: on this path the texture gives the colour
                // alone and the diffuse value gives only the alpha, which weights the addition.
                TSS(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
                TSS(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
                TSS(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
                TSS(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
                TSS(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
                RS(D3DRS_COLORVERTEX, FALSE);
                RS(D3DRS_LIGHTING, TRUE);
                RS(D3DRS_SHADEMODE, D3DSHADE_FLAT);
            }
            if (AlphaBlend()) {
                RS(D3DRS_ALPHABLENDENABLE, TRUE);
                RS(D3DRS_ALPHATESTENABLE, FALSE);
                // The result is frame + source × alpha. A frame value of 100 and a source of 80 at
                // alpha 128 give about 140, and alpha 0 leaves the frame as it was.
                RS(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
                RS(D3DRS_DESTBLEND, D3DBLEND_ONE);
            }
            ZK.LastRenderMethod = 69;
        }
    }
    // This stands outside the drawing test, so vertices are filled even when nothing is sent to
    // the device.
    LightMapVertices();
}

void ZKEngine::LightFunc_LIGHTMAPM() {
    if (!ZK.CurrentMaterial)
        return;
    TexturedFrame(70, false, [] {
        TSS(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        TSS(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        TSS(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        AlphaTextureTimesDiffuse();
        TSS(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        RS(D3DRS_SHADEMODE, D3DSHADE_FLAT);
        HardwareLighting();
        if (AlphaBlend()) {
            RS(D3DRS_ALPHABLENDENABLE, TRUE);
            RS(D3DRS_ALPHATESTENABLE, FALSE);
            // ZERO with SRCCOLOR multiplies the frame by the source: 200 under a source of 128
            // becomes about 100, white changes nothing and black gives black.
            RS(D3DRS_SRCBLEND, D3DBLEND_ZERO);
            RS(D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR);
        }
    });
    LightMapVertices();
}

void ZKEngine::LightFunc_XLIGHTMAPA() {
    if (!ZK.CurrentMaterial)
        return;
    if (ZK.DrawImmediate) {
        ZK.MaterialBlock();
        // Fog is switched off on each immediate call, not just when the method changes, so a fog
        // state set between two draws does not stay.
        RS(D3DRS_FOGENABLE, FALSE);
    }
    TexturedFrame(134, false, [] {
        TSS(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        TSS(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        TSS(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        AlphaTextureTimesDiffuse();
        RS(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
        RS(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
        HardwareLighting();
        if (AlphaBlend()) {
            // A destination factor of ONE keeps the whole frame and adds to it, as LIGHTMAPA does.
            BlendSourceAlpha(D3DBLEND_ONE);
            AlphaTestFrom(1);
        }
    });
    LightMapVertices();
}

void ZKEngine::LightFunc_RGBGOUR() {
    if (!ZK.CurrentMaterial)
        return;
    // FALSE keeps device lighting off, so the stored colours reach the screen as they are. No
    // texture coordinates are written below because stage 0 has no texture.
    UntexturedFrameEnvironmentFirst(73, [] { FaceColorsUntextured(FALSE); });
    if (ZK.ComputeVertices && ZK.CurrentFace)
        FaceColorVertices();
}

void ZKEngine::LightFunc_RGBTEX() {
    if (!ZK.CurrentMaterial)
        return;
    TexturedFrame(74, false, [] { FaceColorsTextured(FALSE); });
    if (ZK.ComputeVertices && ZK.CurrentFace) {
        OneSidedFromFace();
        FaceColorVertices();
        ZK.SetVertexTexCoords();
    }
}

void ZKEngine::LightFunc_RGBGOUR_DYN() {
    if (!ZK.CurrentMaterial)
        return;
    // TRUE lets the device add its lights on the hardware path; FaceColorsPlusLights does the same
    // sum for computed vertices.
    UntexturedFrameEnvironmentFirst(75, [] { FaceColorsUntextured(TRUE); });
    if (ZK.ComputeVertices && ZK.CurrentFace)
        FaceColorsPlusLights();
}

void ZKEngine::LightFunc_RGBTEX_DYN() {
    if (!ZK.CurrentMaterial)
        return;
    TexturedFrame(76, false, [] { FaceColorsTextured(TRUE); });
    if (ZK.ComputeVertices && ZK.CurrentFace) {
        FaceColorsPlusLights();
        ZK.SetVertexTexCoords();
    }
}

void ZKEngine::LightFunc_WATER_SPECIAL() {
    ZKMaterial* material = ZK.CurrentMaterial;
    if (!material)
        return;
    TexturedFrame(93, false, [] {
        TSS(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        TSS(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        TSS(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        // Alpha comes from the diffuse value alone, so the texture's own alpha cannot change how
        // clear the water is.
        TSS(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        TSS(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        TSS(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        RS(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
        RS(D3DRS_ALPHATESTENABLE, FALSE);
        HardwareLighting();
        if (AlphaBlend())
            BlendSourceAlpha(D3DBLEND_INVSRCALPHA);
    });
    // The states above may be sent without a face, but the corner intensities and the second
    // material below are read from it.
    if (!ZK.ComputeVertices || !ZK.CurrentFace)
        return;
    OneSidedFromFace();
    ZK_FACE& face = *ZK.CurrentFace;
    for (int k = 0; k < 3; ++k) {
        ZK_VERTEX_DATA* v = ZK.CurrentVertexData[k];
        if (!v)
            continue;
        ZK.CalcVertexLighting(ZK.CurrentVertices[k], v);
        // This points at the engine's own accumulator, so the additions below change it in place.
        float* acc = ZK.LightAccumulator;
        const float intensity = face.Intensities[k];
        // Only a positive corner intensity adds the material's colour and brings the 1 to 255
        // limits into play; otherwise the computed light is used unchanged.
        if (intensity > 0.0f) {
            // With 40 in the accumulator, intensity 0.5 and a red of 200, the result is 140;
            // starting from 200 it would be 300 and is held at 255.
            acc[0] += intensity * material->Color.r;
            acc[1] += intensity * material->Color.g;
            acc[2] += intensity * material->Color.b;
            for (int c = 0; c < 3; ++c)
                acc[c] = acc[c] > 255.0f ? 255.0f : acc[c] < 1.0f ? 1.0f : acc[c];
        }
        v->r = acc[0], v->g = acc[1], v->b = acc[2];
        // A face with a second material is opaque water.
        v->a = face.Material2 ? 255.0f : material->Color.a;
    }
    ZK.SetVertexTexCoords();
}

} // namespace Zelkor
