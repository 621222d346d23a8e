// Stand-in: the network server object; receives nothing yet.
#pragma once

#include <string>

#include "App/Base/BL_Singleton.h"

class BLNetServer : public BLSingleton {
public:
    static constexpr int RunningState = 12;
    static constexpr int UnassignedId = -1;

    BLNetServer() { Attach(s_pInstance, this); }
    ~BLNetServer() override { Detach(s_pInstance, this); }
    virtual void Update() {}
    int GetState() const { return m_iState; }
    int GetRemotePeerId() const { return m_iRemotePeerId; }
    // A remote peer is connected.
    bool IsPeerAssigned() const { return m_iRemotePeerId != UnassignedId; }

    // Scripted: succeeds unless a test says otherwise.
    virtual bool Start(int /*port*/, int /*players*/, const std::string& /*data*/) {
        return s_bStartSucceeds;
    }
    static inline bool s_bStartSucceeds = true;

    int m_iState = 0;
    int m_iRemotePeerId = UnassignedId;
    int m_iSide = 1; // the local player's side value: 0 plays the humans

    static inline BLNetServer* s_pInstance = nullptr;
};

inline BLNetServer*& g_pBLNetServer = BLNetServer::s_pInstance;
