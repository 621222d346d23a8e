// The proximity mine (type 15, "RussianMine"), which both carriers lay: it is
// unseen by other players, never a target, and goes off when an enemy unit
// comes within reach, dealing area damage. The Chinese mine (type 32) is the
// same under another type id.
#pragma once

#include <string>

#include "Units/Factions/BL_FactionAnimation.h"
#include "Units/Model/BL_Unit.h"

class BLRussianMine : public BLFactionAnimated<BLRussianMine, BLUnit> {
public:
    static constexpr int NoMotionValue = 4;
    static constexpr int MessageExplosion = 91;
    // The artillery explosion with smoke trails, as message 91 names it.
    static constexpr int ExplosionType = 3;
    // The mine looks for victims on every fifth logic frame.
    static constexpr int TriggerPeriod = 5;
    static constexpr BLMotionEntry Motions[] = {{0, 2}, {14, 0}};

    explicit BLRussianMine(const std::string& name);

    void CreateStateMachine() override;
    bool SetupVisuals() override;
    void OnKilled() override;
    bool UpdateAutoAttack() override;
    int GetSpeciesLevel() const override { return 0; }
    // The peer learns of the mine first, then that it is no target (message
    // 194): only now are its player and network id known.
    void AnnounceOnNetwork() override;

    // Whether the unit sets the mine off: a live unit of a player the mine's
    // player does not count as an ally, not carried, not a mine, whose edge
    // comes within twice the mine's radius.
    bool IsTriggeredBy(const BLUnit& unit) const;
};
