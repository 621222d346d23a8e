// Stand-in: the particle-system manager; owns nothing yet.
#pragma once

#include "App/Base/BL_Singleton.h"

class BLParticleSystemManager : public BLSingleton {
public:
    BLParticleSystemManager() { Attach(s_pInstance, this); }
    ~BLParticleSystemManager() override { Detach(s_pInstance, this); }
    void Update(float) {}

    static inline BLParticleSystemManager* s_pInstance = nullptr;
};

inline BLParticleSystemManager*& g_pBLParticleSystemManager = BLParticleSystemManager::s_pInstance;
