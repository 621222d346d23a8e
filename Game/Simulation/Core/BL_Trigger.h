// A trigger of the mission: a rectangle on the ground (x and z) that events
// test groups against, with the marker entity the world editor shows it by.
#pragma once

#include <string>

#include "Foundation/Base/BL_BaseObject.h"
#include "Foundation/Data/TXMLDoc.h"
#include "D3DX/Math/D3DX9Math.h"
#include "World/Objects/BL_Entity.h"

class BLGroup;

class BLTrigger : public BLBaseObject {
public:
    BLTrigger() = default;
    ~BLTrigger() override;

    TXMLNode* Save(TXMLNode* parent) override;
    void Load(TXMLNode* node) override;

    // A new marker entity (the scene object's list owns it); the trigger is active.
    void CreateEntity();
    // The rectangle from the marker entity's box (x and z; y from the box).
    void UpdateBounds();
    // A member stands inside (edges included); failing that, a member carried
    // in a transport does.
    bool ContainsGroup(const BLGroup* group) const;
    // No member of the unit list stands inside; carried members are not looked at.
    bool ExcludesGroup(const BLGroup* group) const;
    bool Contains(const D3DXVECTOR3& position) const;
    const std::string& GetName() const { return m_sName; }

    std::string m_sName;
    D3DXVECTOR3 m_vCorner1{0.0f, 0.0f, 0.0f}; // smaller x and z
    D3DXVECTOR3 m_vCorner2{0.0f, 0.0f, 0.0f}; // larger x and z
    // The marker; its scene object's entity list owns it, the trigger only
    // when the object did not load.
    BLEntity* m_pEntity = nullptr;
    bool m_bOwnsEntity = false;
    bool m_bActive = false;
    bool m_bDefroster = false; // kept and written back only
};
