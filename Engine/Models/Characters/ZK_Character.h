// Characters and character entities (first form).
#pragma once

#include "Core/Base/ZK_Resource.h"

namespace Zelkor {

class ZKCharacter : public ZKEngineResource {};

class ZKCharacterEntity : public ZKEngineResource {};

} // namespace Zelkor
