// The Russian power station (type 22, "RussianPS"): steam and lightning
// over it while it stands idle on screen, not during "A_Idle_3".
#pragma once

#include <string>

#include "Units/Factions/BL_PowerStation.h"

class BLRussianPS : public BLPowerStation {
public:
    explicit BLRussianPS(const std::string& name);

    static int s_iSteamTemplate;     // "HotAirBig.xml", -1 until loaded
    static int s_iLightningTemplate; // "LIGHTNING_01.xml", -1 until loaded
};
