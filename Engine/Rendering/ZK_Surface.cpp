// Surface description, size and locking.
#include "Rendering/ZK_Surface.h"

#include "Core/ZK_Engine.h"

namespace Zelkor {

// Wraps one Direct3D surface pointer and checks it before each use, so an empty wrapper answers
// with an error code, 0 or null. Release gives up the reference and clears the pointer, which
// makes a second call harmless. A successful Lock must be followed by Unlock.
void ZKSurface::Release() {
    if (Surface)
        Surface->Release();
    Surface = nullptr;
}

HRESULT ZKSurface::GetDescription(D3DSURFACE_DESC* description) const {
    if (!Surface)
        return D3DERR_INVALIDCALL;
    return Surface->GetDesc(description);
}

long ZKSurface::GetWidth() const {
    D3DSURFACE_DESC description{};
    if (!Surface || FAILED(Surface->GetDesc(&description)))
        return 0;
    return static_cast<long>(description.Width);
}

long ZKSurface::GetHeight() const {
    D3DSURFACE_DESC description{};
    if (!Surface || FAILED(Surface->GetDesc(&description)))
        return 0;
    return static_cast<long>(description.Height);
}

void* ZKSurface::Lock(int* pitch) {
    if (!Surface)
        return nullptr;
    D3DLOCKED_RECT locked{};
    HRESULT result = Surface->LockRect(&locked, nullptr, 0);
    if (FAILED(result)) {
        if (ZK.Settings.LogEnabled)
            ZK.LogMessage(3, "File: %s\nLine: %d\nError: %s\n", "..\\..\\Rendering\\ZK_Surface",
                          __LINE__, ZK.GetErrorString(result));
        return nullptr;
    }
    // The pitch is the byte distance between rows and can exceed the width times the pixel size,
    // so step rows by it.
    if (pitch)
        *pitch = locked.Pitch;
    return locked.pBits;
}

HRESULT ZKSurface::Unlock() {
    // Without a surface this returns 0, which is S_OK.
    if (!Surface)
        return 0;
    return Surface->UnlockRect();
}

}  // namespace Zelkor
