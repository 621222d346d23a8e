// The power stations' shared body (the Russian and the Chinese one): steam at
// the two steam frames and lightning at the two lightning frames while the
// station stands idle on screen. Each class keeps its own loaded templates and
// hands them in.
#pragma once

#include <string>

#include "Units/Factions/BL_FactionAnimation.h"
#include "Units/Factions/BL_FactionBuildings.h"
#include "Units/Types/BL_BuildingUnit.h"

class BLPowerStation : public BLFactionAnimated<BLPowerStation, BLBuildingUnit> {
public:
    static constexpr int NoMotionValue = BLFactionBuildings::PowerStationNoMotion;
    static constexpr const auto& Motions = BLFactionBuildings::PowerStationMotions;
    static constexpr int SlotCount = 4;

    ~BLPowerStation() override;

    bool SetupVisuals() override;
    void Render(int pass, float ticks) override;

    void RemoveEffects();

    BLFactionBuildings::FrameEmitter m_Effects[SlotCount];

protected:
    // dropInThirdIdle: the effects go while "A_Idle_3" plays.
    BLPowerStation(const std::string& name, const char* className, int type, bool dropInThirdIdle,
                   int& steamTemplate, int& lightningTemplate);

private:
    bool m_bDropInThirdIdle;
    int& m_rSteamTemplate;
    int& m_rLightningTemplate;
};
