// Stand-in: a placed entity of a scene object; no models yet. Reads the name
// of its object ("ObjectName"), keeps the element it loaded and writes it back
// unchanged. The world editor places, turns and scales it; its box is a unit
// cube scaled, until models give it theirs.
#pragma once

#include <string>

#include "App/Base/BL_NetBaseObject.h"
#include "App/Data/TXMLDoc.h"
#include "D3DX/Math/D3DX9Math.h"

class BLObject;

class BLEntity : public BLNetBaseObject {
public:
    virtual bool HasPlaceDummy() const { return m_bPlaceDummy; }
    virtual void CreateCoverUnit() {}
    const D3DXVECTOR3& GetPosition() const { return m_vPosition; }
    void Load(TXMLNode* node) override {
        m_Element.Keep(node);
        if (node)
            m_strObjectName = node->GetAttribute("ObjectName", m_strObjectName);
    }
    // A loaded entity writes back what it read; one placed in the editor
    // writes its model and placement.
    TXMLNode* Save(TXMLNode* parent) override {
        if (m_Element.Get() || !parent)
            return m_Element.WriteTo(parent);
        TXMLNode* node = parent->AddChildAttribute("Entity", "Name", "");
        if (!node)
            return nullptr;
        node->SetAttribute("ObjectName", m_strObjectName);
        node->AddChildVector3("Position", m_vPosition);
        node->AddChildVector3("Rotation", m_vRotation);
        node->AddChildVector3("Scale", m_vScale);
        return node;
    }
    virtual void UpdateSpecialMeshBounds() {}

    void SetPosition(const D3DXVECTOR3& position) {
        m_vPosition = position;
        m_bNeedsRefit = true;
    }
    void Move(const D3DXVECTOR3& offset) { SetPosition(m_vPosition + offset); }
    void SetRotation(const D3DXVECTOR3& angles) {
        m_vRotation = angles;
        m_bNeedsRefit = true;
    }
    void SetScale(const D3DXVECTOR3& scale) {
        m_vScale = scale;
        m_bNeedsRefit = true;
    }
    // The world box around the position.
    void GetWorldBox(D3DXVECTOR3* boxMin, D3DXVECTOR3* boxMax) const {
        const D3DXVECTOR3 half(0.5f * m_vScale.x, 0.5f * m_vScale.y, 0.5f * m_vScale.z);
        *boxMin = m_vPosition - half;
        *boxMax = m_vPosition + half;
    }

    bool m_bPlaceDummy = false;
    D3DXVECTOR3 m_vPosition{0.0f, 0.0f, 0.0f};
    std::string m_strObjectName;
    D3DXVECTOR3 m_vRotation{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_vLoadedRotation{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_vScale{1.0f, 1.0f, 1.0f};
    D3DXVECTOR3 m_vLoadedScale{1.0f, 1.0f, 1.0f};
    BLObject* m_pObject = nullptr; // shared, not owned
    bool m_bNeedsRefit = false;
    bool m_bEditorSelected = false; // in the world editor's selection
    bool m_bRefitPosition = false;
    bool m_bRefitRotation = false;
    TXMLKeptElement m_Element;
};
