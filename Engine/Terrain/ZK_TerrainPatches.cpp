// The terrain's patches: the grid cut into square patches with static vertex
// buffers, a quadtree over them whose vertical bounds come from the patch
// contents, levels of detail as shared index buffers of serpentine strips,
// the per-frame Update (rebuild what edits marked, then cull) and drawing of
// the visible patches with or without the material's effect (joined into
// few calls by ZK_TerrainBatches.cpp).
#include "Terrain/ZK_Terrain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Materials/ZK_MaterialEffect.h"
#include "Rendering/Shaders/ZK_VertexShader.h"

namespace Zelkor {

// Turns height samples into drawable patches and keeps a per-patch record that culling, drawing
// and queries share. BuildPatches must run first: it sizes the grid, makes the buffers and tree,
// computes normals, writes the vertices and adds the finest index strip. Edits then only set
// flags, and Update recomputes normals, rewrites marked patches, refreshes the tree's heights and
// refills VisibleNodes for the current camera. Transform draws from that list through
// RenderWithMaterial, which runs the draw callback once per effect pass. Patch index i *
// PatchesPerSide + j, with i along world z and j along world x, ties records, second buffers and
// tree leaves together.
IDirect3DVertexDeclaration9* ZKTerrain::SharedDeclaration = nullptr;
// Counts the terrains that hold SharedDeclaration; the one that brings it back to 0 in FreePatches
// releases the declaration.
int ZKTerrain::SharedDeclarationUsers = 0;

namespace {

constexpr std::uint32_t kFormatTextured = 0x112; // position, normal, one pair
constexpr std::uint32_t kFormatPlain = 0x12;     // position, normal
// Strip indices are 16 bits: (P + 1)^2 vertices must fit.
constexpr int kLargestPatchSize = 255;

const D3DVERTEXELEMENT9 kTerrainDeclaration[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    D3DDECL_END()};

// The remainder keeps the sign of value in C++, so negatives are moved up by one period: Wrap(-1,
// 256) gives 255 and Wrap(256, 256) gives 0. The period must be positive.
int Wrap(int value, int period) {
    value %= period;
    return value < 0 ? value + period : value;
}

// Stands in when a terrain slot has no material or an effect override is active. Callers test the
// result for null.
ZKMaterial* FirstMaterial() {
    return static_cast<ZKMaterial*>(ZK.Materials.GetResource(0));
}

} // namespace

// ---- Building ------------------------------------------------------------------------

void ZKTerrain::BuildPatches() {
    // Starting from nothing lets this be called again on a built terrain. It also drops every
    // level added through AddLOD, so those beyond distance 0 must be added again afterwards.
    FreePatches();
    const int p = PatchSize;
    if (p < 1 || p > kLargestPatchSize || Width < p || !GridAllowed(Width, Height)) {
        char text[160];
        std::snprintf(text, sizeof text, "Terrain of %d x %d samples cannot have patches of %d",
                      Width, Height, p);
        ZK.FatalError(text, " ");
        return;
    }
    // Samples covered by one texture repetition, in integer division: a TextureSize of 1024 over a
    // Width of 256 gives 128 / 4 = 32, and TexCoordScale becomes 1/32 per sample.
    TextureRepeat = 128 / (TextureSize / Width);
    TexCoordScale = 1.0f / float(TextureRepeat);
    // Half the span left after taking two patches off, which the patch count formula adds back.
    // Width 256 with patches of 32 gives (8 - 2) * 32 / 2 = 96, and then 2 * 96 / 32 + 2 = 8
    // patches per side.
    Radius = int(float((Width / p) - 2) * float(p) * 0.5f);
    InitializeVertexBuffers();
    if (!Patches)
        return;
    BuildQuadTree();
    // Normals must exist before the patches are converted, because conversion copies them into the
    // vertices.
    CalculateNormals(0);
    CalculateNormals(1);
    const int n = PatchesPerSide;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            ConvertPatchAt(i, j, true, true);
    // Needs the MinY and MaxY that the conversion above has just stored; until now the boxes hold
    // placeholder heights.
    UpdateQuadTreeHeights(QuadTree);
    // The level at distance 0 has step 1, the full grid. FindLOD relies on it, since a camera
    // nearer than the first level's distance would match no range and end up with the last level.
    AddLOD(0.0f);
}

void ZKTerrain::InitializeVertexBuffers() {
    const bool textured = TexCoordSets == 1;
    const std::uint32_t format = textured ? kFormatTextured : kFormatPlain;
    const std::uint32_t stride = textured ? 32 : 24;
    // HoldsDeclaration makes each terrain count as one user at most, however often its buffers are
    // built. A failed creation leaves the pointer null and the count untouched, so a later build
    // tries again.
    if (!HoldsDeclaration && ZK.Device) {
        if (!SharedDeclaration)
            ZK.Device->CreateVertexDeclaration(kTerrainDeclaration, &SharedDeclaration);
        if (SharedDeclaration) {
            ++SharedDeclarationUsers;
            HoldsDeclaration = true;
        }
    }
    const int n = 2 * Radius / PatchSize + 2;
    if (n < 1)
        return;
    const std::size_t count = std::size_t(n) * std::size_t(n);
    PatchesPerSide = n;
    // The trailing parentheses zero the records, so bounds and flags have defined values even for
    // patches that ConvertPatch leaves early.
    Patches = new ZK_TERRAIN_VBUFFER[count]();
    if (SecondHeightMap)
        SecondBuffers = new IDirect3DVertexBuffer9*[count]();
    // Room for the largest strip, that of step 1. Patches of 32 need 32 * 66 + 31 * 2 = 2174
    // indices of the 12288 reserved; CreateLOD checks the limit on each push.
    IndexScratch = new std::uint16_t[12 * std::size_t(PatchSize) * std::size_t(PatchSize)]();
    const long vertices = long(PatchSize + 1) * long(PatchSize + 1);
    for (std::size_t i = 0; i < count; ++i) {
        ZK_TERRAIN_VBUFFER& record = Patches[i];
        record.Material = 0;
        record.VertexBuffer = ZK.MakeVertexBuffer(0, long(stride), vertices, 0);
        if (SecondBuffers)
            SecondBuffers[i] = ZK.MakeVertexBuffer(0, long(stride), vertices, 0);
        record.FVF = format;
        record.Stride = stride;
        record.Rebuild = 0;
    }
    CreateBatchVertices();
}

// Maps grid cell (i, j) to its record, world corner and sample range. Columns c follow i and world
// z, rows r follow j and world x. The end samples are inclusive, so neighbours both store their
// common edge.
void ZKTerrain::ConvertPatchAt(int i, int j, bool main, bool second) {
    const int p = PatchSize, s = WorldScale;
    const int index = i * PatchesPerSide + j;
    const float zStart = float(i * p * s), xStart = float(j * p * s);
    if (second)
        ConvertDublicateVB(index, zStart, xStart, i * p, j * p, (i + 1) * p, (j + 1) * p);
    if (main)
        ConvertPatch(index, zStart, xStart, i * p, j * p, (i + 1) * p, (j + 1) * p);
}

// Fills the main buffer of one patch together with its bounds, vertex count and material. The
// bounds are computed even when the buffer cannot be locked, so culling still has heights to work
// with.
void ZKTerrain::ConvertPatch(int index, float zStart, float xStart, int c0, int r0, int c1,
                             int r1) {
    ZK_TERRAIN_VBUFFER& record = Patches[index];
    if (ClampPatches) {
        // The closing edge needs samples c1 and r1 themselves. With Width 256 and patches of 32,
        // the last patch ends at column 256, which does not exist, so it gets material -1 and
        // DrawPatch skips it.
        if (c0 < 0 || c1 >= Width || r0 < 0 || r1 >= Height) {
            record.Material = -1;
            return;
        }
    } else {
        // Both ends move by whole periods while the world start stays put, so a patch beyond the
        // map repeats its samples at its own place. Wrap later brings an end equal to Width back
        // to column 0.
        while (c0 >= Width)
            c0 -= Width, c1 -= Width;
        while (r0 >= Height)
            r0 -= Height, r1 -= Height;
    }
    record.Visible = 0;
    // Indices past the materials table draw as an empty slot.
    const std::size_t first = std::size_t(Wrap(r0, Height)) * Width + std::size_t(Wrap(c0, Width));
    // The whole patch takes one material, read from the color map at its first sample; without a
    // color map it is material 0.
    record.Material = std::int16_t(std::min<int>(ColorMap ? ColorMap[first] : 0, NumMaterials));
    auto* out = static_cast<float*>(ZK.LockVertexBuffer(record.VertexBuffer));
    record.VertexCount = 0;
    float lowest = 999999.0f, highest = -999999.0f;
    const int s = WorldScale, t = TextureRepeat;
    record.MinX = xStart;
    // The horizontal bounds reach two samples past the last vertex: with patches of 32 and a scale
    // of 10, vertices end at xStart + 320 and MaxX is xStart + 340. FindLOD takes its centre from
    // these values and ForPatchesAt tests against them.
    record.MaxX = xStart + float((r1 - r0 + 2) * s);
    record.MinZ = zStart;
    record.MaxZ = zStart + float((c1 - c0 + 2) * s);
    const bool textured = TexCoordSets == 1;
    for (int r = r0; r <= r1; ++r) {
        const float x = xStart + float((r - r0) * s);
        const int row = Wrap(r, Height);
        for (int c = c0; c <= c1; ++c) {
            const float z = zStart + float((c - c0) * s);
            const std::size_t sample = std::size_t(row) * Width + std::size_t(Wrap(c, Width));
            // Heights are fixed point with 8 fractional bits: a sample of 512 at HeightScale 1
            // stands 2 units high.
            const float y = float(HeightMap[sample]) * HeightScale * (1.0f / 256.0f);
            lowest = std::min(lowest, y);
            highest = std::max(highest, y);
            if (out) {
                out[0] = x, out[1] = y, out[2] = z;
                if (Normals)
                    std::memcpy(out + 3, Normals + 3 * sample, 3 * sizeof(float));
                else
                    out[3] = 0, out[4] = 1, out[5] = 0;
                out += 6;
                if (textured) {
                    // The last column and row close a repetition at 1.
                    int u = c % t, v = r % t;
                    if (c == c1 && u == 0)
                        u = t;
                    if (r == r1 && v == 0)
                        v = t;
                    out[0] = float(u) * TexCoordScale + TexCoordOffset;
                    out[1] = float(v) * TexCoordScale + TexCoordOffset;
                    out += 2;
                }
            }
            ++record.VertexCount;
        }
    }
    record.MinY = lowest;
    record.MaxY = highest;
    ZK.UnlockVertexBuffer(record.VertexBuffer);
    WriteBatchVertices(index);
}

// Writes positions and normals from the second height map into the patch's second buffer. The
// record stays as it is, so bounds, material and vertex count come from ConvertPatch alone.
void ZKTerrain::ConvertDublicateVB(int index, float zStart, float xStart, int c0, int r0, int c1,
                                   int r1) {
    if (!SecondHeightMap || !SecondBuffers || !SecondNormals)
        return;
    auto* out = static_cast<float*>(ZK.LockVertexBuffer(SecondBuffers[index]));
    if (!out)
        return;
    const int s = WorldScale;
    // The record's stride is in bytes, but the pointer steps in floats: 32 bytes are 8 floats, 24
    // bytes are 6.
    const int stride = int(Patches[index].Stride / sizeof(float));
    for (int r = r0; r <= r1; ++r) {
        const int row = Wrap(r, Height);
        for (int c = c0; c <= c1; ++c) {
            const std::size_t sample = std::size_t(row) * Width + std::size_t(Wrap(c, Width));
            out[0] = xStart + float((r - r0) * s);
            out[1] = float(SecondHeightMap[sample]) * HeightScale * (1.0f / 256.0f);
            out[2] = zStart + float((c - c0) * s);
            std::memcpy(out + 3, SecondNormals + 3 * sample, 3 * sizeof(float));
            out += stride;
        }
    }
    ZK.UnlockVertexBuffer(SecondBuffers[index]);
}

// ---- Levels of detail ----------------------------------------------------------------

ZKTerrain::LOD_Info_t ZKTerrain::CreateLOD(int k) {
    LOD_Info_t level;
    const int p = PatchSize;
    const int rowStride = (p + 1) * k;
    const long vertices = long(p + 1) * long(p + 1);
    const std::size_t capacity = 12 * std::size_t(p) * std::size_t(p);
    std::size_t count = 0;
    bool fits = true;
    // Once a value is out of range the level is rejected as a whole. Patches of 5 at step 2 fail
    // in their third strip, which starts at vertex 24 and asks for 24 + 12 = 36, one past the last
    // of 36 vertices.
    auto push = [&](long value) {
        if (count >= capacity || value < 0 || value >= vertices) {
            fits = false;
            return;
        }
        IndexScratch[count++] = std::uint16_t(value);
    };
    long v = 0;
    int strip = 0;
    for (int row = 0; row < p; row += k) {
        if (strip % 2 == 0) {
            push(v + rowStride);
            push(v);
            for (int column = 0; column < p; column += k) {
                push(v + k + rowStride);
                push(v + k);
                v += k;
            }
        } else {
            // The first pair is swapped against the forward strips because the direction is
            // reversed; this keeps the triangles facing the same way.
            push(v);
            push(v + rowStride);
            for (int column = 0; column < p; column += k) {
                push(v - k);
                push(v - k + rowStride);
                v -= k;
            }
        }
        // The repeated index makes triangles without area that carry the strip to the next row.
        // Two extra indices also keep the count even, so the winding does not flip. Steps above 1
        // pass this test after their last strip too, which adds only empty triangles.
        if (row < p - 1) {
            push(v + rowStride);
            push(v + rowStride);
            v += rowStride;
        }
        ++strip;
    }
    // A step that does not divide the patch would reach past its vertices.
    if (!fits)
        return level;
    // The scratch indices are 16 bits and two bytes each are copied, so the 32-bit setting is
    // switched off for this one call and then put back.
    const int index32 = ZK.Settings.Index32;
    ZK.Settings.Index32 = 0;
    level.IndexBuffer = ZK.MakeIndexBuffer(long(count), 0);
    ZK.Settings.Index32 = index32;
    if (void* data = ZK.LockIndexBuffer(level.IndexBuffer, long(2 * count))) {
        std::memcpy(data, IndexScratch, 2 * count);
        ZK.UnlockIndexBuffer(level.IndexBuffer);
    }
    level.IndexCount = std::int32_t(count);
    KeepLODStrip(level, count);
    return level;
}

// The step doubles with the number of levels already present: 1, 2, 4 and so on. It follows the
// order of the calls, not the distance, so add levels from near to far. A distance already in use
// is ignored.
void ZKTerrain::AddLOD(float distance) {
    if (!IndexScratch || LODs.count(distance))
        return;
    const int k = int(std::pow(2.0f, float(LODs.size())));
    LOD_Info_t level = CreateLOD(k);
    if (!level.IndexBuffer) {
        ZK.LogMessage(2, "Terrain level of step %d does not fit patches of %d", k, PatchSize);
        return;
    }
    LODs[distance] = level;
}

float ZKTerrain::GetLODDistance(int i) const {
    if (i < 0 || i >= int(LODs.size()))
        return 0.0f;
    auto level = LODs.begin();
    std::advance(level, i);
    return level->first;
}

// Picks the level whose range holds the distance from the camera to the patch centre, compared as
// squares to avoid a root. With levels at 0, 500 and 1000, a distance of 700 gives 490000, between
// 250000 and 1000000, so the second is taken. The centre is taken at height 0, and the last level
// has no upper limit.
const ZKTerrain::LOD_Info_t* ZKTerrain::FindLOD(const ZK_TERRAIN_VBUFFER& record) const {
    if (LODs.empty())
        return nullptr;
    const ZKCamera* camera = ZK.CurrentCamera;
    if (LODs.size() < 2 || !camera)
        return &LODs.begin()->second;
    const float cx = record.MinX + (record.MaxX - record.MinX) * 0.5f;
    const float cz = record.MinZ + (record.MaxZ - record.MinZ) * 0.5f;
    const float dx = cx - camera->Position.x, dy = -camera->Position.y,
                dz = cz - camera->Position.z;
    const float d2 = dx * dx + dy * dy + dz * dz;
    for (auto level = LODs.begin(); level != LODs.end(); ++level) {
        auto next = std::next(level);
        if (next == LODs.end())
            return &level->second;
        if (level->first * level->first > d2)
            continue;
        if (next->first * next->first <= d2)
            continue;
        return &level->second;
    }
    return &LODs.rbegin()->second;
}

// ---- Quadtree ------------------------------------------------------------------------

void ZKTerrain::BuildQuadTree() {
    OriginX = OriginZ = 0.0f;
    // Must give the same count as InitializeVertexBuffers, since leaf indices address the records
    // made there.
    PatchesPerSide = 2 * Radius / PatchSize + 2;
    const int n = PatchesPerSide;
    QuadTree = AllocQuadTreeNode(0, 0, n, n);
    if (QuadTree && QuadTree->Size > 1)
        SubDivideNode(QuadTree);
    // At most one leaf per patch can be visible, so culling never has to grow the list.
    VisibleNodes.reserve(std::size_t(n) * std::size_t(n));
}

// Covers patches x0 to x1 - 1 and z0 to z1 - 1; an empty range yields no node. Size is the longer
// side, so a Size of 1 means exactly one patch. In larger nodes PatchIndex is just the patch at
// the low corner.
ZK_QUADTREE_NODE* ZKTerrain::AllocQuadTreeNode(int x0, int z0, int x1, int z1) {
    if (x0 >= x1 || z0 >= z1)
        return nullptr;
    auto* node = new ZK_QUADTREE_NODE{};
    node->X0 = x0, node->Z0 = z0, node->X1 = x1, node->Z1 = z1;
    node->Size = std::max(x1 - x0, z1 - z0);
    node->PatchIndex = x0 + z0 * PatchesPerSide;
    const int g = PatchSize * WorldScale;
    ZKBoundingBox& box = node->Box;
    box.Min = {OriginX + float(g * x0), 0.0f, OriginZ + float(g * z0)};
    // Heights 0 and 255 are placeholders that UpdateQuadTreeHeights replaces, so it has to run
    // before the boxes are used for culling.
    box.Max = {OriginX + float(g * x1), 255.0f, OriginZ + float(g * z1)};
    for (int c = 0; c < 8; ++c) {
        const bool highX = c == 1 || c == 2 || c == 5 || c == 6;
        const bool highY = c == 2 || c == 3 || c == 6 || c == 7;
        box.Corners[c] = {highX ? box.Max.x : box.Min.x, highY ? box.Max.y : box.Min.y,
                          c >= 4 ? box.Max.z : box.Min.z};
    }
    box.UpdateEdges();
    return node;
}

// Splits until each leaf is one patch. The last child is handled by the loop instead of a call.
// For a 3 x 3 node half is 1, giving parts of 1 x 1, 2 x 1, 1 x 2 and 2 x 2; splitting the 2 x 1
// part leaves two children null, so users of Children must test them.
void ZKTerrain::SubDivideNode(ZK_QUADTREE_NODE* node) {
    while (node && node->Size > 1) {
        const int half = node->Size / 2;
        const int x0 = node->X0, z0 = node->Z0, x1 = node->X1, z1 = node->Z1;
        node->Children[0] = AllocQuadTreeNode(x0, z0, x0 + half, z0 + half);
        node->Children[1] = AllocQuadTreeNode(x0 + half, z0, x1, z0 + half);
        node->Children[2] = AllocQuadTreeNode(x0, z0 + half, x0 + half, z1);
        node->Children[3] = AllocQuadTreeNode(x0 + half, z0 + half, x1, z1);
        for (int c = 0; c < 3; ++c)
            if (node->Children[c] && node->Children[c]->Size > 1)
                SubDivideNode(node->Children[c]);
        node = node->Children[3];
    }
}

// Each node scans all patches it covers instead of merging its children's results, so any subtree
// can be refreshed alone. The corners must follow Min and Max, using the same numbering as
// AllocQuadTreeNode.
void ZKTerrain::UpdateQuadTreeHeights(ZK_QUADTREE_NODE* node) {
    if (!node || !Patches)
        return;
    const int n = PatchesPerSide;
    float lowest = Patches[node->PatchIndex].MinY, highest = Patches[node->PatchIndex].MaxY;
    for (int z = node->Z0; z < node->Z1; ++z)
        for (int x = node->X0; x < node->X1; ++x) {
            const ZK_TERRAIN_VBUFFER& record = Patches[x + z * n];
            lowest = std::min(lowest, record.MinY);
            highest = std::max(highest, record.MaxY);
        }
    ZKBoundingBox& box = node->Box;
    box.Min.y = lowest;
    box.Max.y = highest;
    for (int c = 0; c < 8; ++c)
        box.Corners[c].y = (c == 2 || c == 3 || c == 6 || c == 7) ? highest : lowest;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    std::int32_t outcodes[8] = {};
    box.Transform(outcodes, 8, identity, 0);
    for (ZK_QUADTREE_NODE* child : node->Children)
        UpdateQuadTreeHeights(child);
}

// A box outside the frustum drops its whole subtree. Visible is only ever set here, never cleared,
// so Update resets the flags and the list first. Without a camera nothing becomes visible.
void ZKTerrain::RecurseQuadTree(ZK_QUADTREE_NODE* node) {
    const ZKCamera* camera = ZK.CurrentCamera;
    if (!camera)
        return;
    while (node && camera->Frustum.ContainsBoundingBox(node->Box) != ZKFrustum::Outside) {
        if (node->Size == 1) {
            VisibleNodes.push_back(node);
            Patches[node->PatchIndex].Visible = 1;
            return;
        }
        for (int c = 0; c < 3; ++c)
            if (node->Children[c])
                RecurseQuadTree(node->Children[c]);
        node = node->Children[3];
    }
}

void ZKTerrain::RecurseDeleteQuadTree(ZK_QUADTREE_NODE* node) {
    if (!node)
        return;
    for (ZK_QUADTREE_NODE* child : node->Children)
        RecurseDeleteQuadTree(child);
    delete node;
}

void ZKTerrain::FreeQuadTree() {
    RecurseDeleteQuadTree(QuadTree);
    QuadTree = nullptr;
    // The list points into the tree just deleted, so it must not outlive it.
    VisibleNodes.clear();
}

void ZKTerrain::FreePatches() {
    // Both buffer loops depend on this count, so PatchesPerSide is reset only after them. On a
    // terrain that was never built the null tests skip the loops.
    const std::size_t count = std::size_t(PatchesPerSide) * std::size_t(PatchesPerSide);
    for (std::size_t i = 0; Patches && i < count; ++i)
        ZK.FreeVertexBuffer(Patches[i].VertexBuffer);
    for (std::size_t i = 0; SecondBuffers && i < count; ++i)
        ZK.FreeVertexBuffer(SecondBuffers[i]);
    delete[] Patches;
    delete[] SecondBuffers;
    delete[] IndexScratch;
    Patches = nullptr;
    SecondBuffers = nullptr;
    IndexScratch = nullptr;
    FreeQuadTree();
    for (auto& level : LODs)
        ZK.FreeIndexBuffer(level.second.IndexBuffer);
    LODs.clear();
    FreeBatches();
    PatchesPerSide = 0;
    if (HoldsDeclaration) {
        HoldsDeclaration = false;
        if (--SharedDeclarationUsers == 0 && SharedDeclaration) {
            SharedDeclaration->Release();
            SharedDeclaration = nullptr;
        }
    }
}

// ---- Queries and flags ---------------------------------------------------------------

void ZKTerrain::SetMaterial(int index, ZKMaterial* material) {
    if (index >= 0 && index < NumMaterials)
        Materials[index] = material;
}

// Visits every patch whose bounds, widened by one sample, contain the point, so a point near a
// border reaches several. With patches of 32 at scale 1, patch 0 accepts x up to 35 and patch 1
// starts above 31, so x = 33 visits both.
void ZKTerrain::ForPatchesAt(float x, float z, const std::function<void(int)>& visit) const {
    if (!Patches)
        return;
    const float s = float(WorldScale);
    const int count = PatchesPerSide * PatchesPerSide;
    for (int i = 0; i < count; ++i) {
        const ZK_TERRAIN_VBUFFER& r = Patches[i];
        if (r.MinX - s < x && x <= r.MaxX + s && r.MinZ - s < z && z <= r.MaxZ + s)
            visit(i);
    }
}

// Starts at the root when node is null and ignores height. Box limits are inclusive, so a point on
// a common border goes to the first child that contains it. The result is -1 outside the tree.
int ZKTerrain::GetNodeIndexByPos2D(ZK_QUADTREE_NODE* node, const D3DXVECTOR3& position) const {
    if (!node)
        node = QuadTree;
    if (!node)
        return -1;
    const ZKBoundingBox& box = node->Box;
    if (position.x < box.Min.x || position.x > box.Max.x || position.z < box.Min.z ||
        position.z > box.Max.z)
        return -1;
    if (node->Size == 1)
        return node->PatchIndex;
    for (ZK_QUADTREE_NODE* child : node->Children)
        if (child) {
            const int found = GetNodeIndexByPos2D(child, position);
            if (found >= 0)
                return found;
        }
    return -1;
}

bool ZKTerrain::IsVisibleNode(int i) const {
    return Patches && i >= 0 && i < PatchesPerSide * PatchesPerSide && Patches[i].Visible;
}

// Flags set by hand last until the next Update, which clears them and culls anew.
void ZKTerrain::SetUsedFlag(int flag) {
    for (int i = 0; Patches && i < PatchesPerSide * PatchesPerSide; ++i)
        Patches[i].Visible = std::uint8_t(flag);
}

void ZKTerrain::SetUsedFlagByIndex(int i, int flag) {
    if (Patches && i >= 0 && i < PatchesPerSide * PatchesPerSide)
        Patches[i].Visible = std::uint8_t(flag);
}

void ZKTerrain::SetUsedFlagByCoord(int x, int y, int flag) {
    ForPatchesAt(float(x * WorldScale), float(y * WorldScale),
                 [&](int i) { Patches[i].Visible = std::uint8_t(flag); });
}

// Here x runs along world z and y along world x, as columns and rows do in ConvertPatch. Where
// widened bounds overlap, the lowest patch index wins; -1 means no patch.
int ZKTerrain::GetTerrainVBIndex(int x, int y) const {
    int found = -1;
    ForPatchesAt(float(y * WorldScale), float(x * WorldScale), [&](int i) {
        if (found < 0)
            found = i;
    });
    return found;
}

// ---- Each frame ----------------------------------------------------------------------

void ZKTerrain::Update() {
    if (!Patches)
        return;
    // A patch's Rebuild mark has no effect by itself: one of these three flags must also be set to
    // 1 for the patch to be rewritten.
    if (HeightsDirty == 1 || SecondHeightsDirty == 1 || RebuildAll == 1) {
        if (HeightsDirty == 1 || RebuildAll == 1)
            CalculateNormals(0);
        if (SecondHeightsDirty == 1 || RebuildAll == 1) {
            CalculateNormals(1);
            if (RebuildAll == 1) {
                ExtentX = float(Width * WorldScale);
                ExtentZ = float(WorldScale * Height);
                // Freeing the tree also empties VisibleNodes; the culling at the end of this call
                // fills it again from the new nodes.
                FreeQuadTree();
                BuildQuadTree();
            }
        }
        const bool all = RebuildAll == 1;
        const bool main = HeightsDirty == 1 || all, second = SecondHeightsDirty == 1 || all;
        const int n = PatchesPerSide;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                ZK_TERRAIN_VBUFFER& record = Patches[i * n + j];
                if (record.Rebuild == 1 || all) {
                    ConvertPatchAt(i, j, main, second);
                    record.Rebuild = 0;
                }
            }
        UpdateQuadTreeHeights(QuadTree);
        HeightsDirty = SecondHeightsDirty = RebuildAll = 0;
    }
    // Culling comes last because conversion clears Visible and may change the heights that the
    // boxes are tested with.
    SetUsedFlag(0);
    VisibleNodes.clear(); // keeps its storage
    RecurseQuadTree(QuadTree);
}

