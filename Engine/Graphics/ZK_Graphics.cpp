// The 2D drawing object's target surface, its lock and its clip rectangle.
#include "Graphics/ZK_Graphics.h"

#include "Rendering/Textures/ZK_Surface.h"

namespace Zelkor {

void ZKGraphics::SetTargetSurface(ZKSurface* surface) {
    TargetSurface = surface;
    TargetWidth = surface ? static_cast<int>(surface->GetWidth()) : 0;
    TargetHeight = surface ? static_cast<int>(surface->GetHeight()) : 0;
    SetClip(0, 0, TargetWidth - 1, TargetHeight - 1);
}

void* ZKGraphics::LockTargetSurface() {
    if (!TargetSurface)
        return nullptr;
    int pitch = 0;
    void* bits = TargetSurface->Lock(&pitch);
    if (bits)
        TargetBits = bits;
    TargetPitch = pitch;
    return bits;
}

void ZKGraphics::UnlockTargetSurface() {
    if (TargetSurface)
        TargetSurface->Unlock();
}

void ZKGraphics::SetClip(int left, int top, int right, int bottom) {
    ClipMinX = static_cast<float>(left);
    ClipMinY = static_cast<float>(top);
    ClipMaxX = static_cast<float>(right);
    ClipMaxY = static_cast<float>(bottom);
}

} // namespace Zelkor
