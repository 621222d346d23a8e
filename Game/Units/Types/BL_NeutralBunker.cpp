// The neutral bunker: the bunker with its own animation table; a network
// client follows its born point every frame, since the host may move it.
#include "Units/Types/BL_NeutralBunker.h"

#include "Foundation/Base/BL_NetState.h"

BLNeutralBunker::BLNeutralBunker(const std::string& name) {
    m_sName = name;
    m_sClassName = name;
    BLBunkerUnit::CreateStateMachine();
    m_iUnitType = 51;
    m_iFootprintRadius = 2;
    BLNeutralBunker::FillAnimationTable();
}

void BLNeutralBunker::FillAnimationTable() {
    m_AnimationTable.assign(AnimationSlotCount, 0);
    m_AnimationTable[0] = 2; // A_Idle_1
}

bool BLNeutralBunker::Update(float ticks) {
    const bool result = BLBunkerUnit::Update(ticks);
    if (g_pNetState && g_pNetState->BLNetMode == 2)
        UpdateBornPoint();
    return result;
}

int BLNeutralBunker::GetAnimationIndex(int slot) const {
    if (slot < 0 || static_cast<std::size_t>(slot) >= m_AnimationTable.size())
        return NoMotion;
    return m_AnimationTable[static_cast<std::size_t>(slot)];
}
