// Stand-in: the network client object; receives nothing yet.
#pragma once

#include <string>

#include "App/Base/BL_Singleton.h"

class BLNetClient : public BLSingleton {
public:
    static constexpr int RunningState = 10;
    static constexpr int UnassignedId = -1;

    BLNetClient() { Attach(s_pInstance, this); }
    ~BLNetClient() override { Detach(s_pInstance, this); }
    virtual void Update() {}
    int GetState() const { return m_iState; }
    int GetRemotePeerId() const { return m_iRemotePeerId; }
    // A remote peer is connected.
    bool IsPeerAssigned() const { return m_iRemotePeerId != UnassignedId; }

    // Scripted: succeeds unless a test says otherwise.
    virtual bool Connect(const std::string& /*host*/, int /*port*/) { return s_bConnectSucceeds; }
    static inline bool s_bConnectSucceeds = true;

    int m_iState = 0;
    int m_iRemotePeerId = UnassignedId;
    int m_iSide = 1; // the local player's side value: 0 plays the humans

    static inline BLNetClient* s_pInstance = nullptr;
};

inline BLNetClient*& g_pBLNetClient = BLNetClient::s_pInstance;
