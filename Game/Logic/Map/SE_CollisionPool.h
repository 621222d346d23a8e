// Stand-in: the units' collision pool.
#pragma once

class SECollisionPool {
public:
    virtual ~SECollisionPool() = default;
    virtual void Clear(int) {}
    virtual void Solve() {}
    virtual void AddUnit(class BLUnit*) {}
};
