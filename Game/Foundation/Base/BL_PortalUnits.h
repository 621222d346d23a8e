// What the time portals ask of the match: the upgrade that prices a portal
// and the units that step out of one. The application object implements it.
#pragma once

#include "D3DX/Math/D3DX9Math.h"

class BLTimeGhost;
class BLUnit;
class BLUpgrade;

class BLPortalUnits {
public:
    // Null when no such upgrade is loaded.
    virtual const BLUpgrade* FindPortalUpgrade(int upgrade) const = 0;
    // The ghost's next unit steps out into its group (flashing the portal)
    // and walks off towards the ghost's end point.
    virtual void ReleaseGhostUnit(BLTimeGhost& ghost) = 0;
    // The returning hero, made for the player's main group and placed at the
    // nearest free point to the portal; null when none could be made.
    virtual BLUnit* CreateReturnHero(int unitType, int player, const D3DXVECTOR3& portal,
                                     float degrees) = 0;

protected:
    BLPortalUnits() = default;
    ~BLPortalUnits() = default;
};

// Set while the application object lives.
extern BLPortalUnits* g_pPortalUnits;
