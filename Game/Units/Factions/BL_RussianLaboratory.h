// The Russian laboratory (type 20, "RussianLaboratory"): a lightning over it
// while it stands idle on screen, not during "A_Idle_3".
#pragma once

#include <string>

#include "Units/Factions/BL_FactionAnimation.h"
#include "Units/Factions/BL_FactionBuildings.h"
#include "Units/Types/BL_BuildingUnit.h"

class BLRussianLaboratory : public BLFactionAnimated<BLRussianLaboratory, BLBuildingUnit> {
public:
    static constexpr int NoMotionValue = BLFactionBuildings::ProductionNoMotion;
    static constexpr const auto& Motions = BLFactionBuildings::ProductionMotions;

    explicit BLRussianLaboratory(const std::string& name);
    ~BLRussianLaboratory() override;

    bool SetupVisuals() override;
    void Render(int pass, float ticks) override;

    BLFactionBuildings::FrameEmitter m_Lightning;
    static int s_iLightningTemplate; // "LIGHTNING_01.xml", -1 until loaded
};
