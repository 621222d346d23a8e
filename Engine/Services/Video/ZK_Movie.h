// Video played into a texture (first form): a resource of its own type that
// follows device loss.
#pragma once

#include "Core/Base/ZK_Resource.h"

namespace Zelkor {

class ZKMovie : public ZKEngineResource {
public:
    void OnLostDevice() override {}
    void OnResetDevice() override {}
};

} // namespace Zelkor
