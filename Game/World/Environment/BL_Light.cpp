// A scene light's element and its engine light.
#include "World/Environment/BL_Light.h"

#include "Foundation/Data/TXMLDoc.h"
#include "Core/Scene/ZK_Light.h"

// Either branch leaves the object with exactly one reference to give back, which the destructor
// does. Load and Save rely on the pointer being set and do not test it.
BLLight::BLLight(Zelkor::ZKLight* light) {
    if (light) {
        light->AddRef();
        m_pLight = light;
    } else {
        m_pLight = new Zelkor::ZKLight(); // its one reference is ours
    }
}

BLLight::~BLLight() {
    if (m_pLight)
        m_pLight->DecRef();
}

// The values go straight into the engine light, so anyone else holding that light sees them too. A
// null element changes nothing.
void BLLight::Load(TXMLNode* node) {
    if (!node)
        return;
    SetName(node->GetAttribute("Name", ""));
    m_pLight->SetType(node->GetChildInt("Type", 3));
    m_pLight->SetActive(node->GetChildBool("Active", false));
    m_pLight->SetPosition(node->GetChildVector3("Position", -610.0f, 16371.0f, -516.0f));
    m_pLight->SetDirection(node->GetChildVector3("Direction", 1.0f, -1.0f, 1.0f));
    const D3DXVECTOR3 color = node->GetChildVector3("Color", 0.0f, 0.0f, 0.0f);
    m_pLight->SetColor(color.x, color.y, color.z);
    m_pLight->SetStrength(node->GetChildFloat("Strength", 0.0f));
}

TXMLNode* BLLight::Save(TXMLNode* parent) {
    if (!parent)
        return nullptr;
    // Everything but the name is read back from the engine light, so a light that was moved or
    // turned since loading is saved as it stands now.
    TXMLNode* node = parent->AddChild("Light");
    node->SetAttribute("Name", m_strName);
    node->AddChildInt("Type", m_pLight->Type);
    node->AddChildInt("Active", m_pLight->Active ? 1 : 0);
    node->AddChildVector3("Position", m_pLight->Position);
    node->AddChildVector3("Direction", m_pLight->Direction);
    node->AddChildVector3("Color",
                          D3DXVECTOR3(m_pLight->Color.r, m_pLight->Color.g, m_pLight->Color.b));
    node->AddChildFloat("Strength", m_pLight->Strength);
    return node;
}
