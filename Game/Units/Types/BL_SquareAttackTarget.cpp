// Area targets in saved games and the end of their wait for a first attacker.
#include "Units/Types/BL_SquareAttackTarget.h"

#include <cstdint>

#include "Foundation/Data/TXMLDoc.h"
#include "Simulation/Core/BL_AI.h"

namespace {

// Gives -1 while there is no logic core. A target made then also stores -1, so the two still
// compare equal until a core exists.
int LogicFrame() {
    return g_pBLAI ? g_pBLAI->m_iFrameCounter : -1;
}

} // namespace

BLSquareAttackTarget::BLSquareAttackTarget() {
    m_sClassName = "BLSquareAttackTarget";
    m_iUnitKind = BLUnitKind::AreaTarget;
    m_iSpeciesState = 6;
    m_iVisibleBits = 3;
    m_iMadeInFrame = LogicFrame();
}

// Listed attackers alone keep the target in use, whatever its age. Without them, a target made in
// frame 500 is in use through frame 500 and free from 501. AddAttacker clears the waiting flag, so
// once the last attacker is removed the target is free at once, even within frame 500.
bool BLSquareAttackTarget::IsInUse() const {
    if (!Attackers.empty())
        return true;
    return m_bWaitForFirstAttacker && m_iMadeInFrame == LogicFrame();
}

TXMLNode* BLSquareAttackTarget::SaveState(TXMLNode* parent) {
    if (!parent)
        return nullptr;
    TXMLNode* node = parent->AddChild("Unit");
    TXMLNode* state = node->AddChild("State");
    state->AddChildBool("m_bWaitForFirstAttacker", m_bWaitForFirstAttacker);
    state->AddChildVector3("mTargetPos", GetPosition());
    state->AddChildInt("m_enActive", GetActiveState());
    SaveId(state);
    TXMLNode* attackers = state->AddChild("Attackers");
    for (const BLUnit* attacker : Attackers)
        attackers->AddChild("Attacker")->SetAttribute("id", attacker->GetIdString());
    return node;
}

void BLSquareAttackTarget::LoadState(TXMLNode* node) {
    TXMLNode* state = node ? node->FindChild("State") : nullptr;
    if (!state)
        return;
    // Each value read here falls back to the current one when its element is absent. The frame of
    // making is not saved: a loaded target keeps the frame set by its constructor, so a restored
    // waiting flag counts only in that frame.
    m_bWaitForFirstAttacker =
        state->GetChildBool("m_bWaitForFirstAttacker", m_bWaitForFirstAttacker);
    const D3DXVECTOR3 p = GetPosition();
    SetPosition(state->GetChildVector3("mTargetPos", p.x, p.y, p.z));
    SetActiveState(state->GetChildInt("m_enActive", GetActiveState()));
    LoadId(state);
}

void BLSquareAttackTarget::ResolveReferences(TXMLNode* node) {
    TXMLNode* state = node ? node->FindChild("State") : nullptr;
    TXMLNode* attackers = state ? state->FindChild("Attackers") : nullptr;
    if (!attackers)
        return;
    // Entries go straight into the list instead of through AddAttacker, so the waiting flag keeps
    // its loaded value. An id that names an object other than a unit fails the cast and is
    // skipped.
    for (TXMLNode* entry = attackers->FindChild("Attacker"); entry;
         entry = attackers->FindNextChild(entry, "Attacker")) {
        const std::uint32_t id = ParseId(entry->GetAttribute("id", NullObjectText));
        if (id == NoObject)
            continue;
        if (auto* unit = dynamic_cast<BLUnit*>(Find(id)))
            Attackers.push_back(unit);
    }
}
