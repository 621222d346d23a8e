// Names of the result codes the device layer returns.
#include "Direct3D/DXErr.h"

#include "D3DX/Tex/D3DX9Tex.h"
#include "Direct3D/D3D9.h"

// The returned text is a constant that lives as long as the program, so callers must not free it.
const char* DXGetErrorString9A(HRESULT result) {
    struct Entry {
        HRESULT Code;
        const char* Name;
    };
    // Built once and shared by later calls; a code missing here still gets a text, just not its
    // own name.
    static const Entry Names[] = {
        {D3D_OK, "D3D_OK"},
        {D3DERR_DEVICELOST, "D3DERR_DEVICELOST"},
        {D3DERR_DEVICENOTRESET, "D3DERR_DEVICENOTRESET"},
        {D3DERR_NOTAVAILABLE, "D3DERR_NOTAVAILABLE"},
        {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL"},
        {D3DERR_OUTOFVIDEOMEMORY, "D3DERR_OUTOFVIDEOMEMORY"},
        {D3DERR_WASSTILLDRAWING, "D3DERR_WASSTILLDRAWING"},
        {D3DERR_NOTFOUND, "D3DERR_NOTFOUND"},
        {D3DERR_MOREDATA, "D3DERR_MOREDATA"},
        {D3DERR_DRIVERINTERNALERROR, "D3DERR_DRIVERINTERNALERROR"},
        {D3DXERR_INVALIDDATA, "D3DXERR_INVALIDDATA"},
        {E_FAIL, "E_FAIL"},
        {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
        {E_INVALIDARG, "E_INVALIDARG"},
        {E_NOTIMPL, "E_NOTIMPL"},
        {E_NOINTERFACE, "E_NOINTERFACE"},
        {E_POINTER, "E_POINTER"},
    };
    // Searched in order with the first match winning, so of two equal codes the earlier name would
    // be returned.
    for (const Entry& entry : Names)
        if (entry.Code == result)
            return entry.Name;
    // Unknown codes end here, so the result is never null and can be printed directly.
    return "Unrecognized Error";
}
