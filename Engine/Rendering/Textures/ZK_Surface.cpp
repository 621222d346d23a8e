// Surface creation, description, size and locking; fitting to the device by a
// scaled drawing through the 2D drawing object.
#include "Rendering/Textures/ZK_Surface.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "Core/Engine/ZK_Engine.h"
#include "Rendering/Textures/ZK_Texture.h"

namespace Zelkor {

namespace {

// The module path and call-site numbers the Direct3D failure lines name.
constexpr const char* ModulePath = "..\\..\\Rendering\\ZK_Surface";
constexpr int CreateSite = 20;
constexpr int LockSite = 58;

} // namespace

// The holder ends empty on bad sizes, a missing device or a failed creation alike, and the
// constructor has no way to report it. Code that makes a surface therefore has to test Surface as
// well as the pointer to the holder, as Rescale does.
ZKSurface::ZKSurface(long width, long height, D3DFORMAT format) {
    if (width <= 0 || height <= 0 || !ZK.Device)
        return;
    HRESULT result =
        ZK.Device->CreateOffscreenPlainSurface(static_cast<UINT>(width), static_cast<UINT>(height),
                                               format, D3DPOOL_SCRATCH, &Surface, nullptr);
    if (FAILED(result)) {
        Surface = nullptr;
        ZK.LogD3DFailure(ModulePath, CreateSite, result);
    }
}

// Drops this holder's reference and clears the pointer, so a second call does nothing. The
// destructor is defaulted and does not do this.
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

// The size is asked of Direct3D on each call instead of being stored, so it stays right after
// Rescale has swapped the surface underneath. An empty holder or a failed query gives 0.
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

// Locks the whole surface for reading and writing. The pitch is the byte distance between rows and
// may exceed the width; it is written only on success. A non-null result must be paired with
// Unlock.
void* ZKSurface::Lock(int* pitch) {
    if (!Surface)
        return nullptr;
    D3DLOCKED_RECT locked{};
    HRESULT result = Surface->LockRect(&locked, nullptr, 0);
    if (FAILED(result)) {
        ZK.LogD3DFailure(ModulePath, LockSite, result);
        return nullptr;
    }
    if (pitch)
        *pitch = locked.Pitch;
    return locked.pBits;
}

HRESULT ZKSurface::Unlock() {
    if (!Surface)
        return 0;
    return Surface->UnlockRect();
}

int ZKSurface::GetRGBInfo(ZK_RGBINFO* info) const {
    D3DSURFACE_DESC description{};
    if (!Surface || !info || FAILED(Surface->GetDesc(&description)))
        return 0;
    // These 8-bit masks stay in force for every format not tested below, so a palettized surface
    // is described as if it were 8-8-8.
    std::uint32_t red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF;
    if (description.Format == D3DFMT_R5G6B5) {
        red = 0xF800, green = 0x07E0, blue = 0x001F;
    } else if (description.Format == D3DFMT_X1R5G5B5 || description.Format == D3DFMT_A1R5G5B5) {
        red = 0x7C00, green = 0x03E0, blue = 0x001F;
    }
    const bool display32 = ZK.OutputDevice.BitsPerPixel == 32;
    const std::uint32_t masks[3] = {blue, green, red};
    for (int channel = 0; channel < 3; ++channel) {
        // For R5G6B5 the red mask 0xF800 has 11 trailing zeros, giving shift 11 and mask 0x1F;
        // green 0x07E0 gives shift 5 and mask 0x3F. Index 0 is blue and index 2 is red.
        const int shift = std::countr_zero(masks[channel]);
        const std::uint32_t mask = masks[channel] >> shift;
        info->Masks[channel] = static_cast<std::uint8_t>(mask);
        info->Shifts[channel] = static_cast<std::uint8_t>(shift);
        // The loss follows the display depth first: on a 32-bit display it is 0 whatever the
        // surface's format. Otherwise a 5-bit channel loses 3 of 8 bits and a 6-bit one loses 2.
        info->Losses[channel] = display32 ? 0 : (mask == 0x1F ? 3 : 2);
    }
    if (ZK.Settings.LogEnabled)
        ZK.LogMessage(1, "Pixel Format is: %i, %i red, %i green, %i blue",
                      static_cast<int>(description.Format), info->Shifts[2], info->Shifts[1],
                      info->Shifts[0]);
    return 1;
}

// Draws this surface into a new one of the fitted size, then takes over the new Direct3D surface,
// so callers keep the same ZKSurface while its contents and size change.
void ZKSurface::Rescale() {
    if (!Surface)
        return;
    const int width = static_cast<int>(GetWidth()), height = static_cast<int>(GetHeight());
    int newWidth = width, newHeight = height;
    FitTextureSize(&newWidth, &newHeight, 2048);
    if (newWidth == width && newHeight == height)
        return;
    // P8 matches Resize, which copies one byte per pixel. The bytes are palette indexes, so they
    // can be picked but not blended.
    ZKSurface* fitted = ZK.CreateSurface(newWidth, newHeight, D3DFMT_P8);
    if (!fitted || !fitted->Surface) {
        ZK.DeleteSurface(fitted);
        return;
    }
    ZKGraphics& graphics = ZK.Graphics;
    ZKSurface* previous = graphics.GetTargetSurface();
    // Resize draws into whatever the shared graphics object has locked, so the fitted surface must
    // be made the target, and locked, before the call.
    graphics.SetTargetSurface(fitted);
    if (graphics.LockTargetSurface()) {
        graphics.SetClip(0, 0, newWidth - 1, newHeight - 1);
        Resize(0, 0, newWidth - 1, newHeight - 1, this);
        graphics.UnlockTargetSurface();
    }
    Release();
    // Ownership moves here. The temporary holder's pointer is cleared before the holder is
    // deleted, so the surface belongs to one holder only.
    Surface = fitted->Surface;
    fitted->Surface = nullptr;
    ZK.DeleteSurface(fitted);
    graphics.SetTargetSurface(previous);
}

// Steps through the source with a whole step plus a 16-bit fraction. A step of 1.5 (step 1,
// fractionStep 32768, fraction 0) reads bytes 0, 1, 3, 4. There is no bounds check here; the
// rounded-down step computed in Resize keeps x inside the source row.
void ZKSurface::ResizeHorizontalLine(const unsigned char* source, unsigned char* destination,
                                     int step, int fraction, int fractionStep, int count) {
    int x = 0;
    for (int i = 0; i < count; ++i) {
        destination[i] = source[x];
        x += step;
        fraction += fractionStep;
        if (fraction >= 65536) {
            ++x;
            fraction -= 65536;
        }
    }
}

void ZKSurface::Resize(int x0, int y0, int x1, int y1, ZKSurface* source) {
    if (!source) {
        ZK.LogMessage(3, "Attempt to resize NULL Surface");
        return;
    }
    const std::int64_t sourceWidth = source->GetWidth(), sourceHeight = source->GetHeight();
    // Both corners are inclusive: 0 to 511 is 512 pixels.
    const int width = std::abs(x1 - x0) + 1, height = std::abs(y1 - y0) + 1;
    // Steps are 16.16 fixed point: a 300-pixel source drawn 512 wide gives 19660800 / 512 = 38400,
    // about 0.586 source pixels per target pixel. The 64-bit type keeps the shift from
    // overflowing.
    const std::int64_t stepX = (sourceWidth << 16) / width;
    const std::int64_t stepY = (sourceHeight << 16) / height;
    int sourcePitch = 0;
    // From here on the source is locked, so the code below must run through to the Unlock at the
    // end and not return early.
    const auto* bits = static_cast<const unsigned char*>(source->Lock(&sourcePitch));
    if (!bits)
        return;
    ZKGraphics& graphics = ZK.Graphics;
    auto* target = static_cast<unsigned char*>(graphics.TargetBits);
    // The clip rectangle never reaches outside the target.
    const int clipMinX = std::max(0, static_cast<int>(graphics.ClipMinX));
    const int clipMinY = std::max(0, static_cast<int>(graphics.ClipMinY));
    const int clipMaxX = std::min(graphics.TargetWidth - 1, static_cast<int>(graphics.ClipMaxX));
    const int clipMaxY = std::min(graphics.TargetHeight - 1, static_cast<int>(graphics.ClipMaxY));
    int x = x0, y = y0, drawWidth = width, drawHeight = height;
    std::int64_t startX = 0, startY = 0; // 16.16 source position of the first texel
    // Pixels cut off on the left must also be skipped in the source, or the picture would slide.
    // With x0 = -10, a clip edge of 0 and a step of 32768, startX is 327680, which is source
    // column 5.
    if (x < clipMinX) {
        startX = (clipMinX - x) * stepX;
        drawWidth -= clipMinX - x;
        x = clipMinX;
    }
    if (y < clipMinY) {
        startY = (clipMinY - y) * stepY;
        drawHeight -= clipMinY - y;
        y = clipMinY;
    }
    // Cutting on the right and bottom only shortens the run. A rectangle wholly outside gives a
    // count of 0 or less, which the test below rejects.
    drawWidth = std::min(drawWidth, clipMaxX - x + 1);
    drawHeight = std::min(drawHeight, clipMaxY - y + 1);
    if (target && clipMinX < x1 && clipMinY < y1 && drawWidth > 0 && drawHeight > 0) {
        const int integerX = static_cast<int>(stepX >> 16);
        const int fractionX = static_cast<int>(stepX & 0xFFFF);
        std::int64_t row = startY >> 16;
        int fractionY = static_cast<int>(startY & 0xFFFF);
        for (int line = 0; line < drawHeight; ++line) {
            ResizeHorizontalLine(
                bits + std::min(row, sourceHeight - 1) * sourcePitch + (startX >> 16),
                target + static_cast<std::int64_t>(y + line) * graphics.TargetPitch + x, integerX,
                static_cast<int>(startX & 0xFFFF), fractionX, drawWidth);
            fractionY += static_cast<int>(stepY & 0xFFFF);
            if (fractionY >= 65536) {
                ++row;
                fractionY -= 65536;
            }
            row += stepY >> 16;
        }
    }
    source->Unlock();
}

// Copies by row length, not by x1, which is unused. The lock stands last in the condition, so a
// rejected argument leaves the target unlocked.
void ZKSurface::ReadRegion(int x0, int y0, int /*x1*/, int y1) {
    ZKGraphics& graphics = ZK.Graphics;
    if (!Surface || y1 < y0 || x0 < 0 || y0 < 0 || !graphics.LockTargetSurface())
        return;
    auto* source = static_cast<const unsigned char*>(graphics.TargetBits);
    int pitch = 0;
    auto* destination = static_cast<unsigned char*>(Lock(&pitch));
    if (source && destination) {
        // The target is read as 16-bit pixels; rows are cut at the end of the
        // target's row and of this surface, and stop at either one's last row.
        const int targetPitch = graphics.TargetPitch & ~1;
        const std::int64_t offset = static_cast<std::int64_t>(x0) * 2;
        // With a target pitch of 2048 and x0 = 1000 the offset is 2000, so at most 48 bytes are
        // copied per row. An x0 beyond the row gives 0.
        const std::int64_t rowBytes =
            std::min<std::int64_t>(pitch, std::max<std::int64_t>(0, targetPitch - offset));
        const int rows =
            std::min({y1 - y0 + 1, static_cast<int>(GetHeight()), graphics.TargetHeight - y0});
        for (int row = 0; row < rows; ++row)
            std::memcpy(destination + static_cast<std::int64_t>(row) * pitch,
                        source + static_cast<std::int64_t>(y0 + row) * targetPitch + offset,
                        static_cast<std::size_t>(rowBytes));
    }
    if (destination)
        Unlock();
    graphics.UnlockTargetSurface();
}

// Uses up the surface: after conversion it is released and the holder is empty. With no surface
// the named resource is still returned, with only its format set.
ZKTexture* ZKSurface::MakeTexture(const char* name) {
    auto* texture = static_cast<ZKTexture*>(ZK.CreateResource(name, ZK_RESOURCE_TEXTURE));
    texture->Format = static_cast<std::uint8_t>(ZK.TextureFormat & 0xFF);
    if (Surface) {
        // Fitting comes first because the recorded size and the texture made by ConvertTexture are
        // both read from the surface afterwards.
        Rescale();
        texture->Width = static_cast<std::int32_t>(GetWidth());
        texture->Height = static_cast<std::int32_t>(GetHeight());
        texture->UScale = texture->VScale = 1.0f / 255.0f;
        texture->ConvertTexture(this, ZK.Palette);
        Release();
    }
    return texture;
}

} // namespace Zelkor
