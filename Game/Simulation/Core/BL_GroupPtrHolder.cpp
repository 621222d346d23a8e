// The serializer's holder of a group reference member. It casts through the
// group class, so it is made where that class is known.
#include <memory>

#include "Foundation/Base/BL_VarSerializer.h"
#include "Simulation/Core/BL_Group.h"

std::unique_ptr<BLVarSerializer::IBLVarSaver>
BLVarSerializer::MakeGroupPtrHolder(BLGroup** member) {
    return std::make_unique<BLReferenceHolder>(std::make_unique<TBLVarCaster<BLGroup>>(member));
}
