// A loaded sound (first form).
#pragma once

#include "Core/Base/ZK_Resource.h"

namespace Zelkor {

class ZKSoundFile : public ZKEngineResource {};

} // namespace Zelkor
