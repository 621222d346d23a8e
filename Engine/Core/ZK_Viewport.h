// Viewports, render targets and the selection test (first form).
#pragma once

#include <cstdint>

#include "Direct3D/D3D9.h"

namespace Zelkor {

class ZKSurface;

// The projection numbers of a screen rectangle (data members only here; the
// operations belong with the render targets).
class ZKViewport {
public:
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
    float CenterX = 0;
    float CenterY = 0;
    float Height = 0;
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    float Width = 0;
    float HalfWidth = 0;
    float HalfHeight = 0;
    std::int32_t RefCount = 0;
};

class ZKRenderTarget {
public:
    ZKSurface* Surface = nullptr;
};

class ZKSelectionTest {
public:
    // Frees the result list (the engine calls this at shutdown).
    void FreeResults() {}
};

}  // namespace Zelkor
