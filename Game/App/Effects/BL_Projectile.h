// Stand-in: a projectile of the application's effect list.
#pragma once

class BLUnit;

class BLProjectile {
public:
    virtual ~BLProjectile() = default;
    virtual void Update() {}
    // Back to its pool, or deleted.
    virtual void Release() { delete this; }

    bool m_bHit = false; // finished
    BLUnit* m_pTargetUnit = nullptr;
    BLUnit* m_pShooter = nullptr;
    int m_iAttackerType = 0;
};
