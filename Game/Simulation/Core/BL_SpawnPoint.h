// A spawn point of the mission: a named position with a facing, held by its
// marker entity, where missions place groups, launch strikes or let units rise.
#pragma once

#include <string>

#include "Foundation/Base/BL_BaseObject.h"
#include "Foundation/Data/TXMLDoc.h"
#include "D3DX/Math/D3DX9Math.h"
#include "World/Objects/BL_Entity.h"

class BLSpawnPoint : public BLBaseObject {
public:
    BLSpawnPoint() = default;
    ~BLSpawnPoint() override;

    TXMLNode* Save(TXMLNode* parent) override;
    void Load(TXMLNode* node) override;
    virtual bool IsBuildPlace() const { return false; }
    // Build places only: taken or free again, and offered to builders.
    virtual void SetFree(bool) {}
    virtual bool IsAvailable() const { return false; }

    // Gives the point its own marker entity (loading, the world editor).
    void CreateEntity();
    bool HasEntity() const { return m_pPlacedEntity || m_bHasEntity; }
    BLEntity* GetEntity() { return m_pPlacedEntity ? m_pPlacedEntity : &m_Entity; }
    // The marker's position and rotation angles; without a marker, reported
    // and the zero vector.
    D3DXVECTOR3 GetPosition() const;
    D3DXVECTOR3 GetRotation() const;
    const std::string& GetName() const { return m_sName; }

    std::string m_sName;
    // The point's own marker, where no scene object can hold one (its model
    // is missing); no object lists it.
    BLEntity m_Entity;
    bool m_bHasEntity = false;
    // The marker read with the point or placed in the world editor; its
    // object's entity list owns it.
    BLEntity* m_pPlacedEntity = nullptr;
    bool m_bCanRise = false;

protected:
    // The element of a spawn point: name, marker and CanRise.
    TXMLNode* SaveSpawnPoint(TXMLNode* parent);
};
