// The last stage of the software pipeline: transformed vertices become
// pre-transformed, pre-lit Direct3D vertices (screen position, depth from the
// camera projection, diffuse colour, vertex fog in the specular alpha, one to
// eight texture sets). The single-stage form only appends to TLVertexTable so
// that the transparent pass can batch; the multi-stage forms draw at once.
#include "Core/Engine/ZK_Engine.h"

#include <cmath>
#include <cstring>

#include "Rendering/Materials/ZK_Material.h"

namespace Zelkor {

float ZK_FCNV = 0.0f;
long ZK_ICNV = 0;

long ConvertNearest(float value) {
    ZK_FCNV = value;
    ZK_ICNV = std::lrint(value);
    return ZK_ICNV;
}

long ConvertTruncate(float value) {
    ZK_FCNV = value;
    ZK_ICNV = static_cast<long>(value);
    return ZK_ICNV;
}

namespace {

// A colour component as one byte of the packed colour; the vertex colours
// stay within 0 to 255, anything else is held to that range.
std::uint32_t ColorByte(float value) {
    const long c = ConvertNearest(value);
    return static_cast<std::uint32_t>(c < 0 ? 0 : c > 255 ? 255 : c);
}

// The vertex's specular colour: vertex fog in the alpha, the fog colour in
// red, green and blue; 0 while fog is off or the device has no vertex fog.
std::uint32_t FogSpecular(float z) {
    const ZKFog& fog = ZK.Fog;
    if (!fog.State || !ZK.Caps.FogVertex)
        return 0;
    float f = 0.0f;
    if (z > fog.End)
        f = 1.0f;
    else if (z > fog.Start)
        f = std::fmin((z - fog.Start) * fog.Scale, 1.0f);
    const auto alpha = static_cast<std::uint32_t>(ConvertTruncate((1.0f - f) * 255.0f)) & 0xFF;
    return alpha << 24 | static_cast<std::uint32_t>(ZK.FogRed & 0xFF) << 16 |
           static_cast<std::uint32_t>(ZK.FogGreen & 0xFF) << 8 |
           static_cast<std::uint32_t>(ZK.FogBlue & 0xFF);
}

// Writes the position, colours and fog of one vertex into the leading 24
// bytes of `out`, which every vertex type shares.
void WriteVertexHead(D3DTLVERTEX_1& out, const ZK_VERTEX_DATA& v) {
    const D3DXMATRIX& p = ZK.CameraProjectionMatrix;
    out.x = v.sx;
    out.y = v.sy;
    out.z = (p._33 * v.z + p._43) * v.rhw;
    out.rhw = ZK.Settings.ScreenMapping ? 1.0f : v.rhw;
    out.diffuse =
        ColorByte(v.a) << 24 | ColorByte(v.r) << 16 | ColorByte(v.g) << 8 | ColorByte(v.b);
    ZK.AddFogVertex(&out, v.z);
}

// The screen mapping of stage 1 (bit value 2 of ScreenMapping).
void ScreenMappedStage(const ZK_VERTEX_DATA& v, float* uv) {
    const ZKSettings& s = ZK.Settings;
    uv[0] = v.cx * v.rhw * s.ScreenMapScaleX + s.ScreenMapOffsetX;
    uv[1] = s.ScreenMapOffsetY - v.cy * v.rhw * s.ScreenMapScaleY;
}

// The three vertices of the triangle with `sets` texture sets in its row of
// TLStageTriangles; `texCoords(corner, set, uv)` fills one pair.
template <class TexCoords>
float* BuildStageTriangle(const ZK_VERTEX_DATA* const corners[3], int sets, TexCoords texCoords) {
    float* row = ZK.TLStageTriangles[sets - 1];
    const int floats = TLVertexSize(sets) / 4;
    for (int k = 0; k < 3; ++k) {
        float* vertex = row + k * floats;
        D3DTLVERTEX_1 head{};
        WriteVertexHead(head, *corners[k]);
        std::memcpy(vertex, &head, 24);
        for (int set = 0; set < sets; ++set)
            texCoords(k, set, vertex + 6 + 2 * set);
        if (sets > 1 && (ZK.Settings.ScreenMapping & 2))
            ScreenMappedStage(*corners[k], vertex + 8);
    }
    return row;
}

// Every multi-stage variant ends the same way: one triangle of that type.
void DrawStageTriangle(const float* row, int sets) {
    if (ZK.Device) {
        ZK.Device->SetVertexShader(nullptr);
        ZK.Device->SetFVF(TLVertexFormat(sets));
        ZK.Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, row,
                                   static_cast<UINT>(TLVertexSize(sets)));
    }
    ++ZK.NumDrawCalls;
    ZK.TLTriangleCount = 0;
}

// The set count of the multi-stage forms: the material's stages, 2 to 8.
int StageSets() {
    int sets = ZK.CurrentMaterial ? ZK.CurrentMaterial->NumStages : 1;
    return sets < 1 ? 1 : sets > 8 ? 8 : sets;
}

// The extra sets that exist: the cursors of the segment, at most seven.
int ExtraSets() {
    const int count = ZK.TexCoordSetCount;
    return count < 0                                ? 0
           : count > Pipeline::MaxExtraTexCoordSets ? Pipeline::MaxExtraTexCoordSets
                                                    : count;
}

} // namespace

