// A placed static model of the battlefield (tree, house, fence, bridge, sign):
// one engine entity of a scene object's model, its placement, its idle sound,
// breaking (fall motion or sinking, freed walkable cells, message 177), the
// 100 x 100 object grid for proximity queries, the terrain patches it raises
// and the walkable ground polygons of bridges, walls and signs.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Foundation/Base/BL_NetBaseObject.h"
#include "D3DX/Math/D3DX9Math.h"

class BLObject;
class SEAttachedIdleSound;
struct SEProjectedEntity;
class TXMLNode;
struct BLGroundPolygon;
namespace Zelkor {
class ZKRenderElement;
struct ZK_TERRAIN_VBUFFER;
} // namespace Zelkor

class BLEntity : public BLNetBaseObject {
public:
    static constexpr int GridSize = 100;
    static constexpr int DestroyMessage = 177;
    static constexpr int DestroyMessageMode = 4099;
    // Units a broken entity sinks into the ground each second.
    static constexpr float SinkSpeed = 250.0f;

    BLEntity();
    ~BLEntity() override;
    BLEntity(const BLEntity&) = delete;
    BLEntity& operator=(const BLEntity&) = delete;

    TXMLNode* Save(TXMLNode* parent) override;
    void Load(TXMLNode* node) override;
    int GetNetKind() const override { return NetKindEntity; }

    // ---- Placement (each marks the entity for a refit) ----
    void SetPosition(const D3DXVECTOR3& position);
    void SetRotation(const D3DXVECTOR3& angles);
    void SetScale(const D3DXVECTOR3& scale);
    void Move(const D3DXVECTOR3& offset);
    void SetName(const std::string& name) { m_Name = name; }
    void SetObjectName(const std::string& name) { m_ObjectName = name; }
    std::string GetName() const { return m_Name; }
    const D3DXVECTOR3& GetPosition() const { return m_vPosition; }

    // ---- Creation ----
    // Finds or loads the scene object of that model and makes the engine
    // entity; null when the model does not load (reported).
    BLObject* CreateEntity(const std::string& objectName);
    void AttachObject(BLObject* object);
    BLObject* CopyFrom(const BLEntity& other);
    // Hands the engine entity to a new cover unit standing in its place.
    virtual void CreateCoverUnit();
    // Whether the model has the frame "dummy_place_01" (.x models only).
    virtual bool HasPlaceDummy() const;
    // The idle sound of that name at the entity's position (none for "").
    void SetIdleSound(const std::string& name);

    // ---- Per frame and queries ----
    void Render(int pass);
    bool IsRayIntersect(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction);
    float GetBoundingRadius();
    bool IsXModel() const;
    // The world box of the engine entity; without one, a box of the scale
    // around the position (a marker still being placed).
    void GetWorldBox(D3DXVECTOR3* boxMin, D3DXVECTOR3* boxMax) const;
    // What the walkable-map projector reads of the placed entity (no ray test).
    SEProjectedEntity Projected() const;
    // The breakable entities of the grid cells within the radius of the point,
    // each once, in grid order; the vector is shared and reused by every call.
    static std::vector<BLEntity*>& FindEntitiesNear(const D3DXVECTOR3& point, float radius);
    static void ClearGrid();
    static const std::vector<BLEntity*>& GridCell(int x, int z);
    // Grid coordinates of a world coordinate (0..99).
    static int GridCoordinate(float value);

    // ---- Breaking ----
    void SetBreakable(bool flag);
    void Destroy(const D3DXVECTOR3& destroyer, bool noMotion, bool freeCells, bool send);
    // Message 177 from the peer: destroys the entity of that id when it is
    // breakable and the position is finite; false when refused.
    static bool OnDestroyMessage(std::uint32_t netId, const D3DXVECTOR3& destroyer, bool noMotion,
                                 bool freeCells);

    // ---- Ground ----
    virtual void UpdateSpecialMeshBounds();
    // The walkable polygon of a bridge, wall, panel or sign model; false for
    // other models or without an engine entity.
    bool ComputeSpecialMeshArea(BLGroundPolygon& polygon);
    void RegisterInTerrainNodes();
    bool IsInVisibleNode();

    Zelkor::ZKRenderElement* m_pEntity = nullptr; // owned
    D3DXVECTOR3 m_vPosition{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_vRotation{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_vLoadedRotation{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_vScale{1.0f, 1.0f, 1.0f};
    D3DXVECTOR3 m_vLoadedScale{1.0f, 1.0f, 1.0f};
    std::string m_Name;
    std::string m_ObjectName;
    BLObject* m_pObject = nullptr; // shared, not owned
    float m_vPickColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool m_bSunk = false;
    bool m_bTerrainCulled = false;
    bool m_bNeedsRefit = false;
    std::vector<Zelkor::ZK_TERRAIN_VBUFFER*> m_TerrainNodes;
    int m_CellRect[4] = {0, 0, 0, 0}; // first x, first z, last x, last z
    bool m_bBreakable = false;
    bool m_bBroken = false;
    D3DXVECTOR3 m_vFallDirection{0.0f, 0.0f, 0.0f};
    bool m_bSinkWhenBroken = false;
    bool m_bGroundPolygon = false;
    SEAttachedIdleSound* m_pIdleSound = nullptr; // owned
    std::vector<std::array<int, 2>> m_GridCells;
    bool m_bEditorSelected = false; // in the world editor's selection

private:
    // Cells of the walkable map under the engine bounding box.
    void UpdateCellRect();
    bool ComputeSinkWhenBroken() const;
    void LeaveGrid();
};
