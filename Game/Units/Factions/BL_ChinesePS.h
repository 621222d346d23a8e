// The Chinese power station (type 47, "ChinesePS"): steam and lightning
// over it while it stands idle on screen.
#pragma once

#include <string>

#include "Units/Factions/BL_FactionBuildings.h"
#include "Units/Types/BL_BuildingUnit.h"

class BLChinesePS : public BLBuildingUnit {
public:
    // Steam at the two steam frames, lightning at the two lightning frames.
    static constexpr int SlotCount = 4;

    explicit BLChinesePS(const std::string& name);
    ~BLChinesePS() override;

    void FillAnimationTable() override;
    bool SetupVisuals() override;
    void Render(int pass, float ticks) override;
    int GetAnimationIndex(int slot) const override;
    bool HasAnimation(int slot) const override;

    void RemoveEffects();

    BLFactionBuildings::FrameEmitter m_Effects[SlotCount];
    static int s_iSteamTemplate;     // "HotAirBig.xml", -1 until loaded
    static int s_iLightningTemplate; // "LIGHTNING_01.xml", -1 until loaded
};
