// A unit's movement loops. BLUnitMoveSound holds the three (ground, hard
// ground, water) and cross-fades to the one under the unit; the unit's other
// loops are BLUnitSound (Presentation/Sound/BL_UnitSound.h).
#pragma once

#include <string>

#include "Presentation/Sound/BL_SoundManager.h"
#include "Presentation/Sound/BL_UnitSound.h"

class BLUnit;
class SESoundProxy;

// A unit's own loop of the event: key (type id, no effect, 0, event, 0).
BLSoundKey UnitSoundKey(const BLUnit& unit, int event);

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
