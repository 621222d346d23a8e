// 2D drawing (first form): the target surface with its clip rectangle, locking
// of the target, and the current drawing colour (0xRRGGBBAA).
#pragma once

#include <cstdint>

namespace Zelkor {

class ZKSurface;

class ZKGraphics {
public:
    void SetTargetSurface(ZKSurface* surface);
    ZKSurface* GetTargetSurface() const { return TargetSurface; }
    void* LockTargetSurface();
    void UnlockTargetSurface();
    void SetClip(int left, int top, int right, int bottom);
    void SetColor(std::uint32_t color) { Color = color; }
    static std::uint32_t MakeColor(int red, int green, int blue) {
        return (static_cast<std::uint32_t>(red) << 24) | (static_cast<std::uint32_t>(green) << 16) |
               (static_cast<std::uint32_t>(blue) << 8) | 255u;
    }

    ZKSurface* TargetSurface = nullptr;
    int TargetWidth = 0;
    int TargetHeight = 0;
    void* TargetBits = nullptr;
    int TargetPitch = 0;
    float ClipMinX = 0, ClipMinY = 0, ClipMaxX = 0, ClipMaxY = 0;
    std::uint32_t Color = 0;
};

} // namespace Zelkor
