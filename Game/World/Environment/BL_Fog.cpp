// The scene fog's element and its hand-over to the engine fog.
#include "World/Environment/BL_Fog.h"

#include "Foundation/Data/TXMLDoc.h"
#include "Core/Engine/ZK_Engine.h"

void BLFog::Load(TXMLNode* node) {
    // Without an element the current values stay. Otherwise missing children take the defaults
    // here, and nothing reaches the engine fog until Apply runs.
    if (!node)
        return;
    m_iColor = node->GetChildInt("Color", DefaultColor);
    m_fNearDistance = node->GetChildFloat("NearDistance", 2800.0f);
    m_fFarDistance = node->GetChildFloat("FarDistance", 27000.0f);
    m_iState = node->GetChildBool("State", false) ? 1 : 0;
}

TXMLNode* BLFog::Save(TXMLNode* parent) {
    if (!parent)
        return nullptr;
    TXMLNode* node = parent->AddChild("Fog");
    node->AddChildInt("Color", m_iColor);
    node->AddChildFloat("NearDistance", m_fNearDistance);
    node->AddChildFloat("FarDistance", m_fFarDistance);
    // The switch is written as 0 or 1, whatever non-zero value the field holds.
    node->AddChildInt("State", m_iState ? 1 : 0);
    return node;
}

void BLFog::Apply() {
    Zelkor::ZK.Fog.SetColor(std::uint32_t(m_iColor));
    // The range is passed on in the order near, far.
    Zelkor::ZK.Fog.SetRange(m_fNearDistance, m_fFarDistance);
    Zelkor::ZK.Fog.SetState(m_iState);
}
