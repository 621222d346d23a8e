// Depth and stencil state setters (first form).
#pragma once

namespace Zelkor {

class ZKDepthBuffer {};

class ZKStencilBuffer {
public:
    int StencilDepth = 0;
};

}  // namespace Zelkor
