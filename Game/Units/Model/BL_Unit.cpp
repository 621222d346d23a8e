// Stand-in: what a unit reads of its element, and its one saved reference.
#include "Units/Model/BL_Unit.h"

#include "Logic/Core/BL_Group.h"

void BLUnit::Load(TXMLNode* node) {
    m_Element.Keep(node);
    if (!node)
        return;
    m_sType = node->GetAttribute("Type", m_sType);
    m_iGroupNumber = node->GetChildInt("GroupNumber", m_iGroupNumber);
    m_iSecondGroupNumber = node->GetChildInt("GroupNumber2", m_iSecondGroupNumber);
    LoadId(node);
    m_bLevelUnit = true;
}

void BLUnit::ResolveReferences(TXMLNode* node) {
    TXMLNode* child = node ? node->FindChild("m_pGroup") : nullptr;
    if (!child)
        return;
    const std::uint32_t id = ParseId(child->GetAttribute("Id", NullObjectText));
    if (id != NoObject)
        m_pGroup = dynamic_cast<BLGroup*>(Find(id));
}
