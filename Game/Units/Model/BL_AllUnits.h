// Stand-in: the unit templates; none are loaded yet.
#pragma once

#include "App/Base/BL_Singleton.h"

class BLAllUnits : public BLSingleton {
public:
    BLAllUnits() { Attach(s_pInstance, this); }
    ~BLAllUnits() override { Detach(s_pInstance, this); }

    static inline BLAllUnits* s_pInstance = nullptr;
};

inline BLAllUnits*& g_pBLAllUnits = BLAllUnits::s_pInstance;
