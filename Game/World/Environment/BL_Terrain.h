// Stand-in: the terrain; none is made by the level load yet.
#pragma once

#include "App/Base/BL_Singleton.h"

class BLTerrain : public BLSingleton {
public:
    BLTerrain() { Attach(s_pInstance, this); }
    ~BLTerrain() override { Detach(s_pInstance, this); }
    virtual void UpdateDecals(int) {}

    static inline BLTerrain* s_pInstance = nullptr;
};

inline BLTerrain*& g_pBLTerrain = BLTerrain::s_pInstance;
