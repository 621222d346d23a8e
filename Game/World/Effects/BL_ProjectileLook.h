// The looks of the flying projectiles: five models the application loads
// once with the common resources, each with one entity that every
// projectile of its kind moves to itself and draws.
#pragma once

#include <string>

#include "D3DX/Math/D3DX9Math.h"

class BLEntity;
class BLEffectSpawner;
class BLObject;

namespace BLProjectileLook {

// In the order the application loads the models.
enum Kind { Tracer, TankShell, Artillery, Grenade, Kamikaze, Count };

// Loads the .x model at a path below "Media/Textures" of the game root into the
// object and makes its one entity; false when the model does not load (the
// object stays empty).
bool Load(BLObject& object, const std::string& path);

// The entity of that kind, or null (no application, no such model).
BLEntity* Get(const BLEffectSpawner* app, int kind);

// Draws the look at a projectile's placement; "g_fAlphaFade" of the shared
// effect is set full first, since other effect meshes fade it.
void Draw(BLEntity& look, const D3DXVECTOR3& position, const D3DXVECTOR3& scale,
          const D3DXVECTOR3& rotation);

} // namespace BLProjectileLook
