// Looping 3D sounds of units and other positioned objects. BLUnitSound is one
// loop bound to its owner: it fades in while the owner wants it and is on
// screen, fades out otherwise, and holds a sound proxy only while its volume
// is above 0. BLUnitMoveSound holds a unit's three movement loops (ground,
// hard ground, water) and cross-fades to the one under the unit.
#pragma once

#include <string>

#include "World/Sound/BL_SoundManager.h"

class BLUnit;
class SEPositionedObject;
class SESoundProxy;

class BLUnitSound {
public:
    // The unit's own sound of the event: key (type id, no effect, 0, event, 0).
    BLUnitSound(BLUnit* unit, int event);
    // A copy of a ready key, for any positioned owner.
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

class BLUnitMoveSound {
public:
    // Events of the three grounds: "move", "asphaltmove", "watermove".
    static constexpr int Events[3] = {9, 10, 11};

    explicit BLUnitMoveSound(BLUnit* unit) : m_pUnit(unit) {}
    ~BLUnitMoveSound() { Release(); }
    BLUnitMoveSound(const BLUnitMoveSound&) = delete;
    BLUnitMoveSound& operator=(const BLUnitMoveSound&) = delete;

    // One cross-fade step of dt seconds.
    void Update(float dt);
    // 0 ground, 1 hard ground, 2 water, under the unit.
    int GetSurfaceIndex() const;
    void Release();

    // Whether a terrain texture name is hard ground (holds "asphalt" or
    // "rock" in any case); remembered per name for the program's life.
    static bool IsHardGround(const std::string& textureName);

    struct Slot {
        SESoundProxy* Proxy = nullptr;
        float Volume = 0.0f;
        BLSoundKey Key; // what the proxy plays
    };
    BLUnit* m_pUnit = nullptr;
    Slot m_Slots[3];
    bool m_bMoving = false;
};