// A nonzero mode needs a second height map. DrawPatch reads UseSecondBuffers, which goes back to 0
// afterwards so that other drawing uses the main buffers.
void ZKTerrain::Transform(int mode) {
    if (!Patches || (mode != 0 && !SecondHeightMap))
        return;
    UseSecondBuffers = mode;
    RenderTnLTerrain();
    UseSecondBuffers = 0;
}

void ZKTerrain::RenderTnLTerrain() {
    PatchesDrawn = 0;
    RenderWithMaterial([this] { DrawVisiblePatches(); });
}

// The callback runs once without an effect and once per pass with one, so it must be repeatable;
// counters it raises grow with each pass. An effect override goes before the material's own
// effect.
void ZKTerrain::RenderWithMaterial(const std::function<void()>& draw) {
    if (VisibleNodes.empty() || !ZK.Device)
        return;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // Patch vertices already hold world positions, so the world matrix must be identity.
    ZK.SetWorldTransform(&identity);
    ZKMaterial* m = Materials[0] ? Materials[0] : FirstMaterial();
    ZK.CurrentMaterial = m;
    ZK.CurrentRenderMethod = m ? m->RenderMethod : 0;
    ZKMaterialEffect* effect = ZK.GetEffectOverride();
    if (!effect && m)
        effect = m->Effect;
    ZK.Device->SetVertexDeclaration(SharedDeclaration);
    if (!effect || !effect->D3DEffect) {
        draw();
        return;
    }
    if (m) {
        ZK.DrawImmediate = 1;
        ZK.CurrentPass = 1;
        ZK.ComputeVertices = 0;
        ZK.SetD3DMaterial(m);
        ZK.CallRenderMethod(m);
        ZK.Device->SetVertexDeclaration(SharedDeclaration); // the method may set a format
    }
    if (!effect->SelectTechnique()) {
        // A technique that cannot be selected means nothing is drawn; it is reported as fatal only
        // when a technique name was forced.
        if (!ZK.GetTechniqueOverrideName().empty())
            ZK.FatalError("Error", "Error setting technique");
        return;
    }
    effect->SetParams(false);
    if (m)
        m->SetCustomEffectParams();
    UINT passes = 0;
    if (FAILED(effect->D3DEffect->Begin(&passes, 0)))
        return;
    for (UINT pass = 0; pass < passes; ++pass) {
        if (FAILED(effect->D3DEffect->BeginPass(pass)))
            continue;
        effect->SetParamsPass(int(pass));
        // Parameters changed after BeginPass reach the device only through CommitChanges, so it
        // must come before the draw.
        effect->D3DEffect->CommitChanges();
        draw();
        effect->D3DEffect->EndPass();
    }
    effect->D3DEffect->End();
}

