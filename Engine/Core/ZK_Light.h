// Lights and the scene light list (first form: the engine object owns a list).
#pragma once

namespace Zelkor {

class ZKLightList {
public:
    void Clear() {}
};

}  // namespace Zelkor
