// The units and players as the world's fires, shots, shields and fog of war
// ask about them: the targetable units near a point, the alert of a passing
// shot, the local side, alliances, and who sees or shows himself. The
// application object implements it.
#pragma once

#include <functional>
#include <vector>

#include "D3DX/Math/D3DX9Math.h"

struct BLFogViewer;
struct BLRevealedArea;
class BLUnit;

class BLWorldUnits {
public:
    // Calls visit for each unit in the world, targetable, within the radius
    // of the point on the ground plane. The units are taken before the first
    // call and each is tested just before its own: a visit may change them.
    virtual void ForEachTargetWithinXZ(const D3DXVECTOR3& point, float radius,
                                       const std::function<void(BLUnit*)>& visit) = 0;
    // A shot passed from the point back to the previous one: the units near
    // its path take notice.
    virtual void AlertUnitsNearSegment(const D3DXVECTOR3& point, const D3DXVECTOR3& previous,
                                       float distance) = 0;
    // The local player's combat side; 0 without a match.
    virtual int LocalCombatSide() const = 0;
    // Whether the player of that number counts the owner as an ally; false
    // without a match or such a player.
    virtual bool IsPlayerAllyOf(int player, int owner) const = 0;
    // The sight circles of the side's units (range 2: every side's) and the
    // areas where an enemy attacking the local side gives himself away.
    virtual void CollectFogViewers(int range, int localSide, std::vector<BLFogViewer>& viewers,
                                   std::vector<BLRevealedArea>& revealed) = 0;

protected:
    BLWorldUnits() = default;
    ~BLWorldUnits() = default;
};

// Set while the application object lives.
extern BLWorldUnits* g_pWorldUnits;
