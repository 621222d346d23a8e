// Depth, stencil and fog state setters over the engine's render-state cache.
#include "Core/State/ZK_DepthBuffer.h"

#include <bit>

#include "Core/Engine/ZK_Engine.h"
#include "Core/State/ZK_Fog.h"

namespace Zelkor {

namespace {

// Turns small integer and float arguments into Direct3D 9 depth, stencil and fog render states.
// The setters hand their values to Send, which passes them to the engine's state cache and drops
// them while there is no device. The depth and stencil setters keep nothing themselves, whereas
// the fog setters first store their values in the fog object or in ZK. Those stored values are
// therefore current even on a device without fog, where nothing is sent.
void Send(D3DRENDERSTATETYPE state, DWORD value) {
    if (ZK.Device)
        ZK.SetRenderState(state, value);
}

} // namespace

// ---- Depth ------------------------------------------------------------------------

void ZKDepthBuffer::SetCompareFunction(int function) {
    if (function < 0 || function > 7)
        return;
    // Direct3D numbers its compare functions from 1, so argument 3 is sent as 4 (less or equal).
    Send(D3DRS_ZFUNC, static_cast<DWORD>(function + 1));
}

void ZKDepthBuffer::SetMode(int mode) {
    if (mode == 0)
        Send(D3DRS_ZENABLE, D3DZB_FALSE);
    else if (mode == 1 || mode == 2)
        Send(D3DRS_ZENABLE, D3DZB_TRUE);
}

void ZKDepthBuffer::SetWriteEnable(int value) {
    Send(D3DRS_ZWRITEENABLE, static_cast<DWORD>(value));
}

// ---- Stencil ------------------------------------------------------------------------

std::uint32_t ZKStencilBuffer::CompareValue(int compare) {
    // Unlike the depth compare, a value out of range is not ignored: 7 and -1 both give 8, so the
    // stencil test passes.
    return compare >= 0 && compare <= 6 ? static_cast<std::uint32_t>(compare + 1) : 8u;
}

std::uint32_t ZKStencilBuffer::OperationValue(int operation) {
    // The argument already uses Direct3D's numbering, so 3 stays 3, while 0 or 9 falls back to 1
    // and leaves the stencil value as it is.
    return operation >= 1 && operation <= 8 ? static_cast<std::uint32_t>(operation) : 1u;
}

void ZKStencilBuffer::SetState(int value) {
    Send(D3DRS_STENCILENABLE, static_cast<DWORD>(value));
}
void ZKStencilBuffer::SetTwoSided(int value) {
    // The CCW setters below matter only while this mode is on; otherwise Direct3D uses the plain
    // stencil states for both windings.
    Send(D3DRS_TWOSIDEDSTENCILMODE, static_cast<DWORD>(value));
}
void ZKStencilBuffer::SetFunc(int compare) {
    Send(D3DRS_STENCILFUNC, CompareValue(compare));
}
void ZKStencilBuffer::SetCCWFunc(int compare) {
    Send(D3DRS_CCW_STENCILFUNC, CompareValue(compare));
}
void ZKStencilBuffer::SetReference(int value) {
    Send(D3DRS_STENCILREF, static_cast<DWORD>(value));
}
void ZKStencilBuffer::SetMask(std::uint32_t value) {
    Send(D3DRS_STENCILMASK, value);
}
void ZKStencilBuffer::SetWriteMask(std::uint32_t value) {
    Send(D3DRS_STENCILWRITEMASK, value);
}
void ZKStencilBuffer::SetFail(int operation) {
    Send(D3DRS_STENCILFAIL, OperationValue(operation));
}
void ZKStencilBuffer::SetCCWFail(int operation) {
    Send(D3DRS_CCW_STENCILFAIL, OperationValue(operation));
}
void ZKStencilBuffer::SetZFail(int operation) {
    Send(D3DRS_STENCILZFAIL, OperationValue(operation));
}
void ZKStencilBuffer::SetCCWZFail(int operation) {
    Send(D3DRS_CCW_STENCILZFAIL, OperationValue(operation));
}
void ZKStencilBuffer::SetPass(int operation) {
    Send(D3DRS_STENCILPASS, OperationValue(operation));
}
void ZKStencilBuffer::SetCCWPass(int operation) {
    Send(D3DRS_CCW_STENCILPASS, OperationValue(operation));
}

// ---- Fog ---------------------------------------------------------------------------

namespace {

bool DeviceHasFog() {
    return ZK.Caps.FogTable || ZK.Caps.FogVertex;
}

DWORD FloatBits(float value) {
    // Direct3D reads the fog distances as floats packed in a DWORD. A numeric cast would turn
    // 10.0f into 10, while the bit copy gives 0x41200000.
    return std::bit_cast<DWORD>(value);
}

} // namespace

void ZKFog::SetColor(std::uint32_t color) {
    ZK.FogRed = static_cast<int>((color >> 24) & 0xFF);
    ZK.FogGreen = static_cast<int>((color >> 16) & 0xFF);
    ZK.FogBlue = static_cast<int>((color >> 8) & 0xFF);
    // Moving the colour down a byte drops its low byte, and the top byte is then filled:
    // 0x80402000 is sent as 0xFF804020.
    if (DeviceHasFog())
        Send(D3DRS_FOGCOLOR, 0xFF000000u | (color >> 8));
}

void ZKFog::SetState(int state) {
    State = state;
    if (DeviceHasFog())
        Send(D3DRS_FOGENABLE, static_cast<DWORD>(state));
}

void ZKFog::SetRange(float start, float end) {
    // Stored before the capability checks. A range of 10 to 110 gives a Scale of 1 / 100 = 0.01.
    End = end;
    Start = start;
    // An empty range would put an infinite scale into the fog formulas; a
    // scale of 0 keeps them finite (full fog everywhere).
    Scale = end != start ? 1.0f / (end - start) : 0.0f;
    // Table fog is preferred when the device has both kinds. Each branch switches the other kind
    // off, so that a mode left from earlier cannot stay active beside the new one.
    if (ZK.Caps.FogTable) {
        Send(D3DRS_FOGSTART, FloatBits(start));
        Send(D3DRS_FOGEND, FloatBits(end));
        Send(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
        Send(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
    } else if (ZK.Caps.FogVertex) {
        Send(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
        Send(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
        // Fog then follows depth, not the true distance from the viewer.
        Send(D3DRS_RANGEFOGENABLE, FALSE);
        Send(D3DRS_FOGSTART, FloatBits(start));
        Send(D3DRS_FOGEND, FloatBits(end));
    }
}

} // namespace Zelkor
