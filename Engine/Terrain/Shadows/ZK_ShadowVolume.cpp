// Stencil shadow volumes: the engine's overlay and stencil passes, and each
// volume's set-up (neighbour tables per vertex buffer), build (lit flags,
// front cap, silhouette quads, back cap) and drawing. A character's first
// mesh entity goes through the same mesh build; a morphing character's pose
// is written into that mesh's buffers first.
#include "Terrain/Shadows/ZK_ShadowVolume.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Meshes/ZK_VertexBuffer.h"
#include "Core/Scene/ZK_Camera.h"
#include "Core/Scene/ZK_Entity.h"
#include "Models/Characters/ZK_Character.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"

namespace Zelkor {

namespace {

// Compares addresses only and never looks into `resource`, so it can be asked about a pointer
// whose object has already been deleted.
bool Listed(const ZKResourceList& list, const ZKEngineResource* resource) {
    bool found = false;
    list.Iterate([&](ZKEngineResource* r) { found = found || r == resource; });
    return found;
}

void State(D3DRENDERSTATETYPE state, DWORD value) {
    ZK.SetRenderState(state, value);
}

// Calls `visit` for every vertex buffer of the object in part-record order:
// segments, their material buffers, each buffer's chain.
template <class Visit> void ForEachBuffer(ZKObject* object, Visit visit) {
    if (!object || !object->SegmentBuffers)
        return;
    // SegmentBuffers is read with the segment's number, so it needs a record for each segment.
    // Set-up and build both walk through here and match records to buffers by position alone, so
    // the order must not differ between them.
    for (std::size_t s = 0; s < object->Segments.size(); ++s) {
        const ZK_SEGMENTBUFFER& segment = object->SegmentBuffers[s];
        for (int m = 0; segment.MaterialBuffers && m < segment.NumMaterialBuffers; ++m)
            for (ZKVertexBuffer* b = segment.MaterialBuffers[m].Buffers; b; b = b->Next)
                visit(s, *b);
    }
}

// The buffer's indices widened to 32 bits; empty when they cannot be read.
std::vector<std::uint32_t> ReadIndices(ZKVertexBuffer& buffer) {
    std::vector<std::uint32_t> indices;
    IDirect3DIndexBuffer9* ib = buffer.GetIndexBuffer();
    const int count = buffer.NumIndices;
    if (!ib || count <= 0)
        return indices;
    // Indices are either 32 bits wide or treated as 16; the width decides both the locked length
    // and the way of copying.
    const bool wide = buffer.IndexBits == 32;
    const void* data = ZK.LockIndexBuffer(ib, long(count) * (wide ? 4 : 2));
    if (!data)
        return indices;
    indices.resize(std::size_t(count));
    if (wide) {
        std::memcpy(indices.data(), data, std::size_t(count) * 4);
    } else {
        const auto* narrow = static_cast<const std::uint16_t*>(data);
        std::copy(narrow, narrow + count, indices.begin());
    }
    ZK.UnlockIndexBuffer(ib);
    return indices;
}

// For each triangle and each of its edges 0-1, 1-2, 2-0: the first other
// triangle, by number, holding that edge in either direction and having three
// different indices. An edge list sorted by (edge, triangle) gives the same
// answer as scanning the triangles in order, without the quadratic scan.
void FindNeighbours(const std::vector<std::uint32_t>& indices, int triangles, std::int16_t* table) {
    // The smaller index goes into the upper half, so an edge has one key whichever way it is
    // walked: 5-2 and 2-5 both give 2 in the upper half and 5 in the lower.
    auto key = [](std::uint32_t a, std::uint32_t b) {
        return a < b ? (std::uint64_t(a) << 32) | b : (std::uint64_t(b) << 32) | a;
    };
    std::vector<std::pair<std::uint64_t, std::int32_t>> edges;
    edges.reserve(std::size_t(triangles) * 3);
    for (int t = 0; t < triangles; ++t) {
        const std::uint32_t* i = &indices[std::size_t(t) * 3];
        if (i[0] == i[1] || i[1] == i[2] || i[0] == i[2])
            continue; // a degenerate triangle is nobody's neighbour
        for (int e = 0; e < 3; ++e)
            edges.emplace_back(key(i[e], i[(e + 1) % 3]), t);
    }
    // Pairs sort by edge and then by triangle number, which is what makes the first match below
    // the lowest-numbered one.
    std::sort(edges.begin(), edges.end());
    // Degenerate triangles are looked up too: they may find a neighbour, though they cannot be
    // one. For triangles 0 = (0,1,2) and 1 = (2,1,3), the shared edge 1-2 sets table[0 * 4 + 1] to
    // 1 and table[1 * 4 + 0] to 0.
    for (int t = 0; t < triangles; ++t) {
        const std::uint32_t* i = &indices[std::size_t(t) * 3];
        for (int e = 0; e < 3; ++e) {
            const std::uint64_t k = key(i[e], i[(e + 1) % 3]);
            // INT32_MIN sorts before any triangle number, so the search lands on the first entry
            // of the edge.
            auto at = std::lower_bound(edges.begin(), edges.end(), std::make_pair(k, INT32_MIN));
            for (; at != edges.end() && at->first == k; ++at)
                if (at->second != t) {
                    // A row has four entries: three neighbours, then the lit flag, which is not
                    // touched here. Edges without a match keep what the caller put there. The
                    // 16-bit entry needs triangle numbers that fit, which the MaxTriangles test at
                    // set-up has to ensure.
                    table[t * 4 + e] = std::int16_t(at->second);
                    break;
                }
        }
    }
}

} // namespace

// ---- The engine -----------------------------------------------------------------------

ZKShadowEngine::~ZKShadowEngine() {
    ForgetOverlay();
}

// The engine's lists are asked first because the resources may already have been deleted there,
// and deleting them again would use dead pointers. The entity goes before the sprite it was
// created from. The material is left alone.
void ZKShadowEngine::ForgetOverlay() {
    if (OverlayEntity && Listed(ZK.Entities, OverlayEntity))
        ZK.DeleteResource(OverlayEntity);
    if (OverlaySprite && Listed(ZK.Meshes, OverlaySprite))
        ZK.DeleteResource(OverlaySprite);
    OverlayEntity = nullptr;
    OverlaySprite = nullptr;
}

// Can be called again: the previous overlay pair is removed before a new one is made. If the
// material cannot be created, the earlier overlay stays as it was.
void ZKShadowEngine::Initialize() {
    // Any mode other than 1 makes BuildMeshVolume treat the light as a position; 1 makes it a
    // direction.
    LightMode = 0;
    ZK.SetTextureFormat(1);
    auto* material =
        static_cast<ZKMaterial*>(ZK.CreateResource("shadow overlay", ZK_RESOURCE_MATERIAL));
    if (!material)
        return;
    material->SetRenderMethod(71); // transparent Gouraud: the quad takes the ambient colour
    material->SetColor(0, 0, 0);
    material->SetTexture(0, static_cast<ZKTexture*>(ZK.Textures.GetResource(0)));
    material->SetEnvironmentMap(0);
    // 128 of 255 darkens the shadowed pixels by about half until SetShadowColor changes it.
    material->SetAlpha(128);
    OverlayMaterial = material;
    ForgetOverlay();
    OverlaySprite = ZK.AllocSprite(material);
    OverlayEntity = OverlaySprite ? ZK.CreateEntity(OverlaySprite, "shadow_overlay") : nullptr;
}

// Drops the quad's entity and sprite but keeps OverlayMaterial, so a colour can still be set
// afterwards.
void ZKShadowEngine::Close() {
    ForgetOverlay();
}

// Changes only the material's stored colour. DrawShadow copies red, green and blue from there on
// each call, so a new colour shows with the next shadow drawn. Before Initialize has made a
// material this does nothing.
void ZKShadowEngine::SetShadowColor(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                    std::uint8_t a) {
    if (!OverlayMaterial)
        return;
    OverlayMaterial->Color.r = r;
    OverlayMaterial->Color.g = g;
    OverlayMaterial->Color.b = b;
    OverlayMaterial->Color.a = a;
}

// Counts volume faces where the depth test fails, that is, behind the visible scene. That keeps
// the count right when the camera is inside a volume, but it needs volumes closed at both ends.
// The scene's depth must already be drawn. `draw` runs once or twice depending on the card, so it
// has to issue the same volumes on each call.
void ZKShadowEngine::RenderVolumes(void (*draw)()) {
    if (!draw || !ZK.Device)
        return;
    // Volume faces must not enter the depth buffer, or they would hide one another and spoil the
    // counts.
    State(D3DRS_ZWRITEENABLE, FALSE);
    State(D3DRS_STENCILENABLE, TRUE);
    // The stencil test lets everything through, so only the depth test decides whether a face
    // counts.
    State(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    State(D3DRS_STENCILREF, 1);
    State(D3DRS_STENCILMASK, 0xFFFFFFFF);
    State(D3DRS_STENCILWRITEMASK, 0xFFFFFFFF);
    State(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
    State(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    State(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    // Colour stays as it is: the volumes only count.
    State(D3DRS_ALPHATESTENABLE, FALSE);
    State(D3DRS_ALPHABLENDENABLE, TRUE);
    State(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    State(D3DRS_DESTBLEND, D3DBLEND_ONE);
    if (ZK.Caps.TwoSidedStencil) {
        // Both windings in one pass: the order of the faces is arbitrary, so
        // only the wrapping operations give the right count.
        State(D3DRS_TWOSIDEDSTENCILMODE, TRUE);
        // Clockwise faces count up here, the reverse of the two-pass branch. With eight stencil
        // bits a pixel in one volume can therefore end at 255 instead of 1; DrawShadow's test of 1
        // <= count accepts both.
        State(D3DRS_STENCILZFAIL, D3DSTENCILOP_INCR);
        State(D3DRS_CCW_STENCILZFAIL, D3DSTENCILOP_DECR);
        State(D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS);
        State(D3DRS_CCW_STENCILFAIL, D3DSTENCILOP_KEEP);
        State(D3DRS_CCW_STENCILPASS, D3DSTENCILOP_KEEP);
        State(D3DRS_CULLMODE, D3DCULL_NONE);
        draw();
    } else {
        const ZKStencilBuffer& stencil = ZK.StencilBuffer;
        // Counter-clockwise faces go first and count up, then clockwise ones count down. The order
        // matters when the chosen operations stop at 0: counting down first would lose steps that
        // the second pass could not make good.
        State(D3DRS_TWOSIDEDSTENCILMODE, FALSE);
        State(D3DRS_STENCILZFAIL,
              stencil.IncrementOp ? DWORD(stencil.IncrementOp) : DWORD(D3DSTENCILOP_INCR));
        State(D3DRS_CULLMODE, D3DCULL_CW);
        draw();
        State(D3DRS_STENCILZFAIL,
              stencil.DecrementOp ? DWORD(stencil.DecrementOp) : DWORD(D3DSTENCILOP_DECR));
        State(D3DRS_CULLMODE, D3DCULL_CCW);
        draw();
    }
    // Puts the states back to fixed values, not to those found on entry.
    State(D3DRS_ZWRITEENABLE, TRUE);
    State(D3DRS_STENCILENABLE, FALSE);
    // Left on, the counter-clockwise stencil states would follow later draws.
    State(D3DRS_TWOSIDEDSTENCILMODE, FALSE);
    State(D3DRS_CULLMODE, D3DCULL_CCW);
    State(D3DRS_ALPHABLENDENABLE, FALSE);
}

// Runs after RenderVolumes and darkens the pixels whose count is not zero, by drawing one quad
// over the viewport. On return the scene has no lights and black ambient, so lit drawing that
// follows needs both set again.
void ZKShadowEngine::DrawShadow() {
    if (!ZK.Device)
        return;
    // With depth testing off the quad reaches each pixel whatever lies in front, and the stencil
    // test alone selects. The keep operations leave the counts unchanged.
    State(D3DRS_ZENABLE, D3DZB_FALSE);
    State(D3DRS_STENCILENABLE, TRUE);
    State(D3DRS_STENCILREF, 1);
    State(D3DRS_STENCILFUNC, D3DCMP_LESSEQUAL); // 1 <= count
    State(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
    State(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    // No lights and the shadow colour as ambient: the Gouraud quad comes out
    // in the shadow colour at the material's alpha.
    if (OverlayMaterial) {
        ZK.AmbientLight.r = OverlayMaterial->Color.r;
        ZK.AmbientLight.g = OverlayMaterial->Color.g;
        ZK.AmbientLight.b = OverlayMaterial->Color.b;
    }
    ZK.SceneLights.Clear();
    if (OverlayEntity && ZK.CurrentViewport && ZK.CurrentCamera) {
        // Placed one unit beyond the near plane, so that it is not clipped away.
        OverlayEntity->ShowOverlay(0, 0, long(ZK.CurrentViewport->Width),
                                   long(ZK.CurrentViewport->Height),
                                   ZK.CurrentCamera->NearClip + 1.0f);
        // Has to come before the stencil test is switched off below, as the quad would otherwise
        // darken the whole viewport.
        ZK.RenderAlphaPolys();
    }
    State(D3DRS_ZENABLE, D3DZB_TRUE);
    State(D3DRS_STENCILENABLE, FALSE);
    ZK.AmbientLight.r = ZK.AmbientLight.g = ZK.AmbientLight.b = 0;
    // The quad's vertices are prepared afresh next time.
    if (OverlaySprite && !OverlaySprite->Segments.empty()) {
        ZKSegment* segment = OverlaySprite->Segments[0];
        for (int i = 0; segment->VertexData && i < segment->NumVertices; ++i)
            segment->VertexData[i].State = 0xFFFF;
    }
}

// Asks which depth format the engine would pick for the current adapter and colour depth, and
// accepts only those with eight or four stencil bits. A format with a single bit cannot hold a
// count above 1 and is refused. Any failed query also answers false.
bool ZKShadowEngine::ValidateStencilBuffer() {
    if (!ZK.Direct3D)
        return false;
    const int bits = ZK.Config.TrueColor ? 32 : 16;
    const int adapter = ZK.CurrentMonitor;
    if (adapter < 0 || adapter >= ZKEngine::MaxAdapters)
        return false;
    D3DFORMAT display = D3DFMT_UNKNOWN;
    // A window shares the desktop's format. For full screen, the 640 by 480 mode at the configured
    // depth stands for the display format; if the adapter lists none, the answer is false.
    if (ZK.Config.Windowed) {
        D3DDISPLAYMODE mode{};
        if (FAILED(ZK.Direct3D->GetAdapterDisplayMode(UINT(adapter), &mode)))
            return false;
        display = mode.Format;
    } else {
        // The list ends at an Index of -1 or when the table is full.
        for (int i = 0; i < ZKEngine::MaxModes && ZK.Modes[i].Index != -1; ++i)
            if (ZK.Modes[i].Width == 640 && ZK.Modes[i].Height == 480 &&
                ZK.Modes[i].BitsPerPixel == bits) {
                display = static_cast<D3DFORMAT>(ZK.Modes[i].Format);
                break;
            }
        if (display == D3DFMT_UNKNOWN)
            return false;
    }
    D3DFORMAT format = D3DFMT_UNKNOWN;
    if (!ZK.FindDepthStencilFormat(adapter, ZK.GetDriverType(ZK.CurrentDriver), bits, 1, display,
                                   &format))
        return false;
    return format == D3DFMT_D24S8 || format == D3DFMT_D24X4S4;
}

// ---- Volumes ----------------------------------------------------------------------------

ZKShadowVolume::~ZKShadowVolume() {
    FreeRecords();
}

// Can be called repeatedly: with no records it does nothing beyond resetting the fields.
void ZKShadowVolume::FreeRecords() {
    // The records know their own buffers: the entity may be gone already.
    for (int r = 0; Records && r < RecordCount; ++r) {
        ZK_SHADOWVOLUME_PART& part = Records[r];
        ZK.free(part.Positions);
        if (part.VertexBuffer)
            ZK.FreeVertexBuffer(part.VertexBuffer);
        ZK.free(part.Triangles);
        // The records were constructed in memory from ZK.malloc, so they are destroyed by hand and
        // their block is freed separately.
        part.~ZK_SHADOWVOLUME_PART();
    }
    ZK.free(Records);
    Records = nullptr;
    RecordCount = 0;
}

// Makes one record for each vertex buffer, holding room for the volume and the neighbour table. A
// missing entity, or one without buffers to read, leaves an existing volume untouched; past that
// check the old records are gone. No volume geometry exists until BuildVolume runs.
void ZKShadowVolume::InitializeEntityVolume(ZKEntity* entity, long flags, float projectDistance) {
    if (!entity || !entity->Object || !entity->Object->SegmentBuffers)
        return;
    // The old records go before counting, so setting a volume up twice does not leak them.
    FreeRecords();
    int count = 0;
    ForEachBuffer(entity->Object, [&](std::size_t, ZKVertexBuffer&) { ++count; });
    if (count == 0)
        return;
    Records = static_cast<ZK_SHADOWVOLUME_PART*>(
        ZK.malloc(std::size_t(count) * sizeof(ZK_SHADOWVOLUME_PART)));
    if (!Records)
        return;
    // Constructing all records first gives them null pointers, so those the loop below leaves
    // early are recognised as empty by build, drawing and release.
    for (int r = 0; r < count; ++r)
        new (&Records[r]) ZK_SHADOWVOLUME_PART{};
    RecordCount = count;
    ProjectDistance = projectDistance;
    Flags = std::int32_t(flags);
    Entity = entity;

    int r = 0;
    ForEachBuffer(entity->Object, [&](std::size_t, ZKVertexBuffer& buffer) {
        ZK_SHADOWVOLUME_PART& part = Records[r++];
        const int triangles = buffer.NumIndices / 3;
        if (triangles <= 0)
            return;
        // The table stores triangle numbers in 16 bits, hence a limit. The record remains, only
        // without storage, so that later buffers keep their numbers.
        if (triangles > MaxTriangles) {
            ZK.LogMessage(1, "Shadow volume: a buffer of %i triangles is too large, no volume",
                          triangles);
            return;
        }
        // Three positions for the front cap, three for the back cap and six for each of three
        // edges make 24. A buffer of 100 triangles thus gets room for 2400, and BuildPart can
        // write without checking for space.
        const long room = long(triangles) * 3 * 8; // at most 24 positions per triangle
        if (Flags & VERTEXBUFFER) {
            // The setting is raised for this one buffer and then put back, so other buffers are
            // unaffected. Write-only storage is enough because the build never reads its output.
            const int writeOnly = ZK.Settings.WriteOnlyBuffers;
            ZK.Settings.WriteOnlyBuffers = 1;
            part.VertexBuffer = ZK.MakeVertexBuffer(D3DFVF_XYZ, sizeof(D3DXVECTOR3), room, 0);
            ZK.Settings.WriteOnlyBuffers = writeOnly;
        } else {
            part.Positions =
                static_cast<D3DXVECTOR3*>(ZK.malloc(std::size_t(room) * sizeof(D3DXVECTOR3)));
        }
        part.Triangles = static_cast<std::int16_t*>(
            ZK.malloc(std::size_t(triangles) * 4 * sizeof(std::int16_t)));
        if (!part.Triangles)
            return;
        // -1 means no neighbour, and FindNeighbours writes only the edges for which it finds one,
        // so the rows must be preset.
        for (int t = 0; t < triangles; ++t) {
            part.Triangles[t * 4 + 0] = part.Triangles[t * 4 + 1] = part.Triangles[t * 4 + 2] = -1;
            part.Triangles[t * 4 + 3] = 0;
        }
        const std::vector<std::uint32_t> indices = ReadIndices(buffer);
        // If the indices could not be read, all edges keep -1. Each lit triangle then extrudes all
        // three of its edges, which costs triangles but still closes the volume.
        if (int(indices.size()) >= triangles * 3)
            FindNeighbours(indices, triangles, part.Triangles);
    });
}

namespace {

ZKEntity* FirstMeshEntity(const ZKCharacterEntity* character) {
    return character && !character->LayerEntities.empty() ? character->LayerEntities[0] : nullptr;
}

// The storage a morphing segment's buffer keeps its own vertices in. While
// shader morphing draws it, the buffer points at a morph frame's copy, which
// must not be overwritten: the segment's own buffer stands in for it.
IDirect3DVertexBuffer9* OwnStorage(ZKVertexBuffer& buffer, const ZK_CHARACTER_MRPMOVEMENTSET* set) {
    IDirect3DVertexBuffer9* current = buffer.GetVertexBuffer();
    // Only buffers belonging to a morph set can be redirected to a frame; without a set, or with a
    // Mesh, the current storage is the answer.
    if (!set || !current || buffer.Mesh)
        return current;
    // A match with any frame's device buffer shows that the buffer is redirected at the moment;
    // its own storage is then the one remembered in the first frame.
    for (const ZK_CHARACTER_MORPHSET& frame : set->Frames)
        if (frame.VertexBuffer && frame.VertexBuffer->VertexBuffer == current)
            return set->Frames.empty() ? nullptr : set->Frames[0].OwnBuffer;
    return current;
}

} // namespace

// Animated meshes are handled as plain entities. A morphing character also gets its mesh's
// records, but the volume then remembers the character, because its pose must be worked out before
// each build.
void ZKShadowVolume::InitializeCharacterVolume(ZKCharacterEntity* character, long flags,
                                               float projectDistance) {
    // A volume set up again forgets what it was built for before.
    FreeRecords();
    Entity = nullptr;
    CharacterEntity = nullptr;
    ZK_CHARACTER_MESHLAYER* first =
        character && character->Character ? character->Character->Layer(0) : nullptr;
    ZKEntity* mesh = FirstMeshEntity(character);
    if (!first || !mesh) {
        ZK.LogMessage(1, "Shadow volume: a character without layers gets no volume");
        return;
    }
    switch (first->MotionData.Kind) {
    case ZK_MOTION_ANM:
    case ZK_MOTION_ANS:
    case ZK_MOTION_ANB:
        InitializeEntityVolume(mesh, flags, projectDistance);
        break;
    case ZK_MOTION_MRP:
        // Morphed positions are written on every build: system memory only.
        InitializeEntityVolume(mesh, (flags & ~long(VERTEXBUFFER)) | MRP, projectDistance);
        // Set here as well because InitializeEntityVolume can return before storing them.
        Flags = std::int32_t((flags & ~long(VERTEXBUFFER)) | MRP);
        ProjectDistance = projectDistance;
        CharacterEntity = character;
        // BuildVolume looks at Entity first, so it has to be empty for the character's path to be
        // taken.
        Entity = nullptr;
        break;
    default:
        break; // an attached layer has no mesh of its own to cast from
    }
}

void ZKShadowVolume::BuildVolume(D3DXVECTOR3 lightPosition) {
    if (Entity) {
        if (Flags & VERTEXBUFFER)
            BuildStaticMeshVolume(lightPosition);
        else
            BuildDynamicMeshVolume(lightPosition);
    } else if (CharacterEntity) {
        BuildDynamicMRPVolume(lightPosition);
    }
}

// Copies the pose held in the segments' vertices into the device buffers that BuildMeshVolume
// reads. A buffer can hold a segment's vertices in another order, so VertexMap gives the source
// vertex for each buffer vertex.
void ZKShadowVolume::ConvertMRPToVBuf() {
    const ZKCharacter* type = CharacterEntity ? CharacterEntity->Character : nullptr;
    const ZK_CHARACTER_MESHLAYER* first = type ? type->Layer(0) : nullptr;
    ZKEntity* entity = FirstMeshEntity(CharacterEntity);
    ZKObject* mesh = entity ? entity->Object : nullptr;
    if (!first || !mesh || !mesh->SegmentBuffers)
        return;
    const auto& sets = first->MotionData.MorphSets;
    // Morph sets and segments are paired by number; the loop stops at the shorter list.
    for (std::size_t s = 0; s < sets.size() && s < mesh->Segments.size(); ++s) {
        const ZKSegment* segment = mesh->Segments[s];
        const ZK_SEGMENTBUFFER& parts = mesh->SegmentBuffers[s];
        if (!segment || !segment->Vertices || segment->NumVertices <= 0)
            continue;
        for (int m = 0; parts.MaterialBuffers && m < parts.NumMaterialBuffers; ++m)
            for (ZKVertexBuffer* b = parts.MaterialBuffers[m].Buffers; b; b = b->Next) {
                IDirect3DVertexBuffer9* target = OwnStorage(*b, &sets[s]);
                if (!target || !b->VertexMap || b->Stride < int(sizeof(D3DXVECTOR3)) ||
                    b->NumVertices <= 0)
                    continue;
                auto* bytes = static_cast<unsigned char*>(ZK.LockVertexBuffer(target));
                if (!bytes)
                    continue;
                for (int k = 0; k < b->NumVertices; ++k) {
                    const int v = b->VertexMap[k];
                    if (v < 0 || v >= segment->NumVertices)
                        continue; // keeps the position it has
                    const ZK_VERTEX& posed = segment->Vertices[v];
                    const float position[3] = {posed.x, posed.y, posed.z};
                    // Only the leading x, y and z of each vertex are replaced; the rest of the
                    // stride keeps its contents.
                    std::memcpy(bytes + std::size_t(k) * std::size_t(b->Stride), position,
                                sizeof position);
                }
                ZK.UnlockVertexBuffer(target);
            }
    }
}

// Poses the character in memory, copies the pose to the buffers' own storage, builds from there
// and then undoes the redirection. Each step needs the result of the one before.
void ZKShadowVolume::BuildDynamicMRPVolume(const D3DXVECTOR3& light) {
    ZKEntity* entity = FirstMeshEntity(CharacterEntity);
    if (!entity || !entity->Object)
        return;
    // The current pose, morphed in memory (the shader path would only bind
    // two frames). A step of no time leaves the event window as it was.
    const int pipeline = ZK.Settings.HardwarePipeline;
    const std::int32_t wrapped = CharacterEntity->Wrapped;
    ZK.Settings.HardwarePipeline = 0;
    CharacterEntity->Animate(0);
    ZK.Settings.HardwarePipeline = pipeline;
    CharacterEntity->Wrapped = wrapped;
    ConvertMRPToVBuf();

    // The build reads each buffer's own storage; the buffers shader morphing
    // pointed at a frame go back to it afterwards.
    std::vector<std::pair<ZKVertexBuffer*, IDirect3DVertexBuffer9*>> swapped;
    const ZKCharacter* type = CharacterEntity->Character;
    const ZK_CHARACTER_MESHLAYER* first = type ? type->Layer(0) : nullptr;
    ForEachBuffer(entity->Object, [&](std::size_t s, ZKVertexBuffer& buffer) {
        const ZK_CHARACTER_MRPMOVEMENTSET* set = first && s < first->MotionData.MorphSets.size()
                                                     ? &first->MotionData.MorphSets[s]
                                                     : nullptr;
        IDirect3DVertexBuffer9* own = OwnStorage(buffer, set);
        // Only buffers whose storage differs from their own are switched and noted, so the others
        // need no restoring.
        if (!buffer.Mesh && own != buffer.VertexBuffer) {
            swapped.emplace_back(&buffer, buffer.VertexBuffer);
            buffer.VertexBuffer = own;
        }
    });
    BuildMeshVolume(entity, light, false);
    // Gives shader morphing its frame buffers back. An early return added between the swap and
    // this loop would leave the mesh drawing from the wrong storage.
    for (const auto& [buffer, previous] : swapped)
        buffer->VertexBuffer = previous;
}

// Shares its build with the dynamic version. It differs in writing to the record's device vertex
// buffer and in refreshing a world matrix whose _11 is zero.
void ZKShadowVolume::BuildStaticMeshVolume(const D3DXVECTOR3& light) {
    BuildMeshVolume(Entity, light, true);
}

void ZKShadowVolume::BuildDynamicMeshVolume(const D3DXVECTOR3& light) {
    BuildMeshVolume(Entity, light, false);
}

// Only widens the box, so the box must start from a real point; BuildPart sets both ends to the
// first indexed vertex before it calls this.
void ZKShadowVolume::FindVolumeExtents(const D3DXVECTOR3& p, ZKBoundingBox* box) {
    box->Min.x = std::min(box->Min.x, p.x);
    box->Min.y = std::min(box->Min.y, p.y);
    box->Min.z = std::min(box->Min.z, p.z);
    box->Max.x = std::max(box->Max.x, p.x);
    box->Max.y = std::max(box->Max.y, p.y);
    box->Max.z = std::max(box->Max.z, p.z);
}

// Corners 0 to 3 lie at Min.z and 4 to 7 at Max.z. Render tests these stored corners and not Min
// and Max, so this must run after the box has stopped growing.
void ZKShadowVolume::FinalizeVolumeBox(ZKBoundingBox* box) {
    const D3DXVECTOR3 &a = box->Min, &b = box->Max;
    const D3DXVECTOR3 corners[8] = {{a.x, a.y, a.z}, {b.x, a.y, a.z}, {b.x, b.y, a.z},
                                    {a.x, b.y, a.z}, {a.x, a.y, b.z}, {b.x, a.y, b.z},
                                    {b.x, b.y, b.z}, {a.x, b.y, b.z}};
    std::copy(std::begin(corners), std::end(corners), box->Corners);
}

namespace {

// One buffer's build, read from its locked indices and vertices. `points`
// and `far` are scratch room for every vertex's position and extruded
// position, so that each is read and extruded once, not once per triangle.
template <class Index>
int BuildPart(const Index* indices, int triangles, const BYTE* bytes, int stride, int vertices,
              const D3DXVECTOR3& light, bool direction, float distance, std::int32_t flags,
              std::int16_t* __restrict table, D3DXVECTOR3* __restrict out, ZKBoundingBox* box,
              std::vector<D3DXVECTOR3>& points, std::vector<D3DXVECTOR3>& far,
              void (*grow)(const D3DXVECTOR3&, ZKBoundingBox*)) {
    const bool allEdges = (flags & ZKShadowVolume::ALL_EDGES) != 0,
               boxed = (flags & ZKShadowVolume::BOUNDING_BOX) != 0,
               backCap = (flags & ZKShadowVolume::BACK_CAP) != 0;
    // The vectors keep their capacity between calls, so repeated builds allocate only when a
    // larger buffer comes along.
    points.resize(std::size_t(vertices));
    far.resize(std::size_t(vertices));
    for (int v = 0; v < vertices; ++v) {
        D3DXVECTOR3& p = points[std::size_t(v)];
        // The position must be the first twelve bytes of each vertex. Copying bytes avoids
        // assuming any alignment in the locked memory.
        std::memcpy(&p, bytes + std::size_t(v) * std::size_t(stride), sizeof p);
        // For a direction, `light` points towards the light and already has the projection length.
        // For a position, the vertex moves away from it by `distance` times their separation:
        // light at height 10, vertex at 4 and distance 2 give 4 + (4 - 10) * 2 = -8.
        far[std::size_t(v)] = direction ? p - light : p + (p - light) * distance;
    }
    const D3DXVECTOR3* __restrict P = points.data();
    const D3DXVECTOR3* __restrict E = far.data();
    const auto count = std::uint32_t(vertices);

    // Which triangles face the light (a triangle edge-on to it counts).
    for (int t = 0; t < triangles; ++t) {
        const Index* i = indices + std::size_t(t) * 3;
        // The flag is cleared before the index check, so a triangle with an index beyond the
        // vertices stays unlit. The loop below skips it and does not read P or E out of range.
        table[t * 4 + 3] = 0;
        if (std::uint32_t(i[0]) >= count || std::uint32_t(i[1]) >= count ||
            std::uint32_t(i[2]) >= count)
            continue;
        const D3DXVECTOR3 &p0 = P[i[0]], &p1 = P[i[1]], &p2 = P[i[2]];
        // The sign depends on the winding. With p0 = (0,0,0), p1 = (1,0,0) and p2 = (0,1,0), the
        // product of a and b is (0,0,-1): a light at (0,0,-5) gives 5 and the flag 1, one at
        // (0,0,5) gives -5 and the flag 0.
        const D3DXVECTOR3 a = p2 - p1, b = p1 - p0;
        const D3DXVECTOR3 toLight = direction ? light : light - p1;
        const float dot = (a.y * b.z - a.z * b.y) * toLight.x +
                          (a.z * b.x - a.x * b.z) * toLight.y + (a.x * b.y - a.y * b.x) * toLight.z;
        table[t * 4 + 3] = dot >= 0.0f ? 1 : 0;
    }
    if (boxed && triangles > 0 && std::uint32_t(indices[0]) < count)
        box->Min = box->Max = P[indices[0]];

    int written = 0;
    // A second loop is needed because the silhouette test reads the flags of neighbours, which may
    // have higher numbers. All flags must be known first.
    for (int t = 0; t < triangles; ++t) {
        const std::int16_t* row = table + t * 4;
        if (!row[3])
            continue;
        const Index* i = indices + std::size_t(t) * 3;
        const std::uint32_t k0 = i[0], k1 = i[1], k2 = i[2];
        // The front cap reverses the triangle's order while the back cap keeps it, so the two caps
        // face outwards at opposite ends. The stencil count depends on that consistent winding.
        out[written++] = P[k2];
        out[written++] = P[k1];
        out[written++] = P[k0];
        if (boxed)
            for (std::uint32_t k : {k0, k1, k2}) {
                // Taking in both ends of the triangle covers the sides and the back cap too, since
                // these use the same positions.
                grow(P[k], box);
                grow(E[k], box);
            }
        if (backCap) {
            out[written++] = E[k0];
            out[written++] = E[k1];
            out[written++] = E[k2];
        }
        // The first corner is repeated so that edge e runs from corner[e] to corner[e + 1],
        // matching the neighbour in row[e].
        const std::uint32_t corner[4] = {k0, k1, k2, k0};
        for (int e = 0; e < 3; ++e) {
            const int neighbour = row[e];
            // An edge between two lit triangles lies inside the volume and needs no side. An edge
            // without a neighbour is an open border and is extruded. ALL_EDGES skips this test; in
            // a consistently wound mesh the two sides at an inner edge then have opposite windings
            // and cancel in the count.
            if (!allEdges && neighbour >= 0 && table[neighbour * 4 + 3])
                continue;
            const std::uint32_t a = corner[e], b = corner[e + 1];
            // The side is a quad of two triangles, wound to meet the reversed front cap along a-b.
            out[written++] = P[a];
            out[written++] = P[b];
            out[written++] = E[a];
            out[written++] = P[b];
            out[written++] = E[b];
            out[written++] = E[a];
        }
    }
    return written;
}

} // namespace

// Shared by all kinds of volume. The light is brought into each segment's own space, so the
// vertices can be used as stored and the record's matrix places the result in the world. The
// buffers must be the ones the records were set up for, in the same order.
void ZKShadowVolume::BuildMeshVolume(ZKEntity* entity, const D3DXVECTOR3& lightWorld,
                                     bool intoVertexBuffer) {
    ZKObject* object = entity ? entity->Object : nullptr;
    if (!object || !Records)
        return;
    // Scratch kept between builds (volumes are built on the device thread only).
    static std::vector<D3DXVECTOR3> points, far;
    const bool direction = ZK.Shadows.LightMode == 1;
    // No segment has this number, so the first buffer computes its matrix. Buffers of one segment
    // follow each other and share the result.
    std::size_t lastSegment = SIZE_MAX;
    D3DXMATRIX world;
    D3DXVECTOR3 light(0, 0, 0);
    bool invertible = false;
    int r = 0;
    ForEachBuffer(object, [&](std::size_t s, ZKVertexBuffer& buffer) {
        // Buffers beyond those counted at set-up have no record and get no volume.
        if (r >= RecordCount)
            return;
        // The number advances before any of the returns below; otherwise a skipped buffer would
        // shift later ones to the wrong record.
        ZK_SHADOWVOLUME_PART& part = Records[r++];
        if (s != lastSegment) {
            lastSegment = s;
            D3DXMatrixIdentity(&world);
            if (s < entity->SegmentTransformations.size()) {
                // A zero _11 is taken as the sign of a matrix not worked out yet.
                if (intoVertexBuffer && entity->SegmentTransformations[s].WorldMatrix._11 == 0.0f)
                    entity->Transform();
                world = entity->SegmentTransformations[s].WorldMatrix;
            }
            D3DXMATRIX inverse;
            // A matrix scaled flat has no inverse; the segment's records then stay empty for this
            // build.
            invertible = D3DXMatrixInverse(&inverse, nullptr, &world) != nullptr;
            // A direction must be turned but not shifted, and D3DXVec3TransformCoord would add the
            // translation.
            if (direction)
                inverse._41 = inverse._42 = inverse._43 = 0.0f;
            D3DXVec3TransformCoord(&light, &lightWorld, &inverse);
            // BuildPart subtracts this vector as it is: direction (0,1,0) with ProjectDistance 100
            // sends a vertex at height 3 to -97. A positive length does not change which triangles
            // count as lit.
            if (direction)
                light *= ProjectDistance;
        }
        part.Matrix = world;
        // Zeroed before the checks, so that a buffer skipped this time draws nothing instead of
        // its previous volume.
        part.NumVertices = part.NumTriangles = 0;
        const int triangles = buffer.NumIndices / 3;
        if (!invertible || !part.Triangles || triangles <= 0 || triangles > MaxTriangles ||
            (intoVertexBuffer ? !part.VertexBuffer : !part.Positions))
            return;
        IDirect3DVertexBuffer9* source = buffer.GetVertexBuffer();
        IDirect3DIndexBuffer9* sourceIndices = buffer.GetIndexBuffer();
        const int stride = buffer.Stride;
        const bool wide = buffer.IndexBits == 32;
        if (!source || !sourceIndices || stride < int(sizeof(D3DXVECTOR3)) ||
            buffer.NumVertices <= 0)
            return;
        // Whole triangles only: with 10 indices, 9 are locked and read.
        const void* indices =
            ZK.LockIndexBuffer(sourceIndices, long(triangles) * 3 * (wide ? 4 : 2));
        const auto* bytes = static_cast<const BYTE*>(ZK.LockVertexBuffer(source));
        void* locked = nullptr;
        // A failed lock ends as a null `out`, so the part is written only when all its memory is
        // available.
        if (intoVertexBuffer && (FAILED(part.VertexBuffer->Lock(0, 0, &locked, 0)) || !locked))
            locked = nullptr;
        D3DXVECTOR3* out = intoVertexBuffer ? static_cast<D3DXVECTOR3*>(locked) : part.Positions;
        int written = 0;
        if (indices && bytes && out) {
            if (wide)
                written = BuildPart(static_cast<const std::uint32_t*>(indices), triangles, bytes,
                                    stride, buffer.NumVertices, light, direction, ProjectDistance,
                                    Flags, part.Triangles, out, &part.Box, points, far,
                                    &ZKShadowVolume::FindVolumeExtents);
            else
                written = BuildPart(static_cast<const std::uint16_t*>(indices), triangles, bytes,
                                    stride, buffer.NumVertices, light, direction, ProjectDistance,
                                    Flags, part.Triangles, out, &part.Box, points, far,
                                    &ZKShadowVolume::FindVolumeExtents);
        }
        // Each lock is released on its own condition, because any one of the three may have failed
        // while the others hold.
        if (locked)
            part.VertexBuffer->Unlock();
        if (bytes)
            ZK.UnlockVertexBuffer(source);
        if (indices)
            ZK.UnlockIndexBuffer(sourceIndices);
        // Runs after BuildPart has finished widening the box, and turns it into the corners Render
        // tests.
        if (Flags & BOUNDING_BOX)
            FinalizeVolumeBox(&part.Box);
        part.NumVertices = written;
        // BuildPart emits whole triangles, so this divides evenly; 24 positions are 8 triangles.
        part.NumTriangles = written / 3;
    });
}

// Draws the volumes as last built and leaves the stencil, blend and cull states to the caller.
// RenderVolumes sets these round its callback, which is where this belongs.
void ZKShadowVolume::Render() {
    if (!ZK.Device || !Records)
        return;
    ZK.SetD3DPipeline(1);
    IDirect3DDevice9* device = ZK.Device;
    for (int r = 0; r < RecordCount; ++r) {
        ZK_SHADOWVOLUME_PART& part = Records[r];
        if (part.NumTriangles <= 0)
            continue;
        if (Flags & BOUNDING_BOX) {
            // Skipped when all eight corners lie outside one clip plane.
            D3DXMATRIX m;
            // Uses the matrix stored at build time, since box and positions are in that segment's
            // space.
            D3DXMatrixMultiply(&m, &part.Matrix, &ZK.ViewProjectionMatrix);
            // Six bits, one for each clip plane. A bit survives only if all corners share it:
            // codes 1 and 1 leave 1 and the part is skipped, while 1 and 2 leave 0 and it is
            // drawn. A box that misses the view without lying wholly behind one plane is still
            // drawn.
            unsigned common = 63;
            for (const D3DXVECTOR3& corner : part.Box.Corners) {
                D3DXVECTOR4 c;
                D3DXVec3Transform(&c, &corner, &m);
                unsigned code = 0;
                code |= c.x < -c.w ? 1u : 0u;
                code |= c.x > c.w ? 2u : 0u;
                code |= c.y < -c.w ? 4u : 0u;
                code |= c.y > c.w ? 8u : 0u;
                // Direct3D's clip depth runs from 0 to w, not from -w as x and y do.
                code |= c.z < 0.0f ? 16u : 0u;
                code |= c.z > c.w ? 32u : 0u;
                common &= code;
            }
            if (common)
                continue;
        }
        ZK.SetWorldTransform(&part.Matrix);
        // Without a vertex shader the device uses its fixed transforms, including the world matrix
        // just set.
        device->SetVertexShader(nullptr);
        device->SetFVF(D3DFVF_XYZ);
        if (Flags & VERTEXBUFFER) {
            if (!part.VertexBuffer)
                continue;
            ZK.SetStreamSource(0, part.VertexBuffer, sizeof(D3DXVECTOR3));
            device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, UINT(part.NumTriangles));
        } else {
            // Positions are sent from system memory on each call. D3D9 leaves stream 0 unset
            // afterwards, so later draws have to bind their own.
            device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(part.NumTriangles), part.Positions,
                                    sizeof(D3DXVECTOR3));
        }
        ++ZK.NumDrawCalls;
    }
}

} // namespace Zelkor
