// The neutral bunker (type 51): a garrison building of the neutral side that
// any infantry can occupy; whoever enters it empty takes it over. Everything
// but its animation table and its per-frame born point on a network client
// is the bunker's. The neutral cover (SE_NeutralCover.h) builds on it.
#pragma once

#include <string>

#include "Units/Types/BL_BunkerUnit.h"

class BLNeutralBunker : public BLBunkerUnit {
public:
    explicit BLNeutralBunker(const std::string& name);
    ~BLNeutralBunker() override = default;

    void FillAnimationTable() override;
    bool Update(float ticks) override;
    int GetAnimationIndex(int slot) const override;
};
