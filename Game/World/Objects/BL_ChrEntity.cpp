// Stand-in: what a unit body reads of its element.
#include "World/Objects/BL_ChrEntity.h"

#include "App/Data/TXMLDoc.h"

void BLChrEntity::Load(TXMLNode* element) {
    if (!element)
        return;
    m_Name = element->GetAttribute("Name", "");
    m_CharacterName = element->GetAttribute("CharacterName", "");
    m_vPosition = element->GetChildVector3("Position", 0.0f, 0.0f, 0.0f);
    m_vRotation = element->GetChildVector3("Rotation", 0.0f, 0.0f, 0.0f);
    m_vScale = element->GetChildVector3("Scale", 1.0f, 1.0f, 1.0f);
    m_bMovable = element->GetChildBool("Movable", false);
    m_fCurrentAnimSpeed = element->GetChildFloat("CurrentAnimSpeed", 1.0f);
    m_fRotationSpeed = element->GetChildFloat("RotationSpeed", 10.0f);
    m_fVelocity = element->GetChildFloat("Velocity", 10.0f);
    m_fVelocityNet = element->GetChildFloat("VelocityNet", -1.0f);
}
