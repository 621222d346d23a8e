// What a player hears of the units' loops: the application's unit pass keeps
// each unit's players (its state loops and its movement loop) beside the unit
// and steps them right after the unit's update, from the plain wishes the
// unit records (BLUnit::m_LoopSounds, BLUnit::m_bMoving).
#pragma once

#include <map>
#include <memory>
#include <string>

#include "Presentation/Sound/BL_SoundManager.h"
#include "Presentation/Sound/BL_UnitSound.h"
#include "Units/Model/BL_Unit.h"

class SESoundProxy;

// A unit's movement loops: the three (ground, hard ground, water), cross-faded
// to the one under the unit.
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

// One unit's players; the unit holds them and drops them with itself.
struct BLUnitSoundPlayers : BLUnitShown {
    explicit BLUnitSoundPlayers(BLUnit* unit) : Move(unit) {}

    std::map<int, std::unique_ptr<BLUnitSound>> Loops; // by the unit's state event key
    BLUnitMoveSound Move;
};

namespace BLUnitSoundPass {

// The unit's players, made on first use.
BLUnitSoundPlayers& PlayersOf(BLUnit& unit);
// One step of dt seconds of the unit's movement loop, then of its state loops
// in key order, as the unit's update left its wishes.
void Step(BLUnit& unit, float dt);
// Whether the sound manager plays sounds where the unit stands.
bool Audible(const BLUnit& unit);

} // namespace BLUnitSoundPass