void ZKEngine::AddFogVertex(D3DTLVERTEX_1* vertex, float z) {
    vertex->specular = FogSpecular(z);
}

void ZKEngine::Graphics_LoadTriangle(const ZK_VERTEX_DATA* a, const ZK_VERTEX_DATA* b,
                                     const ZK_VERTEX_DATA* c) {
    // A full table is drawn before it takes more, so no caller can overrun it.
    if (TLTriangleCount >= Pipeline::MaxBatchTriangles) {
        if (Device) {
            Device->SetVertexShader(nullptr);
            Device->SetFVF(TLVertexFormat(1));
            Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(TLTriangleCount),
                                    TLVertexTable, sizeof(D3DTLVERTEX_1));
        }
        ++NumDrawCalls;
        TLTriangleCount = 0;
    }
    D3DTLVERTEX_1* out = TLVertexTable + 3 * TLTriangleCount;
    const ZK_VERTEX_DATA* corners[3] = {a, b, c};
    for (int k = 0; k < 3; ++k) {
        WriteVertexHead(out[k], *corners[k]);
        out[k].u = corners[k]->u;
        out[k].v = corners[k]->v;
    }
    ++TLTriangleCount;
}

void ZKEngine::Graphics_LoadTriangleStaged(const ZK_VERTEX_DATA* a, const ZK_VERTEX_DATA* b,
                                           const ZK_VERTEX_DATA* c) {
    const ZK_VERTEX_DATA* corners[3] = {a, b, c};
    const int sets = StageSets();
    const int extra = ExtraSets();
    const float* row = BuildStageTriangle(corners, sets, [&](int k, int set, float* uv) {
        if (set == 0) {
            uv[0] = corners[k]->u, uv[1] = corners[k]->v;
        } else if (set - 1 < extra && TexCoordSetCursors[set - 1]) {
            uv[0] = TexCoordSetCursors[set - 1][k];
            uv[1] = TexCoordSetCursors[set - 1][3 + k];
        } else {
            uv[0] = uv[1] = 0.0f;
        }
    });
    DrawStageTriangle(row, sets);
}

void ZKEngine::Graphics_LoadTriangleStored(const ZK_VERTEX_DATA_STAGED* a,
                                           const ZK_VERTEX_DATA_STAGED* b,
                                           const ZK_VERTEX_DATA_STAGED* c) {
    const ZK_VERTEX_DATA_STAGED* staged[3] = {a, b, c};
    const ZK_VERTEX_DATA* corners[3] = {&a->Data, &b->Data, &c->Data};
    const int sets = StageSets();
    const float* row = BuildStageTriangle(corners, sets, [&](int k, int set, float* uv) {
        uv[0] = staged[k]->Stages[set][0];
        uv[1] = staged[k]->Stages[set][1];
    });
    DrawStageTriangle(row, sets);
}

void ZKEngine::Graphics_LoadTriangleStagedPass(const ZK_VERTEX_DATA* a, const ZK_VERTEX_DATA* b,
                                               const ZK_VERTEX_DATA* c, int pass) {
    const ZK_VERTEX_DATA* corners[3] = {a, b, c};
    const int set = pass - 2; // pass p above 1 takes extra set p - 1
    const bool extra = pass > 1 && set < ExtraSets() && TexCoordSetCursors[set];
    const float* row = BuildStageTriangle(corners, 1, [&](int k, int, float* uv) {
        if (extra) {
            uv[0] = TexCoordSetCursors[set][k];
            uv[1] = TexCoordSetCursors[set][3 + k];
        } else {
            uv[0] = corners[k]->u, uv[1] = corners[k]->v;
        }
    });
    DrawStageTriangle(row, 1);
}

void ZKEngine::Graphics_LoadTriangleStoredPass(const ZK_VERTEX_DATA_STAGED* a,
                                               const ZK_VERTEX_DATA_STAGED* b,
                                               const ZK_VERTEX_DATA_STAGED* c, int pass) {
    const ZK_VERTEX_DATA_STAGED* staged[3] = {a, b, c};
    const ZK_VERTEX_DATA* corners[3] = {&a->Data, &b->Data, &c->Data};
    const int slot = pass < 1 ? 0 : pass > 8 ? 7 : pass - 1;
    const float* row = BuildStageTriangle(corners, 1, [&](int k, int, float* uv) {
        uv[0] = staged[k]->Stages[slot][0];
        uv[1] = staged[k]->Stages[slot][1];
    });
    DrawStageTriangle(row, 1);
}

} // namespace Zelkor
