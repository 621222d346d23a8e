// The neutral train (type 52, "Train"): a plain unit with its own type,
// footprint and species and the default unit graph.
#pragma once

#include <string>

#include "Units/Model/BL_Unit.h"

class BLTrain : public BLUnit {
public:
    explicit BLTrain(const std::string& name);
};
