// Looping sounds bound to positioned owners, a unit's or a stop-time zone's.
#pragma once

#include "Presentation/Sound/BL_SoundManager.h"

class SEPositionedObject;
class SESoundProxy;

// One loop bound to a positioned owner (a unit, a stop-time zone): it fades in
// while the owner wants it and is on screen, fades out otherwise, and holds a
// proxy only while its volume is above 0.
class BLUnitSound {
public:
    // A copy of a ready key; a unit's own sound of an event has the key
    // (type id, no effect, 0, event, 0).
    BLUnitSound(const BLSoundKey& key, SEPositionedObject* owner);
    ~BLUnitSound();
    BLUnitSound(const BLUnitSound&) = delete;
    BLUnitSound& operator=(const BLUnitSound&) = delete;

    // One fade step of dt seconds; makes, moves or releases the proxy.
    void Update(float dt);
    void Release();

    SEPositionedObject* m_pOwner = nullptr;
    BLSoundKey m_Key;
    float m_fVolume = 0.0f;
    bool m_bActive = false;
    SESoundProxy* m_pProxy = nullptr;
};
