// Stand-in: the mine-laying vehicle base until mine laying exists.
#pragma once

#include "Units/Types/BL_BigUnit.h"

class SEMinenUnit : public BLBigUnit {};
