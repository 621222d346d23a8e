// What the civilians of each side share. The Russian civilian and professor
// have one table and never fight; the Chinese old man and peasant have
// another and fire a tracer every 0.5 s of an attack animation from 0.2 s on.
#pragma once

#include <vector>

#include "D3DX/Math/D3DX9Math.h"

class BLUnit;

namespace BLCivilians {

constexpr int UnarmedNoMotion = 8;
constexpr int ArmedNoMotion = 13;
constexpr float ArmedShotTime = 0.2f;
constexpr float ArmedShotPeriod = 0.5f;

void FillUnarmedTable(std::vector<int>& table);
void FillArmedTable(std::vector<int>& table);
// Render's automatic fire of the armed ones, pass 0.
void Shoot(BLUnit& unit, int pass, float ticks, const D3DXMATRIX* weaponFrame, float& shotTimer);

} // namespace BLCivilians
