// The civilians' shared tables and the armed ones' fire (BL_Civilians.h).
#include "Units/Factions/BL_Civilians.h"

#include "Units/Factions/BL_FactionAnimation.h"
#include "Units/Factions/BL_FactionShot.h"
#include "Units/Model/BL_Unit.h"

namespace {

constexpr float TracerSpeed = 8000.0f;
constexpr float TracerLift = 100.0f;
constexpr float TracerScale = 0.5f;
constexpr float FlashScale = 1.7f;
constexpr float TicksPerSecond = 60.0f;

} // namespace

void BLCivilians::FillUnarmedTable(std::vector<int>& table) {
    BLFactionAnimation::Fill(
        table, UnarmedNoMotion,
        {{0, 4}, {1, 3}, {3, 6}, {4, 5}, {5, 7}, {6, 4}, {7, 4}, {14, 2}, {15, 1}, {16, 0}});
}

void BLCivilians::FillArmedTable(std::vector<int>& table) {
    BLFactionAnimation::Fill(table, ArmedNoMotion,
                             {{0, 9},
                              {1, 8},
                              {2, 7},
                              {3, 12},
                              {4, 11},
                              {5, 4},
                              {6, 9},
                              {7, 9},
                              {10, 6},
                              {11, 0},
                              {12, 10},
                              {13, 1},
                              {14, 5},
                              {15, 3},
                              {16, 2}});
}

void BLCivilians::Shoot(BLUnit& unit, int pass, float ticks, const D3DXMATRIX* weaponFrame,
                        float& shotTimer) {
    if (!BLFactionShot::MayShoot(unit, pass) || !weaponFrame)
        return;
    if (!BLFactionShot::ShotDue(unit, shotTimer, ticks / TicksPerSecond, ArmedShotTime))
        return;
    BLFactionShot::FireTracer(unit, BLFactionShot::FramePosition(*weaponFrame),
                              BLFactionShot::AimPoint(unit, TracerLift), TracerSpeed,
                              D3DXVECTOR3(TracerScale, TracerScale, TracerScale));
    BLFactionShot::ShowMuzzle(unit, *weaponFrame, FlashScale);
    shotTimer = ArmedShotPeriod;
}
