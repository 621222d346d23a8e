// The bump-mapped render methods: a du/dv map on one stage offsets the
// coordinates with which the next stage samples (environment-mapped bump
// mapping), or a normal map is dotted with the lit colour (DOT3). The base
// texture, the bump map and a third texture are combined in up to three
// stages; the ripple method perturbs a texture projected from camera space.
#include "Rendering/Methods/ZK_RenderMethodFrame.h"

#include <cstring>

#include "Core/Meshes/ZK_Object.h"
#include "Rendering/Materials/ZK_Material.h"

namespace Zelkor {

using namespace MethodFrame;

// ---- Pieces shared with the specular, modulate and blend methods ----

void MethodFrame::MultiStageMaterialBlock(int stages, bool keepMaterial) {
    if (ZK.CurrentMaterial == ZK.LastMaterial)
        return;
    ZK.SelectTextureStages(ZK.CurrentMaterial);
    ZK.LastMaterial = keepMaterial ? ZK.CurrentMaterial : nullptr;
    if (Hardware()) {
        for (int stage = 0; stage < stages; ++stage)
            ZK.SetStageEnvironmentMapping(stage);
        ZK.SetMaterialCullMode();
    }
}

void MethodFrame::StageEnvironmentCoords(int stage) {
    const ZKMaterial* material = ZK.CurrentMaterial;
    if (!material || stage < 1 || stage > 8 || !material->EnvironmentMap[stage])
        return;
    float* set = ZK.TexCoordSetCursors[stage - 1];
    if (!set)
        return;
    const int axis = material->EnvironmentAxis[stage];
    for (int k = 0; k < 3; ++k) {
        const ZK_VERTEX* source = ZK.CurrentVertices[k];
        if (!source)
            continue;
        float u, v;
        switch (axis) {
        case 0:
            u = 0.5f + 0.5f * source->nz2, v = 0.5f - 0.5f * source->ny2;
            break;
        case 1:
            u = 0.5f - 0.5f * source->nx2, v = 0.5f - 0.5f * source->nz2;
            break;
        case 2:
            u = 0.5f + 0.5f * source->nx2, v = 0.5f - 0.5f * source->ny2;
            break;
        default:
            return;
        }
        set[k] = u;
        set[3 + k] = v;
    }
}

void MethodFrame::LitVertexColors() {
    OneSidedFromFace();
    for (int k = 0; k < 3; ++k) {
        ZK_VERTEX_DATA* v = ZK.CurrentVertexData[k];
        if (!v || !ZK.CurrentVertices[k])
            continue;
        ZK.CalcVertexLighting(ZK.CurrentVertices[k], v);
        v->r = ZK.LightAccumulator[0];
        v->g = ZK.LightAccumulator[1];
        v->b = ZK.LightAccumulator[2];
    }
}

void MethodFrame::VertexColors(float red, float green, float blue, float alpha) {
    for (ZK_VERTEX_DATA* v : ZK.CurrentVertexData)
        if (v)
            v->r = red, v->g = green, v->b = blue, v->a = alpha;
}

namespace {

DWORD FloatBits(float value) {
    DWORD bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// How the environment-bump members differ from one another.
enum class Colors { FaceColors, Lit, MaterialAlpha, White };
enum class Blending { Off, Transparent, Additive, AdditiveUnlessOpaque };

struct BumpLook {
    int Id;
    DWORD Shade;
    DWORD Stage0Op;          // MODULATE or SELECTARG1 of texture and diffuse
    bool Stage0AlphaDiffuse; // alpha SELECTARG2(DIFFUSE) instead of DISABLE
    DWORD Stage2Op;
    bool DeviceLighting; // colour vertex off and lighting on, else vertex colours
    Blending Blend;
    Colors Vertices;
};

void SendBlending(Blending blend) {
    if (!AlphaBlend())
        return;
    const bool opaque = ZK.CurrentMaterial->Color.a == 255.0f;
    if (blend == Blending::Off || (blend == Blending::AdditiveUnlessOpaque && opaque)) {
        RS(D3DRS_ALPHABLENDENABLE, FALSE);
        return;
    }
    RS(D3DRS_ALPHABLENDENABLE, TRUE);
    RS(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    RS(D3DRS_DESTBLEND, blend == Blending::Transparent ? D3DBLEND_INVSRCALPHA : D3DBLEND_ONE);
    RS(D3DRS_ALPHATESTENABLE, FALSE);
}

void BumpStage(DWORD stage) {
    StageOp(stage, D3DTOP_BUMPENVMAP, D3DTA_TEXTURE, D3DTA_CURRENT);
    TSS(stage, D3DTSS_BUMPENVLOFFSET, FloatBits(0.0f));
    StageAlphaOff(stage);
}

void BumpFixedStates(const BumpLook& look) {
    RS(D3DRS_SHADEMODE, look.Shade);
    StageOp(0, look.Stage0Op, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    if (look.Stage0AlphaDiffuse) {
        TSS(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        TSS(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    } else {
        StageAlphaOff(0);
    }
    BumpStage(1);
    StageOp(2, look.Stage2Op, D3DTA_TEXTURE, D3DTA_CURRENT);
    StageAlphaOff(2);
    StageOff(3);
    RS(D3DRS_ALPHATESTENABLE, FALSE);
    if (look.DeviceLighting)
        HardwareLighting();
    else
        VertexColorLighting();
    SendBlending(look.Blend);
}

void BumpVertexColors(Colors colors) {
    switch (colors) {
    case Colors::FaceColors:
        ZK.SetVerticesFromFaceColors(255.0f);
        break;
    case Colors::Lit:
        LitVertexColors();
        break;
    case Colors::MaterialAlpha:
        VertexColors(255.0f, 255.0f, 255.0f, ZK.CurrentMaterial->Color.a);
        break;
    case Colors::White:
        VertexColors(255.0f, 255.0f, 255.0f, 255.0f);
        break;
    }
}

// Stage-0 coordinates by the shared rule, then the stage-2 set.
void BumpVertexBlock(Colors colors) {
    if (!ZK.ComputeVertices || !ZK.CurrentFace)
        return;
    BumpVertexColors(colors);
    ZK.SetVertexTexCoords();
    StageEnvironmentCoords(2);
}

void BumpMethod(const BumpLook& look) {
    if (!ZK.CurrentMaterial)
        return;
    if (ZK.DrawImmediate) {
        MultiStageMaterialBlock(3);
        ZK.SetStageBumpEnvironment(1);
        if (ZK.LastRenderMethod != look.Id) {
            DefaultAfterRenderStyle();
            BumpFixedStates(look);
            ZK.LastRenderMethod = look.Id;
        }
    }
    BumpVertexBlock(look.Vertices);
}

constexpr DWORD G = D3DSHADE_GOURAUD, F = D3DSHADE_FLAT;
constexpr DWORD Mod = D3DTOP_MODULATE, Sel = D3DTOP_SELECTARG1;

} // namespace

void ZKEngine::LightFunc_GOURTEX_BUMP_ADD() {
    BumpMethod({96, G, Mod, false, D3DTOP_ADD, true, Blending::Off, Colors::Lit});
}

void ZKEngine::LightFunc_GOURTEX_BUMP_MOD() {
    BumpMethod({97, G, Mod, false, D3DTOP_MODULATE, true, Blending::Off, Colors::Lit});
}

void ZKEngine::LightFunc_GOURTEX_BUMP_MOD2X() {
    BumpMethod({98, G, Mod, false, D3DTOP_MODULATE2X, true, Blending::Off, Colors::Lit});
}

void ZKEngine::LightFunc_GOURTEX_BUMP_MOD4X() {
    BumpMethod({99, G, Mod, false, D3DTOP_MODULATE4X, true, Blending::Off, Colors::Lit});
}

void ZKEngine::LightFunc_RGBTEX_BUMP_ADD() {
    BumpMethod({100, G, Mod, false, D3DTOP_ADD, false, Blending::Off, Colors::FaceColors});
}

void ZKEngine::LightFunc_RGBTEX_BUMP_MOD() {
    BumpMethod({101, G, Mod, false, D3DTOP_MODULATE, false, Blending::Off, Colors::FaceColors});
}

void ZKEngine::LightFunc_RGBTEX_BUMP_MOD2X() {
    BumpMethod({102, G, Mod, false, D3DTOP_MODULATE2X, false, Blending::Off, Colors::FaceColors});
}

void ZKEngine::LightFunc_RGBTEX_BUMP_MOD4X() {
    BumpMethod({103, G, Mod, false, D3DTOP_MODULATE4X, false, Blending::Off, Colors::FaceColors});
}

void ZKEngine::LightFunc_TRANSTEX_BUMP_ADD() {
    BumpMethod({104, F, Mod, true, D3DTOP_ADD, true, Blending::Transparent, Colors::MaterialAlpha});
}

void ZKEngine::LightFunc_LIGHTMAP_ADD_BUMP_ADD() {
    BumpMethod({105, F, Sel, true, D3DTOP_ADD, true, Blending::Additive, Colors::MaterialAlpha});
}

void ZKEngine::LightFunc_TEX_BUMP_MOD() {
    BumpMethod({130, F, Sel, false, D3DTOP_MODULATE, true, Blending::Off, Colors::White});
}

// The du/dv ripple map on stage 0 perturbs a texture projected on stage 1 from
// camera-space positions. Its fixed states override stage 1's coordinate
// index, so they are sent again after every material change.
void ZKEngine::LightFunc_RIPPLE_BUMP() {
    if (!ZK.CurrentMaterial)
        return;
    if (ZK.DrawImmediate) {
        if (ZK.CurrentMaterial != ZK.LastMaterial) {
            MultiStageMaterialBlock(2);
            ZK.LastRenderMethod = -1;
        }
        ZK.SetStageBumpEnvironment(0);
        if (ZK.LastRenderMethod != 106) {
            DefaultAfterRenderStyle();
            RS(D3DRS_SHADEMODE, D3DSHADE_FLAT);
            BumpStage(0);
            StageOp(1, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT);
            StageAlphaOff(1);
            StageOff(2);
            RS(D3DRS_ALPHATESTENABLE, FALSE);
            if (Hardware()) {
                HardwareLighting();
                TSS(1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
                TSS(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED);
            }
            SendBlending(Blending::AdditiveUnlessOpaque);
            ZK.LastRenderMethod = 106;
        }
    }
    BumpVertexBlock(Colors::MaterialAlpha);
}

// A normal map dotted with the lit colour, then modulated by the second
// texture. The software pipeline has no per-pixel normals to give it, so
// there the Gouraud-textured method draws in its place.
void ZKEngine::LightFunc_TEX_BUMP_DOT3_MOD() {
    if (!ZK.Settings.HardwarePipeline) {
        LightFunc_GOURAUDTEXT();
        return;
    }
    if (!ZK.CurrentMaterial)
        return;
    if (ZK.DrawImmediate) {
        MultiStageMaterialBlock(3);
        if (ZK.LastRenderMethod != 131) {
            DefaultAfterRenderStyle();
            RS(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
            TSS(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            TSS(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
            TSS(0, D3DTSS_COLOROP, D3DTOP_DOTPRODUCT3);
            StageAlphaOff(0);
            TSS(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            TSS(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
            TSS(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
            StageAlphaOff(1);
            StageOff(2);
            RS(D3DRS_ALPHATESTENABLE, FALSE);
            RS(D3DRS_COLORVERTEX, FALSE);
            RS(D3DRS_LIGHTING, TRUE);
            BlendingOff();
            ZK.LastRenderMethod = 131;
        }
    }
    BumpVertexBlock(Colors::Lit);
}

} // namespace Zelkor
