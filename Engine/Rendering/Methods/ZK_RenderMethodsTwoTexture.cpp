// The render methods that lay a second texture over the first in one pass:
// added (specular), multiplied (modulate) or blended by the material's alpha,
// with face colours, the engine's vertex lighting or plain white beneath.
// Beside them the exported replacements no table entry holds: the two-pass
// forms, which draw the second texture as a second pass blended into the
// frame, and the fx forms, which order the stages differently.
#include "Rendering/Methods/ZK_RenderMethodFrame.h"

#include "Core/Meshes/ZK_Object.h"
#include "Rendering/Materials/ZK_Material.h"

namespace Zelkor {

using namespace MethodFrame;

namespace {

enum class Colors { FaceColors, Lit, LitOpaque, LitWithIntensities, White };

void VertexBlock(Colors colors) {
    if (!ZK.ComputeVertices || !ZK.CurrentFace)
        return;
    switch (colors) {
    case Colors::FaceColors:
        ZK.SetVerticesFromFaceColors(255.0f);
        break;
    case Colors::Lit:
        LitVertexColors();
        break;
    case Colors::LitOpaque:
        LitVertexColors();
        for (ZK_VERTEX_DATA* v : ZK.CurrentVertexData)
            if (v)
                v->a = 255.0f;
        break;
    case Colors::LitWithIntensities:
        OneSidedFromFace();
        ZK.LightTriangleVertices();
        break;
    case Colors::White:
        VertexColors(255.0f, 255.0f, 255.0f, 255.0f);
        break;
    }
    ZK.SetVertexTexCoords();
    StageEnvironmentCoords(1);
}

// A registered method or an fx form: states once per change of method, in
// the groups shade mode, stages, alpha test, lighting, blending.
template <class Stages>
void OnePassMethod(int slot, Colors colors, void (*lighting)(), Stages stages) {
    if (!ZK.CurrentMaterial)
        return;
    if (ZK.DrawImmediate) {
        MultiStageMaterialBlock(2);
        if (ZK.LastRenderMethod != slot) {
            DefaultAfterRenderStyle();
            RS(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
            stages();
            RS(D3DRS_ALPHATESTENABLE, FALSE);
            lighting();
            BlendingOff();
            ZK.LastRenderMethod = slot;
        }
    }
    VertexBlock(colors);
}

// A two-pass form: the textures are bound again before each pass and the
// states of the current pass are sent on every call.
template <class Pass1, class Pass2>
void TwoPassMethod(int slot, Colors colors, Pass1 pass1, Pass2 pass2) {
    if (!ZK.CurrentMaterial)
        return;
    if (ZK.DrawImmediate) {
        MultiStageMaterialBlock(2, false);
        if (ZK.LastRenderMethod != slot) {
            DefaultAfterRenderStyle();
            if (ZK.CurrentPass == 1)
                pass1();
            else if (ZK.CurrentPass == 2)
                pass2();
            ZK.LastRenderMethod = 0;
        }
    }
    VertexBlock(colors);
}

void DeviceLighting() {
    HardwareLighting();
}

// Stage 0 texture × diffuse, stage 1 as given, stage 2 off.
void TextureThen(DWORD stage1Op) {
    StageOp(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    StageAlphaOff(0);
    StageOp(1, stage1Op, D3DTA_TEXTURE, D3DTA_CURRENT);
    StageAlphaOff(1);
    StageOff(2);
}

// Pass 1 of most two-pass forms: the first texture alone, no blending.
void FirstTextureAlone(DWORD shade, DWORD stage0Op, void (*lighting)()) {
    RS(D3DRS_SHADEMODE, shade);
    StageOp(0, stage0Op, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    StageAlphaOff(0);
    StageOff(1);
    RS(D3DRS_ALPHATESTENABLE, FALSE);
    lighting();
    BlendingOff();
}

// What pass 2 draws with: the state block writes it, the vertex block does
// not run again for a second pass.
void WhiteVertices() {
    VertexColors(255.0f, 255.0f, 255.0f, 255.0f);
}

// Pass 2 of the specular forms: the second pass added onto the frame.
void AddedSecondPass() {
    TSS(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    TSS(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    StageOff(1);
    if (AlphaBlend()) {
        RS(D3DRS_ALPHABLENDENABLE, TRUE);
        RS(D3DRS_ALPHATESTENABLE, FALSE);
        RS(D3DRS_SRCBLEND, D3DBLEND_ONE);
        RS(D3DRS_DESTBLEND, D3DBLEND_ONE);
    }
    WhiteVertices();
}

// The frame multiplied by the second pass.
void MultiplyFrame() {
    if (AlphaBlend()) {
        RS(D3DRS_ALPHABLENDENABLE, TRUE);
        RS(D3DRS_SRCBLEND, D3DBLEND_ZERO);
        RS(D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR);
    }
}

// The modulate fx forms: both textures first, the vertex colour last.
void TexturesThenDiffuse() {
    StageOp(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    StageAlphaOff(0);
    StageOp(1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
    StageAlphaOff(1);
    StageOp(2, D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTA_CURRENT);
    StageAlphaOff(2);
    StageOff(3);
}

} // namespace

// ---- Registered methods ----

void ZKEngine::LightFunc_GOURTEX_SpecularADD() {
    OnePassMethod(107, Colors::Lit, DeviceLighting, [] {
        TextureThen(D3DTOP_ADD);
        StageAlphaOff(2);
    });
}

void ZKEngine::LightFunc_RGBTEX_SpecularADD() {
    OnePassMethod(108, Colors::FaceColors, VertexColorLighting, [] { TextureThen(D3DTOP_ADD); });
}

// Only the second texture shows: stage 0 passes the lit colour.
void ZKEngine::LightFunc_GOURAUD_SpecularADD() {
    OnePassMethod(109, Colors::Lit, DeviceLighting, [] {
        TSS(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        TSS(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        StageAlphaOff(0);
        StageOp(1, D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_CURRENT);
        StageAlphaOff(1);
        StageOff(2);
    });
}

void ZKEngine::LightFunc_GOURTEX_MODULATE() {
    OnePassMethod(110, Colors::LitWithIntensities, DeviceLighting,
                  [] { TextureThen(D3DTOP_MODULATE); });
}

void ZKEngine::LightFunc_RGBTEX_MODULATE() {
    OnePassMethod(111, Colors::FaceColors, VertexColorLighting,
                  [] { TextureThen(D3DTOP_MODULATE); });
}

void ZKEngine::LightFunc_TEX_MODULATE() {
    OnePassMethod(112, Colors::White, DeviceLighting, [] {
        StageOp(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
        StageAlphaOff(0);
        StageOp(1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
        StageAlphaOff(1);
        StageOff(2);
    });
}

// The second texture blended over the first by the material's alpha, through
// the texture factor. Devices that blend Gouraud alpha end with frame-buffer
// blending off; on the others the triangle is blended into the frame too.
void ZKEngine::LightFunc_TEX_BLEND() {
    if (!ZK.CurrentMaterial)
        return;
    if (ZK.DrawImmediate) {
        MultiStageMaterialBlock(2);
        if (ZK.LastRenderMethod != 133) {
            DefaultAfterRenderStyle();
            RS(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
            StageOp(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
            StageAlphaOff(0);
            StageOp(1, D3DTOP_BLENDFACTORALPHA, D3DTA_TEXTURE, D3DTA_CURRENT);
            TSS(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
            TSS(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
            StageOff(2);
            RS(D3DRS_ALPHABLENDENABLE, TRUE);
            RS(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            RS(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
            RS(D3DRS_ALPHATESTENABLE, FALSE);
            // The alpha truncated, held within 0..255 (a material's default
            // of 256 would otherwise wrap to 0), in all four bytes.
            const float a = ZK.CurrentMaterial->Color.a;
            const DWORD alpha = a <= 0.0f ? 0u : a >= 255.0f ? 255u : static_cast<DWORD>(a);
            RS(D3DRS_TEXTUREFACTOR, alpha << 24 | alpha << 16 | alpha << 8 | alpha);
            RS(D3DRS_ALPHATESTENABLE, FALSE);
            DeviceLighting();
            BlendingOff();
            ZK.LastRenderMethod = 133;
        }
    }
    VertexBlock(Colors::White);
}

// ---- fx forms ----

void ZKEngine::LightFunc_GOURAUD_SpecularADDfx() {
    OnePassMethod(109, Colors::Lit, DeviceLighting, [] {
        TSS(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        TSS(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        StageAlphaOff(0);
        StageOp(1, D3DTOP_ADD, D3DTA_DIFFUSE, D3DTA_CURRENT);
        StageAlphaOff(1);
        StageOff(2);
    });
}

void ZKEngine::LightFunc_GOURTEX_MODULATEfx() {
    OnePassMethod(110, Colors::LitWithIntensities, DeviceLighting, [] { TexturesThenDiffuse(); });
}

void ZKEngine::LightFunc_RGBTEX_MODULATEfx() {
    OnePassMethod(111, Colors::FaceColors, VertexColorLighting, [] { TexturesThenDiffuse(); });
}

// ---- Two-pass forms ----

void ZKEngine::LightFunc_GOURTEX_SpecularADD2pass() {
    TwoPassMethod(
        107, Colors::LitOpaque,
        [] { FirstTextureAlone(D3DSHADE_GOURAUD, D3DTOP_MODULATE, DeviceLighting); },
        AddedSecondPass);
}

void ZKEngine::LightFunc_RGBTEX_SpecularADD2pass() {
    TwoPassMethod(
        108, Colors::FaceColors,
        [] { FirstTextureAlone(D3DSHADE_GOURAUD, D3DTOP_MODULATE, VertexColorLighting); },
        AddedSecondPass);
}

void ZKEngine::LightFunc_GOURAUD_SpecularADD2pass() {
    TwoPassMethod(
        109, Colors::LitOpaque,
        [] {
            RS(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
            ZK.SelectTexture(0, nullptr);
            TSS(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
            TSS(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
            StageAlphaOff(0);
            StageOff(1);
            DeviceLighting();
            BlendingOff();
            ZK.LastMaterial = nullptr;
        },
        [] {
            TSS(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
            TSS(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            TSS(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
            TSS(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
            StageOff(1);
            RS(D3DRS_SHADEMODE, D3DSHADE_FLAT);
            if (AlphaBlend()) {
                RS(D3DRS_ALPHABLENDENABLE, TRUE);
                RS(D3DRS_ALPHATESTENABLE, FALSE);
                RS(D3DRS_SRCBLEND, D3DBLEND_ONE);
                RS(D3DRS_DESTBLEND, D3DBLEND_ONE);
            }
        });
}

void ZKEngine::LightFunc_GOURTEX_MODULATE2pass() {
    TwoPassMethod(
        110, Colors::LitWithIntensities,
        [] {
            RS(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
            TSS(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            TSS(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
            TSS(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
            StageAlphaOff(0);
            StageOff(1);
            RS(D3DRS_ALPHATESTENABLE, FALSE);
            DeviceLighting();
            BlendingOff();
        },
        [] {
            RS(D3DRS_SHADEMODE, D3DSHADE_FLAT);
            TSS(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
            TSS(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
            TSS(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
            StageOff(1);
            MultiplyFrame();
            WhiteVertices();
        });
}

void ZKEngine::LightFunc_RGBTEX_MODULATE2pass() {
    TwoPassMethod(
        111, Colors::FaceColors,
        [] { FirstTextureAlone(D3DSHADE_GOURAUD, D3DTOP_MODULATE, VertexColorLighting); },
        [] {
            AlphaTextureTimesDiffuse();
            StageOff(1);
            RS(D3DRS_SHADEMODE, D3DSHADE_FLAT);
            MultiplyFrame();
            WhiteVertices();
        });
}

void ZKEngine::LightFunc_TEX_MODULATE2pass() {
    TwoPassMethod(
        112, Colors::White,
        [] { FirstTextureAlone(D3DSHADE_FLAT, D3DTOP_SELECTARG1, DeviceLighting); },
        [] {
            AlphaTextureTimesDiffuse();
            StageOff(1);
            MultiplyFrame();
            WhiteVertices();
        });
}

} // namespace Zelkor
