// Characters and character entities (first form).
#pragma once

#include "Core/ZK_Resource.h"

namespace Zelkor {

class ZKCharacter : public ZKEngineResource {};

class ZKCharacterEntity : public ZKEngineResource {};

}  // namespace Zelkor
