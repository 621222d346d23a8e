// Stand-in: the animator of short-lived objects; runs nothing yet.
#pragma once

#include "App/Base/BL_Singleton.h"

class BLAnimator : public BLSingleton {
public:
    BLAnimator() { Attach(s_pInstance, this); }
    ~BLAnimator() override { Detach(s_pInstance, this); }
    virtual void Update(float) {}
    virtual void ClearDrawLists() {}

    static inline BLAnimator* s_pInstance = nullptr;
};

inline BLAnimator*& g_pBLAnimator = BLAnimator::s_pInstance;
