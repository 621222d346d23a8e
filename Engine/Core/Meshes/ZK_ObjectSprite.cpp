// Sprite objects: one camera-facing textured quad (a centre vertex and four
// corners, two faces) sized by the material's stage-0 texture. Lens flares,
// shadows, particles, overlays and bitmap fonts draw through them.
#include <algorithm>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"

namespace Zelkor {

namespace {

constexpr std::uint8_t kSpriteFaceFlags = 6;

// Coordinates are held per face corner, in the order of faceCorners in BuildSprite: row c of Face0
// belongs to vertex faceCorners[0][c]. Changing one table without the other would twist the image.
struct SpriteCoords {
    float Face0[3][2];
    float Face1[3][2];
};

// Returns null when the material is null, the resource cannot be created or an array allocation
// fails. A null coords is accepted, and the face loop then skips the u and v of both faces.
ZKObject* BuildSprite(ZKMaterial* material, const SpriteCoords* coords) {
    if (!material)
        return nullptr;
    auto* object =
        static_cast<ZKObject*>(ZK.CreateResource(material->Name.c_str(), ZK_RESOURCE_OBJECT));
    if (!object)
        return nullptr;
    object->LastKeyframe = -1;
    ZKSegment* segment = object->AddSegment("sprite");
    segment->Flags = ZK_SEGMENT_SPRITE;
    segment->NumTexCoordSets = 0;
    segment->Faces = static_cast<ZK_FACE*>(ZK.malloc(2 * sizeof(ZK_FACE)));
    segment->Vertices = static_cast<ZK_VERTEX*>(ZK.malloc(5 * sizeof(ZK_VERTEX)));
    segment->VertexData = static_cast<ZK_VERTEX_DATA*>(ZK.malloc(5 * sizeof(ZK_VERTEX_DATA)));
    // One test covers all three allocations, and the counts are set after it, so they never
    // describe an array that failed to allocate.
    if (!segment->Faces || !segment->Vertices || !segment->VertexData) {
        ZK.DeleteResource(object);
        return nullptr;
    }
    segment->NumFaces = 2;
    segment->NumVertices = 5;

    const ZKTexture* texture = material->StageTextures[0];
    const float w = texture ? float(texture->Width) : 0.0f;
    const float h = texture ? float(texture->Height) : 0.0f;
    // The texture size serves as the half-extent, so a 64x32 texture gives corners at x = ±64 and
    // y = ±32, a quad 128 by 64 units. Without a texture all five vertices fall on the origin.
    const D3DXVECTOR3 corners[5] = {{0, 0, 0}, {-w, -h, 0}, {w, -h, 0}, {w, h, 0}, {-w, h, 0}};
    for (int i = 0; i < 5; ++i) {
        ZK_VERTEX& v = segment->Vertices[i];
        v.x = corners[i].x, v.y = corners[i].y, v.z = corners[i].z;
        v.nx = 0, v.ny = 0, v.nz = 1;
        v.Data = &segment->VertexData[i];
    }
    // The triangles share the diagonal from vertex 1 to vertex 3 and wind the same way. Vertex 0,
    // the centre, belongs to neither.
    const int faceCorners[2][3] = {{2, 1, 3}, {3, 1, 4}};
    for (int f = 0; f < 2; ++f) {
        ZK_FACE& face = segment->Faces[f];
        face.Material = face.Material2 = material;
        for (int c = 0; c < 3; ++c) {
            face.Vertices[c] = &segment->Vertices[faceCorners[f][c]];
            face.Indices[c] = faceCorners[f][c];
            if (coords) {
                const float(*uv)[2] = f == 0 ? coords->Face0 : coords->Face1;
                face.u[c] = uv[c][0];
                face.v[c] = uv[c][1];
            }
        }
        face.Flags = kSpriteFaceFlags;
        face.FaceNormal[0] = 0, face.FaceNormal[1] = 0, face.FaceNormal[2] = 1;
    }

    // The larger half-extent is used on every axis, so the box is a cube although the quad is
    // flat: 64x32 gives ±64 in x, y and z, and a radius of 64.
    const float m = std::max(w, h);
    ZKBoundingBox& box = segment->BoundingBox;
    const D3DXVECTOR3 lo(-m, -m, -m), hi(m, m, m);
    box.Corners[0] = {lo.x, lo.y, lo.z};
    box.Corners[1] = {hi.x, lo.y, lo.z};
    box.Corners[2] = {hi.x, hi.y, lo.z};
    box.Corners[3] = {lo.x, hi.y, lo.z};
    box.Corners[4] = {lo.x, lo.y, hi.z};
    box.Corners[5] = {hi.x, lo.y, hi.z};
    box.Corners[6] = {hi.x, hi.y, hi.z};
    box.Corners[7] = {lo.x, hi.y, hi.z};
    box.Max = hi;
    box.Min = lo;
    segment->BoundingSphere.Center = {0, 0, 0};
    segment->BoundingSphere.Radius = m;
    return object;
}

} // namespace

// A material without a texture still yields a sprite, of zero size; a null material yields null
// through BuildSprite.
ZKObject* ZKEngine::AllocSprite(ZKMaterial* material) {
    const ZKTexture* texture = material ? material->StageTextures[0] : nullptr;
    if (!texture)
        return BuildSprite(material, nullptr);
    // Scaling by 255 stops short of the far edge of a 256-texel span: with a UScale of 1/256, u is
    // 255/256, about 0.996. TexCoordMin is the near edge on both axes.
    const float u = texture->UScale * 255.0f, v = texture->VScale * 255.0f;
    const float t = Settings.TexCoordMin;
    const SpriteCoords coords{{{u, v}, {t, v}, {u, t}}, {{u, t}, {t, v}, {t, t}}};
    return BuildSprite(material, &coords);
}

ZKObject* ZKEngine::AllocSpriteExact(ZKMaterial* material) {
    // Exact coordinates need the texture they are exact for.
    if (!material || !material->StageTextures[0])
        return nullptr;
    // The full 0 to 1 range, laid out as in AllocSprite: v is 1 along the bottom edge (negative y)
    // and 0 along the top.
    const SpriteCoords coords{{{1, 1}, {0, 1}, {1, 0}}, {{1, 0}, {0, 1}, {0, 0}}};
    return BuildSprite(material, &coords);
}

} // namespace Zelkor
