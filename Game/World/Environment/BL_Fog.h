// Stand-in: the scene fog; SetEnabled is the application's (BL_FogEnable.cpp).
#pragma once

class BLFog {
public:
    void SetEnabled(bool enabled);
    bool m_bEnabled = false;
};
