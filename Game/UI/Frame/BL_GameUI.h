// Stand-in: the game interface; draws nothing yet.
#pragma once

#include "App/Base/BL_Singleton.h"

class BLMiniMap;

class BLGameUI : public BLSingleton {
public:
    BLGameUI() { Attach(s_pInstance, this); }
    ~BLGameUI() override { Detach(s_pInstance, this); }
    virtual bool IsPaused() const { return false; }
    virtual int GetState() const { return 0; }
    virtual void FreeLoadingScreen() {}

    BLMiniMap* m_pMiniMap = nullptr;

    static inline BLGameUI* s_pInstance = nullptr;
};

inline BLGameUI*& g_pBLGameUI = BLGameUI::s_pInstance;