void ZKTerrain::DrawPatch(int index) {
    const ZK_TERRAIN_VBUFFER& record = Patches[index];
    if (record.Material < 0)
        return;
    ++PatchesDrawn;
    ZKMaterialEffect* override = ZK.GetEffectOverride();
    ZKMaterial* pm = record.Material < NumMaterials ? Materials[record.Material] : nullptr;
    if (!pm || override)
        pm = FirstMaterial();
    ZK.CurrentMaterial = pm;
    ZK.CurrentRenderMethod = pm ? pm->RenderMethod : 0;
    // Also catches a null material, whose method was set to 0 above, so pm can be used freely
    // below.
    if (ZK.CurrentRenderMethod == 0)
        return;
    IDirect3DDevice9* device = ZK.Device;
    // With an effect, RenderWithMaterial has already begun the pass, so only the vertex format may
    // change here. Without one, the material's state has to be set for each patch.
    if (override || pm->Effect) {
        ZKVertexShader* shader =
            ZK.GetVertexShaderOverride() ? ZK.GetVertexShaderOverride() : pm->VertexShader;
        if (shader && shader->Declaration)
            device->SetVertexDeclaration(shader->Declaration);
    } else {
        ZK.DrawImmediate = 1;
        ZK.CurrentPass = 1;
        ZK.ComputeVertices = 0;
        ZK.TexCoordSetCount = TexCoordSets - 1;
        ZK.SetD3DMaterial(pm);
        ZK.CallRenderMethod(pm);
        device->SetVertexShader(nullptr);
        // A render method may have set a format of its own.
        device->SetVertexDeclaration(SharedDeclaration);
    }
    const LOD_Info_t* level = FindLOD(record);
    if (!level || !level->IndexBuffer)
        return;
    device->SetIndices(level->IndexBuffer);
    IDirect3DVertexBuffer9* buffer =
        UseSecondBuffers == 1 && SecondBuffers ? SecondBuffers[index] : record.VertexBuffer;
    ZK.SetStreamSource(0, buffer, int(record.Stride));
    // A strip of N indices makes N - 2 triangles, so 14 indices give 12. The empty ones that join
    // the rows are included, in NumTriangles as well.
    device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 0, UINT(record.VertexCount), 0,
                                 UINT(level->IndexCount - 2));
    ZK.NumTriangles += level->IndexCount - 2;
    ZK.NumDrawCalls += 1;
}

} // namespace Zelkor
