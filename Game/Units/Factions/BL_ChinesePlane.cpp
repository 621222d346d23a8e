// The transport plane's table.
#include "Units/Factions/BL_ChinesePlane.h"

#include "Units/Factions/BL_FactionAnimation.h"

BLChinesePlane::BLChinesePlane(const std::string& name) {
    m_sName = name;
    m_sClassName = "BLChinesePlane";
    BLUnit::CreateStateMachine();
    m_iUnitType = 50;
    m_iFootprintRadius = 1;
    m_iUnitKind = BLUnitKind::Vehicle;
    m_iSpeciesState = 4;
    FillAnimationTable();
}

void BLChinesePlane::FillAnimationTable() {
    BLFactionAnimation::Fill(m_AnimationTable, NoMotionValue,
                             {{0, 0}, {5, 11}, {6, 10}, {7, 9}, {14, 2}, {15, 1}});
}

int BLChinesePlane::GetAnimationIndex(int slot) const {
    return BLFactionAnimation::Index(m_AnimationTable, slot, NoMotionValue);
}

bool BLChinesePlane::HasAnimation(int slot) const {
    return BLFactionAnimation::Has(m_AnimationTable, slot, NoMotionValue);
}
