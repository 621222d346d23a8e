// Depth and stencil state setters: small enumerations mapped onto Direct3D
// render states, each sent through the engine's render-state cache.
#pragma once

#include <cstdint>

namespace Zelkor {

class ZKDepthBuffer {
public:
    // 0 never ... 7 always (Direct3D compare value minus 1); others change nothing.
    void SetCompareFunction(int function);
    // 0 off; 1 and 2 z-buffering; others change nothing.
    void SetMode(int mode);
    void SetWriteEnable(int value);
};

class ZKStencilBuffer {
public:
    void SetState(int value);
    void SetTwoSided(int value);
    void SetFunc(int compare);
    void SetCCWFunc(int compare);
    void SetReference(int value);
    void SetMask(std::uint32_t value);
    void SetWriteMask(std::uint32_t value);
    void SetFail(int operation);
    void SetCCWFail(int operation);
    void SetZFail(int operation);
    void SetCCWZFail(int operation);
    void SetPass(int operation);
    void SetCCWPass(int operation);

    // Direct3D compare value of a compare argument: 0-6 give 1-7, the rest 8 (always).
    static std::uint32_t CompareValue(int compare);
    // Direct3D stencil operation of an operation argument: 1-8 as is, the rest keep.
    static std::uint32_t OperationValue(int operation);

    std::int32_t StencilDepth = 0;
    std::int32_t DecrementOp = 0;
    std::int32_t IncrementOp = 0;
};

} // namespace Zelkor
