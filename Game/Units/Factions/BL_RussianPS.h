// The Russian power station (type 22, "RussianPS"): steam and lightning
// over it while it stands idle on screen, not during "A_Idle_3".
#pragma once

#include <string>

#include "Units/Factions/BL_FactionBuildings.h"
#include "Units/Types/BL_BuildingUnit.h"

class BLRussianPS : public BLBuildingUnit {
public:
    // Steam at the two steam frames, lightning at the two lightning frames.
    static constexpr int SlotCount = 4;

    explicit BLRussianPS(const std::string& name);
    ~BLRussianPS() override;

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
