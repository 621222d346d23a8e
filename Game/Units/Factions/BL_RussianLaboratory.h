// The Russian laboratory (type 20, "RussianLaboratory"): a lightning over it
// while it stands idle on screen, not during "A_Idle_3".
#pragma once

#include <string>

#include "Units/Factions/BL_FactionBuildings.h"
#include "Units/Types/BL_BuildingUnit.h"

class BLRussianLaboratory : public BLBuildingUnit {
public:
    explicit BLRussianLaboratory(const std::string& name);
    ~BLRussianLaboratory() override;

    void FillAnimationTable() override;
    bool SetupVisuals() override;
    void Render(int pass, float ticks) override;
    int GetAnimationIndex(int slot) const override;
    bool HasAnimation(int slot) const override;

    BLFactionBuildings::FrameEmitter m_Lightning;
    static int s_iLightningTemplate; // "LIGHTNING_01.xml", -1 until loaded
};
