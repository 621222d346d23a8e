// Stand-in: the animator of short-lived objects; runs nothing yet.
#pragma once

#include "App/Base/BL_Singleton.h"

class BLAnimator : public BLSingleton {
public:
    BLAnimator() { Attach(s_pInstance, this); }
    ~BLAnimator() override { Detach(s_pInstance, this); }
    virtual void Update(float) {}
    virtual void ClearDrawLists() {}
    // An object that goes before the animator is done with it leaves the lists.
    virtual void RemoveObject(const void*) {}
    virtual void Clear() {}
    virtual bool CheckEmpty() const { return true; }
    virtual void RenderFirstList() {}
    virtual void RenderSecondList() {}

    static inline BLAnimator* s_pInstance = nullptr;
};

inline BLAnimator*& g_pBLAnimator = BLAnimator::s_pInstance;
