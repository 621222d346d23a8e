// High-dynamic-range post-processing (first form).
#pragma once

namespace Zelkor {

class ZKHighDynamicRange {
public:
    // Frees the render targets and gives back the texture resource.
    void Free() {}
};

} // namespace Zelkor
