// The Chinese power station (type 47, "ChinesePS"): steam and lightning
// over it while it stands idle on screen.
#pragma once

#include <string>

#include "Units/Factions/BL_PowerStation.h"

class BLChinesePS : public BLPowerStation {
public:
    explicit BLChinesePS(const std::string& name);

    static int s_iSteamTemplate;     // "HotAirBig.xml", -1 until loaded
    static int s_iLightningTemplate; // "LIGHTNING_01.xml", -1 until loaded
};
