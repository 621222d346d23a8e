// Stencil shadow volumes: ZKShadowVolume extrudes the silhouette of a mesh
// entity away from the light into a closed volume; ZKShadowEngine (the engine
// object's `Shadows`) counts the volumes into the stencil buffer by the
// depth-fail method and darkens every counted pixel with one overlay quad.
#pragma once

#include <cstdint>

#include "Core/Math/ZK_BoundingBox.h"
#include "D3DX/Math/D3DX9Math.h"
#include "Direct3D/D3D9.h"

namespace Zelkor {

class ZKEntity;
class ZKObject;
class ZKMaterial;
class ZKCharacterEntity;

class ZKShadowEngine {
public:
    ZKShadowEngine() = default;
    ~ZKShadowEngine();
    ZKShadowEngine(const ZKShadowEngine&) = delete;
    ZKShadowEngine& operator=(const ZKShadowEngine&) = delete;

    void Initialize();
    void Close();
    void SetLightMode(long mode) { LightMode = std::int32_t(mode); }
    long GetLightMode() const { return LightMode; }
    void SetShadowColor(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
    // Counts the volumes `draw` renders into the stencil buffer.
    void RenderVolumes(void (*draw)());
    // Darkens every pixel whose stencil count is 1 or more.
    void DrawShadow();
    bool ValidateStencilBuffer();

    ZKEntity* OverlayEntity = nullptr;
    ZKObject* OverlaySprite = nullptr;
    std::int32_t LightMode = 0; // 0: a point light, 1: a direction towards the light
    ZKMaterial* OverlayMaterial = nullptr;

private:
    // Deletes the overlay entity and sprite when their lists still hold them
    // (a shutdown may have deleted them with the lists already).
    void ForgetOverlay();
};

// One vertex buffer's share of a volume.
struct ZK_SHADOWVOLUME_PART {
    D3DXVECTOR3* Positions;               // system memory, 8 positions per source index
    IDirect3DVertexBuffer9* VertexBuffer; // the same room, for static volumes
    std::int16_t* Triangles;              // per source triangle: 3 neighbours and the lit flag
    std::int32_t NumVertices;             // positions written by the last build
    std::int32_t NumTriangles;
    D3DXMATRIX Matrix; // the segment's world matrix at the last build
    ZKBoundingBox Box;
};

class ZKShadowVolume {
public:
    enum : std::int32_t {
        VERTEXBUFFER = 1, // keep the volume in a Direct3D vertex buffer
        MRP = 2,          // a morphing character's volume
        ALL_EDGES = 4,    // extrude every edge of every lit triangle
        BOUNDING_BOX = 8, // keep and test a box per part
        BACK_CAP = 16,    // close the far end
    };
    // Neighbour numbers are 16-bit: one vertex buffer holds at most this many triangles.
    static constexpr std::int32_t MaxTriangles = 32767;

    ZKShadowVolume() = default;
    ~ZKShadowVolume();
    ZKShadowVolume(const ZKShadowVolume&) = delete;
    ZKShadowVolume& operator=(const ZKShadowVolume&) = delete;

    void InitializeEntityVolume(ZKEntity* entity, long flags, float projectDistance);
    // The volume of the character entity's first mesh entity; a morphing
    // (MRP) character's volume is rebuilt from its current pose on each build.
    void InitializeCharacterVolume(ZKCharacterEntity* character, long flags, float projectDistance);
    void BuildVolume(D3DXVECTOR3 lightPosition);
    void Render();

    ZKEntity* Entity = nullptr;
    ZKCharacterEntity* CharacterEntity = nullptr;
    std::int32_t Flags = 0;
    std::int32_t RecordCount = 0;
    float ProjectDistance = 0.0f;
    ZK_SHADOWVOLUME_PART* Records = nullptr;

private:
    void FreeRecords();
    static void FindVolumeExtents(const D3DXVECTOR3& point, ZKBoundingBox* box);
    static void FinalizeVolumeBox(ZKBoundingBox* box);
    void BuildStaticMeshVolume(const D3DXVECTOR3& light);
    void BuildDynamicMeshVolume(const D3DXVECTOR3& light);
    void BuildDynamicMRPVolume(const D3DXVECTOR3& light);
    // Writes the character's morphed positions into its mesh's vertex
    // buffers, through each buffer's vertex-number table.
    void ConvertMRPToVBuf();
    // The shared build over `entity`'s buffers, into the parts' vertex
    // buffers or their system-memory positions.
    void BuildMeshVolume(ZKEntity* entity, const D3DXVECTOR3& light, bool intoVertexBuffer);
};

} // namespace Zelkor
