// The remote-change guard: while a handler applies a change the peer made, the
// application's unit-creation flag is set, so the units answer that they are
// not network-controllable and send nothing back.
#pragma once

#include "Foundation/Base/BL_UnitRoster.h"

class BLNetRemoteChange {
public:
    explicit BLNetRemoteChange(bool active = true) : m_bActive(active && g_pUnitRoster) {
        if (m_bActive) {
            m_bWas = g_pUnitRoster->m_bUnitCreationFlag;
            g_pUnitRoster->m_bUnitCreationFlag = true;
        }
    }
    ~BLNetRemoteChange() {
        if (m_bActive && g_pUnitRoster)
            g_pUnitRoster->m_bUnitCreationFlag = m_bWas;
    }
    BLNetRemoteChange(const BLNetRemoteChange&) = delete;
    BLNetRemoteChange& operator=(const BLNetRemoteChange&) = delete;

    // Sets the flag again after an operation that clears it on its way out.
    void Renew() {
        if (m_bActive && g_pUnitRoster)
            g_pUnitRoster->m_bUnitCreationFlag = true;
    }

private:
    bool m_bActive;
    bool m_bWas = false;
};
