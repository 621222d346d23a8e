// The software triangle pipeline: faces whose vertices the transform stage put
// into camera space are rejected, culled, handed to their material's render
// method once per pass, clipped against the six camera planes and drawn at
// once or queued in the transparent store for the sorted pass (RenderAlphaPolys).
#include "Core/Engine/ZK_Engine.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "Core/Meshes/ZK_Object.h"
#include "Core/Scene/ZK_Camera.h"
#include "Rendering/Materials/ZK_Material.h"

namespace Zelkor {

namespace Pipeline {

// The lambda touches ZK only when called, so setting this pointer at start-up doesn't depend on
// the engine being ready. ExpandPolys releases old blocks with free, so a replacement allocator
// must return memory that free accepts.
Allocator StoreAllocator = [](std::size_t size) { return ZK.malloc(size); };

} // namespace Pipeline

namespace {

constexpr int WireMethod = 1;
// Methods below this id get one stage in AddElement; from 96 on a material gets one stage plus one
// for each extra texture set.
constexpr int FirstStagedMethod = 96;

// The two overloads let the templates below read position and outcode the same way from plain and
// staged vertices.
ZK_VERTEX_DATA& DataOf(ZK_VERTEX_DATA& v) {
    return v;
}
ZK_VERTEX_DATA& DataOf(ZK_VERTEX_DATA_STAGED& v) {
    return v.Data;
}

// An id outside the tables is tolerated by all three lookups: it has no method, isn't deferred and
// takes one pass.
ZKEngine::RenderMethod MethodOf(int id) {
    return id >= 0 && id < ZKEngine::NumRenderMethods ? ZK.RenderMethods[id] : nullptr;
}
bool Deferred(int id) {
    return id >= 0 && id < ZKEngine::NumRenderMethods && ZK.RenderMethodDeferred[id];
}
int Passes(int id) {
    return id >= 0 && id < ZKEngine::NumRenderMethods ? ZK.RenderMethodPasses[id] : 1;
}

// Without a camera the limits become the float extremes, so the near and far tests reject no
// ordinary depth.
float NearClip() {
    return ZK.CurrentCamera ? ZK.CurrentCamera->NearClip : -FLT_MAX;
}
float FarClip() {
    return ZK.CurrentCamera ? ZK.CurrentCamera->FarClip : FLT_MAX;
}

// Signed distance to a plane, inside positive.
float PlaneDistance(int plane, const ZK_VERTEX_DATA& v) {
    // The side planes lie where |cx| or |cy| equals z, so no field of view is needed here. A
    // vertex with z = 10 and cx = 12 is at 10 - 12 = -2 from the right plane, hence outside it.
    switch (plane) {
    case ZK_CLIP_NEAR:
        return v.z - NearClip();
    case ZK_CLIP_RIGHT:
        return v.z - v.cx;
    case ZK_CLIP_LEFT:
        return v.z + v.cx;
    case ZK_CLIP_TOP:
        return v.z - v.cy;
    case ZK_CLIP_BOTTOM:
        return v.z + v.cy;
    default:
        return FarClip() - v.z;
    }
}

// Outcode bits of the planes below `plane` in the clip order.
std::uint16_t LaterOutcodes(int plane, const ZK_VERTEX_DATA& v) {
    std::uint16_t flags = 0;
    if (v.cx > v.z)
        flags |= ZK_CLIP_RIGHT;
    if (v.cx < -v.z)
        flags |= ZK_CLIP_LEFT;
    if (v.cy > v.z)
        flags |= ZK_CLIP_TOP;
    if (v.cy < -v.z)
        flags |= ZK_CLIP_BOTTOM;
    if (v.z > FarClip())
        flags |= ZK_CLIP_FAR;
    // Planes are handled from the highest bit down, and plane - 1 keeps just the bits still to
    // come: a plane bit of 8 gives the mask 7. A new point lies on the current plane, so rounding
    // must not flag it there, or for a plane already done.
    return static_cast<std::uint16_t>(flags & (plane - 1));
}

// Screen-space winding: true when the triangle is a back face.
bool BackFacing(const ZK_VERTEX_DATA& a, const ZK_VERTEX_DATA& b, const ZK_VERTEX_DATA& c) {
    // Screen y grows downward, so a clockwise triangle is a front face: a (0,0), b (10,0), c
    // (0,10) gives 10 * 10 - 0 = 100. The test needs valid sx and sy in all three corners.
    const float cross = (c.sy - a.sy) * (b.sx - a.sx) - (b.sy - a.sy) * (c.sx - a.sx);
    // signbit looks at the sign alone, so a cross product of +0 counts as a front face and -0 as a
    // back face; ReverseCulling swaps both.
    const bool negative = std::signbit(cross);
    return ZK.Settings.ReverseCulling ? !negative : negative;
}

// Reads CurrentMaterial, so the material has to be set before a face or piece is tested.
bool Culled(const ZK_VERTEX_DATA& a, const ZK_VERTEX_DATA& b, const ZK_VERTEX_DATA& c) {
    return !(ZK.CurrentMaterial && ZK.CurrentMaterial->TwoSided) && BackFacing(a, b, c);
}

// The depth key of a queued triangle by AlphaSortMode; modes without a key
// give 0, so their triangles keep queue order.
int SortKey(const ZK_VERTEX_DATA& a, const ZK_VERTEX_DATA& b, const ZK_VERTEX_DATA& c) {
    float key;
    switch (ZK.Settings.AlphaSortMode) {
    case 1:
        // The farthest corner decides. The factor keeps fractions of a unit apart after rounding:
        // depths 10.0 and 10.1 give 1630 and 1646, where mode 2 would give 10 for both.
        key = std::fmax(std::fmax(a.z, b.z), c.z) * 163.0f;
        break;
    case 2:
        key = std::fmin(std::fmin(a.z, b.z), c.z);
        break;
    case 3:
        key = (a.z + b.z + c.z) * 0.33333f;
        break;
    default:
        return 0;
    }
    // The test is written as a negation so that NaN, which fails both comparisons, lands here too.
    // Large positive keys are held at 2147483520, the largest float below 2^31; NaN and large
    // negative keys become 0.
    if (!(key > -2147483520.0f && key < 2147483520.0f)) // out of int range, or NaN
        key = key > 0 ? 2147483520.0f : 0.0f;
    return static_cast<int>(ConvertNearest(key));
}

// Appends a triangle to the transparent store. When the store is full and
// could not grow, the triangle is dropped.
template <class V> void Queue(const V* a, const V* b, const V* c, int key) {
    ZKEngine& e = ZK;
    if (!e.AlphaTriangles || !e.AlphaSortKeys || !e.AlphaTexCoordSetCounts ||
        e.NumAlphaTriangles < 0 || e.NumAlphaTriangles >= e.AlphaCapacity)
        return;
    const int index = e.NumAlphaTriangles;
    D3DRENDERSTRUCT& record = e.AlphaTriangles[index];
    const V* corners[3] = {a, b, c};
    // Copies just the size of V, so a plain vertex fills the front of its slot and leaves the rest
    // as it was.
    for (int k = 0; k < 3; ++k)
        std::memcpy(&record.Vertices[k], corners[k], sizeof(V));
    record.Material = e.CurrentMaterial;
    e.AlphaTexCoordSetCounts[index] = static_cast<BYTE>(e.TexCoordSetCount);
    e.AlphaSortKeys[index] = key;
    // Growing comes last because ExpandPolys frees the array that `record` refers to. If growth is
    // refused, the count stays equal to the capacity and the check at the top drops further
    // triangles.
    if (++e.NumAlphaTriangles == e.AlphaCapacity)
        e.ExpandPolys();
}

// One triangle from TLVertexTable, as the immediate paths draw it.
void DrawLoadedTriangles(D3DPRIMITIVETYPE type) {
    // TLTriangleCount is passed as the primitive count whatever the type. With one triangle
    // loaded, a line list therefore reads two vertices and ignores the third, which is how the
    // wire paths draw an edge. The table must be empty before such an edge is loaded.
    ZKEngine& e = ZK;
    if (e.Device && e.TLTriangleCount > 0) {
        e.Device->SetVertexShader(nullptr);
        e.Device->SetFVF(TLVertexFormat(1));
        e.Device->DrawPrimitiveUP(type, static_cast<UINT>(e.TLTriangleCount), e.TLVertexTable,
                                  sizeof(D3DTLVERTEX_1));
    }
    ++e.NumDrawCalls;
    // Emptied even without a device, so that nothing piles up in the table.
    e.TLTriangleCount = 0;
}

// Selects how FinishPiece draws a staged piece: all stages in one draw, or the single stage that
// belongs to the pass.
enum class Finish { Single, Staged, StagedPass };

void Project(ZK_VERTEX_DATA& v) {
    ZK.ClipProjectD3D(&v, &v);
}
void Project(ZK_VERTEX_DATA_STAGED& v) {
    ZK.ClipProjectStagedD3D(&v, &v);
}
void Intersect(int plane, const ZK_VERTEX_DATA* p, const ZK_VERTEX_DATA* q, ZK_VERTEX_DATA* r) {
    ZK.IntersectD3D(plane, p, q, r);
}
void Intersect(int plane, const ZK_VERTEX_DATA_STAGED* p, const ZK_VERTEX_DATA_STAGED* q,
               ZK_VERTEX_DATA_STAGED* r) {
    ZK.IntersectStagedD3D(plane, p, q, r);
}

// A piece that passed every plane: projected, culled, then drawn or queued.
template <class V> void FinishPiece(const V* a, const V* b, const V* c, Finish finish, int pass) {
    // Works on copies, because neighbouring pieces share corners and later passes clip the
    // caller's vertices again.
    V corners[3] = {*a, *b, *c};
    for (V& v : corners)
        if (DataOf(v).Outcode & ZK_CLIP_NEW)
            Project(v);
    ZK_VERTEX_DATA& da = DataOf(corners[0]);
    ZK_VERTEX_DATA& db = DataOf(corners[1]);
    ZK_VERTEX_DATA& dc = DataOf(corners[2]);
    // Clipped faces are culled here and not in AddElement, since a corner behind the near plane
    // has no usable screen position.
    if (Culled(da, db, dc))
        return;
    ZKEngine& e = ZK;
    if (!e.DrawImmediate) {
        // The key comes from the piece's own corners, so pieces of one face can sort at different
        // depths.
        Queue(&corners[0], &corners[1], &corners[2], SortKey(da, db, dc));
        return;
    }
    if constexpr (std::is_same_v<V, ZK_VERTEX_DATA>) {
        e.Graphics_LoadTriangle(&da, &db, &dc);
        DrawLoadedTriangles(D3DPT_TRIANGLELIST);
    } else if (finish == Finish::StagedPass) {
        e.Graphics_LoadTriangleStoredPass(&corners[0], &corners[1], &corners[2], pass);
    } else {
        e.Graphics_LoadTriangleStored(&corners[0], &corners[1], &corners[2]);
    }
}

// Clips A, B, C from `plane` down; the piece table keeps the winding of the
// triangle each piece came from.
template <class V> void Clip(V* a, V* b, V* c, int plane, Finish finish, int pass) {
    // Each plane is one outcode bit, taken from `plane` down to bit 0. A cut hands its pieces to a
    // recursive call for the lower planes, so this loop only walks past planes that cut nothing.
    for (; plane; plane >>= 1) {
        const bool outA = DataOf(*a).Outcode & plane;
        const bool outB = DataOf(*b).Outcode & plane;
        const bool outC = DataOf(*c).Outcode & plane;
        if (!outA && !outB && !outC)
            continue;
        if (outA && outB && outC)
            return;
        // Both points live in this frame and are shared by the calls below; that works because the
        // recursion never writes to its corners.
        V i1, i2;
        const int next = plane >> 1;
        // With two corners outside, one smaller triangle remains. The inside corner is passed
        // first to Intersect, so the first distance is not negative, the second is, and the
        // division there has a nonzero divisor.
        if (outA && outB) {
            Intersect(plane, c, a, &i1);
            Intersect(plane, c, b, &i2);
            // The order c, i1, i2 stands for c, a, b, a rotation of a, b, c, so the winding is
            // unchanged.
            Clip(c, &i1, &i2, next, finish, pass);
        } else if (outA && outC) {
            Intersect(plane, b, a, &i1);
            Intersect(plane, b, c, &i2);
            Clip(&i1, b, &i2, next, finish, pass);
        } else if (outB && outC) {
            Intersect(plane, a, b, &i1);
            Intersect(plane, a, c, &i2);
            Clip(a, &i1, &i2, next, finish, pass);
        } else if (outA) {
            Intersect(plane, b, a, &i1);
            Intersect(plane, c, a, &i2);
            Clip(&i1, b, c, next, finish, pass);
            Clip(&i1, c, &i2, next, finish, pass);
        } else if (outB) {
            Intersect(plane, a, b, &i1);
            Intersect(plane, c, b, &i2);
            Clip(a, &i1, c, next, finish, pass);
            Clip(&i1, &i2, c, next, finish, pass);
        } else {
            Intersect(plane, a, c, &i1);
            Intersect(plane, b, c, &i2);
            Clip(&i1, a, b, next, finish, pass);
            Clip(&i1, b, &i2, next, finish, pass);
        }
        return;
    }
    FinishPiece(a, b, c, finish, pass);
}

} // namespace

// ---- Faces -----------------------------------------------------------------------------------

void ZKEngine::AddElement(ZK_FACE* faces, ZK_VERTEX*, ZK_VERTEX_DATA*, int count) {
    // Eight stages are the most a staged vertex carries.
    if (TexCoordSetCount < 0 || !TexCoordSets)
        TexCoordSetCount = 0;
    // Keeps set + 1 within the eight stages that ConvertToStaged writes.
    if (TexCoordSetCount > Pipeline::MaxExtraTexCoordSets)
        TexCoordSetCount = Pipeline::MaxExtraTexCoordSets;
    // The cursors restart at the first face of the sets on each call, so `faces` has to begin
    // where the texture sets begin.
    for (int set = 0; set < TexCoordSetCount; ++set)
        TexCoordSetCursors[set] = TexCoordSets[set];
    if (!faces)
        return;
    for (int index = 0; index < count; ++index) {
        ZK_FACE& face = faces[index];
        CurrentFace = &face;
        // The body is a lambda so that each early return still reaches the cursor step after it.
        // Skipping that step would shift the extra coordinates of all later faces.
        [&] {
            for (int k = 0; k < 3; ++k)
                CurrentVertices[k] = face.Vertices[k];
            if (!face.Material || !face.Vertices[0] || !face.Vertices[1] || !face.Vertices[2] ||
                !face.Vertices[0]->Data || !face.Vertices[1]->Data || !face.Vertices[2]->Data)
                return;
            ZK_VERTEX_DATA* a = face.Vertices[0]->Data;
            ZK_VERTEX_DATA* b = face.Vertices[1]->Data;
            ZK_VERTEX_DATA* c = face.Vertices[2]->Data;
            // A shared outcode bit means all corners are outside the same plane. Corners outside
            // different planes may still span the view, so those faces go on to be clipped.
            const bool clipped = a->Outcode | b->Outcode | c->Outcode;
            if (clipped && (a->Outcode & b->Outcode & c->Outcode))
                return; // all outside one plane
            CurrentVertexData[0] = a, CurrentVertexData[1] = b, CurrentVertexData[2] = c;
            // Set before the culling test below, which reads TwoSided from it.
            CurrentMaterial = face.Material;
            CurrentRenderMethod = face.Material->RenderMethod;
            if (!clipped && Culled(*a, *b, *c))
                return;
            const int id = CurrentRenderMethod;
            // Stored in the material because the staged loaders take their set count from there.
            // With two extra sets, a method from 96 on gets three stages.
            face.Material->NumStages =
                static_cast<std::uint8_t>(id < FirstStagedMethod ? 1 : TexCoordSetCount + 1);
            StageCount = face.Material->NumStages;
            if (id == 0)
                return;
            CurrentFaceTexCoords = face.u;
            // Deferral and pass count are fixed from `id` here, while the loops below read
            // CurrentRenderMethod afresh for each pass.
            DrawImmediate = Deferred(id) ? 0 : 1;
            // Stays 1 through the first pass's method call and is 0 for the later ones, so a
            // method can tell whether this face's vertices are still to be computed.
            ComputeVertices = 1;
            PassCount = Passes(id);
            if (clipped) {
                for (CurrentPass = 1; CurrentPass <= PassCount; ++CurrentPass) {
                    if (RenderMethod method = MethodOf(CurrentRenderMethod))
                        method();
                    ComputeVertices = 0;
                    if (CurrentRenderMethod == WireMethod) {
                        ClipAndRenderWire(a, b, c, ZK_CLIP_NEAR);
                    } else if (CurrentMaterial->NumStages <= 1) {
                        ClipAndRenderTri(a, b, c, ZK_CLIP_NEAR);
                    } else {
                        // Converted after the method has run and again in each pass, so that
                        // changes it makes to the vertex data reach the staged copies.
                        ConvertToStaged();
                        ZK_VERTEX_DATA_STAGED* s = StagedVertices;
                        if (PassCount == 1)
                            ClipAndRenderTriStaged(&s[0], &s[1], &s[2], ZK_CLIP_NEAR);
                        else
                            ClipAndRenderTriStagedPass(&s[0], &s[1], &s[2], ZK_CLIP_NEAR,
                                                       CurrentPass);
                    }
                }
                return;
            }
            // One key serves all passes, so the queued copies of a face sort at the same depth.
            const int key = DrawImmediate ? 0 : SortKey(*a, *b, *c);
            ++NumTriangles;
            for (CurrentPass = 1; CurrentPass <= PassCount; ++CurrentPass) {
                if (RenderMethod method = MethodOf(CurrentRenderMethod))
                    method();
                ComputeVertices = 0;
                if (DrawImmediate && CurrentRenderMethod == WireMethod) {
                    ZK_VERTEX_DATA* corners[3] = {a, b, c};
                    // Bit 8 shows the edge from corner 0 to 1, bit 16 from 1 to 2 and bit 64 from
                    // 2 to 0.
                    static constexpr std::uint8_t EdgeBits[3] = {8, 16, 64};
                    for (int edge = 0; edge < 3; ++edge) {
                        if (!(face.Flags & EdgeBits[edge]))
                            continue;
                        // The third corner only fills up the table entry; the line list draws the
                        // first two.
                        Graphics_LoadTriangle(corners[edge], corners[(edge + 1) % 3],
                                              corners[(edge + 2) % 3]);
                        DrawLoadedTriangles(D3DPT_LINELIST);
                    }
                } else if (DrawImmediate && StageCount <= 1) {
                    Graphics_LoadTriangle(a, b, c);
                    DrawLoadedTriangles(D3DPT_TRIANGLELIST);
                } else if (DrawImmediate) {
                    // A single pass sends all texture sets in one draw; with several passes each
                    // draws one set.
                    if (PassCount == 1)
                        Graphics_LoadTriangleStaged(a, b, c);
                    else
                        Graphics_LoadTriangleStagedPass(a, b, c, CurrentPass);
                } else if (StageCount <= 1) {
                    Queue(a, b, c, key);
                } else {
                    ConvertToStaged();
                    Queue(&StagedVertices[0], &StagedVertices[1], &StagedVertices[2], key);
                }
            }
        }();
        // Every face moves the cursors on, whatever became of it.
        for (int set = 0; set < TexCoordSetCount; ++set)
            if (TexCoordSetCursors[set])
                TexCoordSetCursors[set] += 6;
    }
}

void ZKEngine::ConvertToStaged() {
    for (int k = 0; k < 3; ++k) {
        ZK_VERTEX_DATA_STAGED& staged = StagedVertices[k];
        // Needs CurrentVertexData and the cursors of the current face, both of which AddElement
        // sets up.
        staged.Data = *CurrentVertexData[k];
        staged.Stages[0][0] = staged.Data.u;
        staged.Stages[0][1] = staged.Data.v;
        for (int set = 0; set < TexCoordSetCount && set < Pipeline::MaxExtraTexCoordSets; ++set) {
            const float* cursor = TexCoordSetCursors[set];
            if (!cursor)
                continue;
            // A face takes six floats per set, three u and then three v, so corner 1 reads
            // cursor[1] and cursor[4]. Stage 0 holds the vertex's own pair, which moves extra set
            // n to stage n + 1.
            staged.Stages[set + 1][0] = cursor[k];
            staged.Stages[set + 1][1] = cursor[3 + k];
        }
    }
}

// ---- Clipping -------------------------------------------------------------------------------

void ZKEngine::ClipAndRenderTri(ZK_VERTEX_DATA* a, ZK_VERTEX_DATA* b, ZK_VERTEX_DATA* c,
                                int plane) {
    Clip(a, b, c, plane, Finish::Single, 0);
}

void ZKEngine::ClipAndRenderTriStaged(ZK_VERTEX_DATA_STAGED* a, ZK_VERTEX_DATA_STAGED* b,
                                      ZK_VERTEX_DATA_STAGED* c, int plane) {
    Clip(a, b, c, plane, Finish::Staged, 0);
}

void ZKEngine::ClipAndRenderTriStagedPass(ZK_VERTEX_DATA_STAGED* a, ZK_VERTEX_DATA_STAGED* b,
                                          ZK_VERTEX_DATA_STAGED* c, int plane, int pass) {
    Clip(a, b, c, plane, Finish::StagedPass, pass);
}

void ZKEngine::IntersectClip(const float* weights, const ZK_VERTEX_DATA* p, const ZK_VERTEX_DATA* q,
                             ZK_VERTEX_DATA* result) {
    // t is the share of q and s that of p. Blending takes place in camera space, before the divide
    // by z, where the values vary linearly along the edge.
    const float t = weights[0], s = weights[1];
    // Fields that aren't blended, such as sx, sy and rhw, keep p's values and are wrong for the
    // new point until it is projected. Building a local copy also lets `result` be the same vertex
    // as p or q.
    ZK_VERTEX_DATA r = *p;
    r.cx = p->cx * s + q->cx * t;
    r.cy = p->cy * s + q->cy * t;
    r.z = p->z * s + q->z * t;
    r.r = p->r * s + q->r * t;
    r.g = p->g * s + q->g * t;
    r.b = p->b * s + q->b * t;
    r.a = p->a * s + q->a * t;
    r.u = p->u * s + q->u * t;
    r.v = p->v * s + q->v * t;
    r.rhw2 = p->rhw2 * s + q->rhw2 * t;
    *result = r;
}

void ZKEngine::IntersectD3D(int plane, const ZK_VERTEX_DATA* p, const ZK_VERTEX_DATA* q,
                            ZK_VERTEX_DATA* result) {
    const float dp = PlaneDistance(plane, *p);
    const float dq = PlaneDistance(plane, *q);
    // The fraction of the way from p to q at which the distance reaches zero. With the near plane
    // at 1, p.z = 4 and q.z = 0 give dp = 3, dq = -1 and t = 0.75, so the new z is 4 * 0.25 + 0 *
    // 0.75 = 1.
    const float t = dp / (dp - dq);
    const float weights[2] = {t, 1.0f - t};
    IntersectClip(weights, p, q, result);
    // ZK_CLIP_NEW marks the point as still to be projected; the other bits tell the lower planes
    // whether to cut it again.
    result->Outcode = static_cast<std::uint16_t>(ZK_CLIP_NEW | LaterOutcodes(plane, *result));
}

void ZKEngine::IntersectStagedD3D(int plane, const ZK_VERTEX_DATA_STAGED* p,
                                  const ZK_VERTEX_DATA_STAGED* q, ZK_VERTEX_DATA_STAGED* result) {
    const float dp = PlaneDistance(plane, p->Data);
    const float dq = PlaneDistance(plane, q->Data);
    const float t = dp / (dp - dq);
    const float weights[2] = {t, 1.0f - t};
    ZK_VERTEX_DATA_STAGED r = *p;
    IntersectClip(weights, &p->Data, &q->Data, &r.Data);
    // Held to 1 to 8 because it indexes Stages; stages past the count keep p's coordinates.
    const int stages = StageCount < 1 ? 1 : StageCount > 8 ? 8 : StageCount;
    for (int stage = 0; stage < stages; ++stage)
        for (int i = 0; i < 2; ++i)
            r.Stages[stage][i] = p->Stages[stage][i] * (1.0f - t) + q->Stages[stage][i] * t;
    r.Data.Outcode = static_cast<std::uint16_t>(ZK_CLIP_NEW | LaterOutcodes(plane, r.Data));
    *result = r;
}

void ZKEngine::ClipProjectD3D(ZK_VERTEX_DATA* result, const ZK_VERTEX_DATA* vertex) {
    ZK_VERTEX_DATA r = *vertex;
    // Clears ZK_CLIP_NEW along with the plane bits, so the vertex isn't projected a second time.
    r.Outcode = 0;
    // z must not be zero, which holds for points kept by a near plane in front of the camera.
    r.rhw = 1.0f / r.z;
    if (CurrentViewport) {
        // A point on the right plane has cx = z and so lands at CenterX + HalfWidth, the
        // viewport's edge. In y the term is subtracted because camera y points up and screen y
        // down.
        r.sx = CurrentViewport->CenterX + r.cx * r.rhw * CurrentViewport->HalfWidth;
        r.sy = CurrentViewport->CenterY - r.cy * r.rhw * CurrentViewport->HalfHeight;
    }
    *result = r;
}

void ZKEngine::ClipProjectStagedD3D(ZK_VERTEX_DATA_STAGED* result,
                                    const ZK_VERTEX_DATA_STAGED* vertex) {
    ZK_VERTEX_DATA_STAGED r = *vertex;
    ClipProjectD3D(&r.Data, &vertex->Data);
    *result = r;
}

// ---- Wire faces ------------------------------------------------------------------------------

namespace {

// Carries the verdict of WireTest back to ClipAndRenderWire, which resets it before each test.
int g_wireVisible = 0;

// Splits the triangle exactly as Clip does but draws nothing: it only finds out whether a visible,
// front-facing piece remains. The piece order matters here too, since culling depends on the
// winding.
void WireTest(ZK_VERTEX_DATA* a, ZK_VERTEX_DATA* b, ZK_VERTEX_DATA* c, int plane) {
    for (; plane; plane >>= 1) {
        const bool outA = a->Outcode & plane, outB = b->Outcode & plane, outC = c->Outcode & plane;
        if (!outA && !outB && !outC)
            continue;
        if (outA && outB && outC)
            return;
        ZK_VERTEX_DATA i1, i2;
        const int next = plane >> 1;
        if (outA && outB) {
            ZK.IntersectD3D(plane, c, a, &i1), ZK.IntersectD3D(plane, c, b, &i2);
            WireTest(c, &i1, &i2, next);
        } else if (outA && outC) {
            ZK.IntersectD3D(plane, b, a, &i1), ZK.IntersectD3D(plane, b, c, &i2);
            WireTest(&i1, b, &i2, next);
        } else if (outB && outC) {
            ZK.IntersectD3D(plane, a, b, &i1), ZK.IntersectD3D(plane, a, c, &i2);
            WireTest(a, &i1, &i2, next);
        } else if (outA) {
            ZK.IntersectD3D(plane, b, a, &i1), ZK.IntersectD3D(plane, c, a, &i2);
            WireTest(&i1, b, c, next);
            WireTest(&i1, c, &i2, next);
        } else if (outB) {
            ZK.IntersectD3D(plane, a, b, &i1), ZK.IntersectD3D(plane, c, b, &i2);
            WireTest(a, &i1, c, next);
            WireTest(&i1, &i2, c, next);
        } else {
            ZK.IntersectD3D(plane, a, c, &i1), ZK.IntersectD3D(plane, b, c, &i2);
            WireTest(&i1, a, b, next);
            WireTest(&i1, b, &i2, next);
        }
        return;
    }
    ZK_VERTEX_DATA corners[3] = {*a, *b, *c};
    for (ZK_VERTEX_DATA& v : corners)
        if (v.Outcode & ZK_CLIP_NEW)
            ZK.ClipProjectD3D(&v, &v);
    // Each surviving piece overwrites the result, so the last one decides. Pieces of one flat
    // triangle keep its winding and agree, apart from rounding.
    g_wireVisible = Culled(corners[0], corners[1], corners[2]) ? 0 : 1;
}

} // namespace

void ZKEngine::TestWireCulling(ZK_VERTEX_DATA* a, ZK_VERTEX_DATA* b, ZK_VERTEX_DATA* c, int plane) {
    WireTest(a, b, c, plane);
}

void ZKEngine::ClipAndRenderWire(ZK_VERTEX_DATA* a, ZK_VERTEX_DATA* b, ZK_VERTEX_DATA* c,
                                 int plane) {
    // If clipping removes everything, WireTest never writes the flag, so a value left from an
    // earlier face would show through.
    g_wireVisible = 0;
    TestWireCulling(a, b, c, plane);
    if (g_wireVisible != 1 || !CurrentFace)
        return;
    ZK_VERTEX_DATA* corners[3] = {a, b, c};
    static constexpr std::uint8_t EdgeBits[3] = {8, 16, 64};
    // The original edges are clipped as lines, not the edges of the pieces, so no lines appear
    // along the clip planes or the diagonals of split quads.
    for (int edge = 0; edge < 3; ++edge)
        if (CurrentFace->Flags & EdgeBits[edge])
            ClipAndRenderLine(corners[edge], corners[(edge + 1) % 3], plane);
}

void ZKEngine::ClipAndRenderLine(ZK_VERTEX_DATA* p, ZK_VERTEX_DATA* q, int plane) {
    for (; plane; plane >>= 1) {
        const bool outP = p->Outcode & plane, outQ = q->Outcode & plane;
        if (!outP && !outQ)
            continue;
        if (outP && outQ)
            return;
        ZK_VERTEX_DATA i;
        // The inside end goes first to keep the division valid. This may swap the ends, which
        // makes no difference to a line.
        if (outP) {
            IntersectD3D(plane, q, p, &i);
            ClipAndRenderLine(q, &i, plane >> 1);
        } else {
            IntersectD3D(plane, p, q, &i);
            ClipAndRenderLine(p, &i, plane >> 1);
        }
        return;
    }
    ZK_VERTEX_DATA ends[2] = {*p, *q};
    for (ZK_VERTEX_DATA& v : ends)
        if (v.Outcode & ZK_CLIP_NEW)
            ClipProjectD3D(&v, &v);
    // The second end is repeated to fill the three-corner table entry; the line list reads only
    // the first two.
    Graphics_LoadTriangle(&ends[0], &ends[1], &ends[1]);
    DrawLoadedTriangles(D3DPT_LINELIST);
}

// ---- The transparent store -------------------------------------------------------------------

void ZKEngine::ExpandPolys() {
    const int capacity = AlphaCapacity + AlphaCapacityStep;
    const auto entries = static_cast<std::size_t>(capacity);
    const auto old = static_cast<std::size_t>(AlphaCapacity);
    int** sortArrays[4] = {&AlphaSortOrder, &AlphaSortScratch, &AlphaSortScratch2, &AlphaSortKeys};
    void* grown[6] = {};
    // All six blocks are obtained before any old one is given up, so a refusal leaves the store
    // intact and usable.
    for (int i = 0; i < 4; ++i)
        grown[i] = Pipeline::StoreAllocator(sizeof(int) * entries);
    grown[4] = Pipeline::StoreAllocator(entries);
    grown[5] = Pipeline::StoreAllocator(sizeof(D3DRENDERSTRUCT) * entries);
    bool complete = true;
    for (void* block : grown)
        complete = complete && block;
    if (!complete) {
        // The store keeps its size; what does not fit is dropped (Queue).
        for (void* block : grown)
            free(block);
        return;
    }
    for (int i = 0; i < 4; ++i) {
        // An array that doesn't exist yet has nothing to copy, so the store can also be built from
        // nothing.
        if (*sortArrays[i])
            std::memcpy(grown[i], *sortArrays[i], sizeof(int) * old);
        free(*sortArrays[i]);
        *sortArrays[i] = static_cast<int*>(grown[i]);
    }
    if (AlphaTexCoordSetCounts)
        std::memcpy(grown[4], AlphaTexCoordSetCounts, old);
    free(AlphaTexCoordSetCounts);
    AlphaTexCoordSetCounts = static_cast<BYTE*>(grown[4]);
    if (AlphaTriangles)
        std::memcpy(grown[5], AlphaTriangles, sizeof(D3DRENDERSTRUCT) * old);
    free(AlphaTriangles);
    AlphaTriangles = static_cast<D3DRENDERSTRUCT*>(grown[5]);
    // Raised only after all arrays have been replaced, because Queue uses it as the bound for each
    // of them.
    AlphaCapacity = capacity;
}

} // namespace Zelkor
