// Stand-in: the game process with its local player and path worker.
#pragma once

#include "App/Base/BL_Singleton.h"

class BLPlayer;
class BLProcessWorker;

class BLGameProcess : public BLSingleton {
public:
    BLGameProcess() { Attach(s_pInstance, this); }
    ~BLGameProcess() override { Detach(s_pInstance, this); }
    virtual void UpdatePlayersOrders() {}
    virtual void UpdateAmbientSound() {}

    BLPlayer* m_pLocalPlayer = nullptr;
    BLProcessWorker* m_pWorker = nullptr;
    int m_iWaitCounter = 0; // the logic waits while above 0

    static inline BLGameProcess* s_pInstance = nullptr;
};

inline BLGameProcess*& g_pBLGameProcess = BLGameProcess::s_pInstance;
