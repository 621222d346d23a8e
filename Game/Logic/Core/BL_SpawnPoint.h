// Stand-in: a spawn point of the mission with its marker entity; keeps the
// element it loaded and writes it back unchanged. The point owns its marker
// entity.
#pragma once

#include <memory>

#include "App/Base/BL_BaseObject.h"
#include "App/Data/TXMLDoc.h"
#include "World/Objects/BL_Entity.h"

class BLSpawnPoint : public BLBaseObject {
public:
    void Load(TXMLNode* node) override { m_Element.Keep(node); }
    TXMLNode* Save(TXMLNode* parent) override { return m_Element.WriteTo(parent); }
    virtual bool IsBuildPlace() const { return false; }
    // Build places only: taken or free again, and offered to builders.
    virtual void SetFree(bool) {}
    virtual bool IsAvailable() const { return false; }
    BLEntity* GetEntity() { return m_pPlacedEntity ? m_pPlacedEntity : &m_Entity; }

    TXMLKeptElement m_Element;
    BLEntity m_Entity;
    // The marker placed in the world editor; its object's entity list owns it.
    BLEntity* m_pPlacedEntity = nullptr;
    bool m_bCanRise = false;
};
