// Viewports, render targets and the selection test (first form).
#pragma once

#include <cstdint>

#include "Direct3D/D3D9.h"

namespace Zelkor {

class ZKSurface;
class ZKViewport;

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
