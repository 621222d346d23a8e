// Stand-in: the level's mission.
#pragma once

#include "App/Base/BL_Singleton.h"

class BLMission : public BLSingleton {
public:
    BLMission() { Attach(s_pInstance, this); }
    ~BLMission() override { Detach(s_pInstance, this); }
    virtual void Init() {}
    virtual void OnStart() {}

    static inline BLMission* s_pInstance = nullptr;
};

inline BLMission*& g_pBLMission = BLMission::s_pInstance;
