// The seam between the device core and what turns its work into pixels. The core
// validates every call, keeps all state and resource memory, then hands clears,
// draws, presents, resource uploads and surface copies to the back end chosen at
// device creation. The recording back end implements it with no output.
#pragma once

#include "Direct3D/D3D9.h"

#include <memory>
#include <string>

namespace Platform::D3D9 {

class Device;
class Surface;
class ResourceBase;

// A validated draw. Vertex and index ranges were checked against the bound
// buffers; `userVertices`/`userIndices` are set for the ...UP calls.
struct DrawCall {
    D3DPRIMITIVETYPE type;
    UINT primitiveCount;
    UINT vertexCount; // vertices (non-indexed) or indices (indexed) read
    bool indexed;
    INT baseVertex;
    UINT minVertex, numVertices;
    UINT startVertex; // non-indexed
    UINT startIndex;  // indexed
    const void* userVertices;
    UINT userStride;
    const void* userIndices;
    D3DFORMAT userIndexFormat;
};

class Backend {
public:
    virtual ~Backend() = default;

    // The device exists with its implicit surfaces; `params` are final (sizes and
    // formats filled in). A failure makes CreateDevice/Reset fail with it.
    virtual HRESULT Attach(Device& device, const D3DPRESENT_PARAMETERS& params) = 0;
    virtual HRESULT Reset(const D3DPRESENT_PARAMETERS& params) = 0;
    virtual void Detach() = 0;
    // The device's window is being destroyed and still exists: whatever the
    // back end keeps on it (a context and its objects) goes now. Later work
    // draws nothing; Detach still follows.
    virtual void WindowDestroyed() {}

    // Rectangles are already clipped to the render target (and viewport).
    virtual void Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                       DWORD stencil) = 0;
    virtual void Draw(const DrawCall& call) = 0;
    virtual HRESULT Present(const RECT* source, const RECT* dest, HWND window) = 0;

    // Resource memory changed (an unlock that could write, a copy into it).
    virtual void ResourceChanged(ResourceBase& resource) = 0;
    // The resource is going away.
    virtual void ResourceReleased(ResourceBase& resource) = 0;
    // Before the core reads a surface the back end may have drawn into
    // (GetRenderTargetData, StretchRect, a lock of a render target).
    virtual void SynchronizeSurface(Surface& surface) = 0;
    // StretchRect on the back end's side (rectangles valid, formats
    // convertible); false when the back end leaves the copy to the core's
    // memory. A back end that copies keeps the destination as drawn.
    virtual bool StretchRect(Surface& /*source*/, const RECT& /*from*/, Surface& /*dest*/,
                             const RECT& /*to*/, D3DTEXTUREFILTERTYPE /*filter*/) {
        return false;
    }

    // An occlusion query began (back ends that count samples start counting).
    virtual void OcclusionBegin() {}
    // Pixels that passed the depth test between an occlusion query's begin and end.
    virtual DWORD OcclusionPixels() = 0;
    // Returns once the work sent so far is done (an event query asked with
    // D3DGETDATA_FLUSH); a back end that draws nothing has nothing to wait for.
    virtual void Finish() {}

    // Fixed-function programs that failed to build (their draws were dropped).
    virtual UINT ProgramFailures() const { return 0; }
    // What draws, for the logs ("OpenGL: <renderer>"); a test's own back end
    // keeps the default.
    virtual std::string Description() const { return "injected back end"; }
};

// Makes a back end; D3D9BackendRegistry.h says which factory a device uses.
using BackendFactory = std::unique_ptr<Backend> (*)();
std::unique_ptr<Backend> CreateRecordingBackend();

} // namespace Platform::D3D9
