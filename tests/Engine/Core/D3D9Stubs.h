// Stand-in Direct3D 9 objects for tests: every method answers success or zero
// and does nothing; a test derives from them and overrides what it observes.
// Generated from the interface declarations of Direct3D/D3D9.h.
#pragma once

#include "Direct3D/D3D9.h"

// Reference counting shared by every stand-in; the objects are owned by the test.
template <class Interface> class StubObject : public Interface {
public:
    // Answers E_NOINTERFACE whichever interface is asked for and does not write the out pointer,
    // so a caller has to go by the HRESULT. A test whose code moves from one interface to another
    // must override this.
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // Returns the new count, as COM does: a fresh object goes from 1 to 2. The increment is not
    // interlocked, so the count is exact only when one thread at a time uses the object.
    ULONG AddRef() override { return ++RefCount; }
    ULONG Release() override { return RefCount > 0 ? --RefCount : 0; }
    // Starts at 1 for the reference that the creator of a COM object holds. It is public so that a
    // test can read it: code that pairs its AddRef and Release calls brings it back to 1.
    ULONG RefCount = 1;
};

// Describes a system with no adapters whose support checks nevertheless pass. Code that loops over
// adapters finds nothing to do, while code that asks about adapter 0 directly is told yes. A test
// that wants an adapter to be found has to override the counts as well as the calls that fill in
// structures.
class StubDirect3D9 : public StubObject<IDirect3D9> {
public:
    HRESULT RegisterSoftwareDevice(void*) override { return D3D_OK; }
    // With a count of zero, a loop over the adapters ends before its first pass, so the
    // identifier, mode and capability calls inside it are not reached.
    UINT GetAdapterCount() override { return 0; }
    HRESULT GetAdapterIdentifier(UINT, DWORD, D3DADAPTER_IDENTIFIER9*) override { return D3D_OK; }
    // An override that returns a count needs an EnumAdapterModes override with it, because the one
    // below reports success without filling in the mode.
    UINT GetAdapterModeCount(UINT, D3DFORMAT) override { return 0; }
    HRESULT EnumAdapterModes(UINT, D3DFORMAT, UINT, D3DDISPLAYMODE*) override { return D3D_OK; }
    HRESULT GetAdapterDisplayMode(UINT, D3DDISPLAYMODE*) override { return D3D_OK; }
    // Accepts any device type and format pair, windowed or not. A search that takes the first
    // accepted format therefore stops at its first candidate; to steer it further, override this
    // and refuse the earlier ones.
    HRESULT CheckDeviceType(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, BOOL) override {
        return D3D_OK;
    }
    HRESULT CheckDeviceFormat(UINT, D3DDEVTYPE, D3DFORMAT, DWORD, D3DRESOURCETYPE,
                              D3DFORMAT) override {
        return D3D_OK;
    }
    // The number of quality levels behind the last pointer is not written, so after the success
    // the caller still sees its own starting value.
    HRESULT CheckDeviceMultiSampleType(UINT, D3DDEVTYPE, D3DFORMAT, BOOL, D3DMULTISAMPLE_TYPE,
                                       DWORD*) override {
        return D3D_OK;
    }
    HRESULT CheckDepthStencilMatch(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, D3DFORMAT) override {
        return D3D_OK;
    }
    HRESULT CheckDeviceFormatConversion(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT) override {
        return D3D_OK;
    }
    // The structure stays as the caller passed it. If it was zeroed, it reads as a device without
    // features, for example with a MaxTextureWidth of 0 and a VertexShaderVersion of 0.
    HRESULT GetDeviceCaps(UINT, D3DDEVTYPE, D3DCAPS9*) override { return D3D_OK; }
    HMONITOR GetAdapterMonitor(UINT) override { return nullptr; }
    // Reports success but stores no device: a pointer that was null before the call is still null
    // after D3D_OK. To carry on past device creation, override this and hand out a StubDevice9 or
    // a class derived from it.
    HRESULT CreateDevice(UINT, D3DDEVTYPE, HWND, DWORD, D3DPRESENT_PARAMETERS*,
                         IDirect3DDevice9**) override {
        return D3D_OK;
    }
};

// Keeps no state at all. What a Set call passes is dropped, and the matching Get reports success
// while leaving the caller's variable as it was. A test that needs a value to come back must
// therefore override both halves of the pair and store the value itself.
class StubDevice9 : public StubObject<IDirect3DDevice9> {
public:
    // D3D_OK says that the device is present and usable. To lead code into its lost-device path,
    // override this to return D3DERR_DEVICELOST first and D3DERR_DEVICENOTRESET once a Reset
    // should be tried.
    HRESULT TestCooperativeLevel() override { return D3D_OK; }
    UINT GetAvailableTextureMem() override { return 0; }
    HRESULT EvictManagedResources() override { return D3D_OK; }
    // A real device adds a reference to the object it returns here. This one returns no object and
    // adds no reference, so the caller has nothing to release.
    HRESULT GetDirect3D(IDirect3D9**) override { return D3D_OK; }
    HRESULT GetDeviceCaps(D3DCAPS9*) override { return D3D_OK; }
    HRESULT GetDisplayMode(UINT, D3DDISPLAYMODE*) override { return D3D_OK; }
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS*) override { return D3D_OK; }
    HRESULT SetCursorProperties(UINT, UINT, IDirect3DSurface9*) override { return D3D_OK; }
    void SetCursorPosition(int, int, DWORD) override {}
    // The result stands for the previous visibility, so the cursor is reported as hidden before
    // each call, even after a call that showed it.
    BOOL ShowCursor(BOOL) override { return 0; }
    HRESULT GetSwapChain(UINT, IDirect3DSwapChain9**) override { return D3D_OK; }
    UINT GetNumberOfSwapChains() override { return 0; }
    // The parameters come back unchanged. A back buffer size of zero stays zero, where a real
    // windowed device would fill in the size of the window's client area.
    HRESULT Reset(D3DPRESENT_PARAMETERS*) override { return D3D_OK; }
    HRESULT Present(const RECT*, const RECT*, HWND, const RGNDATA*) override { return D3D_OK; }
    // No surface is stored and no reference is taken. An override that returns a StubSurface9
    // should call AddRef on it first, since callers of the real method release what they get.
    HRESULT GetBackBuffer(UINT, UINT, D3DBACKBUFFER_TYPE, IDirect3DSurface9**) override {
        return D3D_OK;
    }
    // A loop that waits for InVBlank sees only what its own structure already held, so code that
    // polls the raster needs an override that sets the field.
    HRESULT GetRasterStatus(UINT, D3DRASTER_STATUS*) override { return D3D_OK; }
    HRESULT SetDialogBoxMode(BOOL) override { return D3D_OK; }
    void SetGammaRamp(UINT, DWORD, const D3DGAMMARAMP*) override {}
    void GetGammaRamp(UINT, D3DGAMMARAMP*) override {}
    HRESULT CreateTexture(UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DTexture9**,
                          HANDLE*) override {
        return D3D_OK;
    }
    HRESULT CreateCubeTexture(UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DCubeTexture9**,
                              HANDLE*) override {
        return D3D_OK;
    }
    HRESULT CreateVertexBuffer(UINT, DWORD, DWORD, D3DPOOL, IDirect3DVertexBuffer9**,
                               HANDLE*) override {
        return D3D_OK;
    }
    HRESULT CreateIndexBuffer(UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DIndexBuffer9**,
                              HANDLE*) override {
        return D3D_OK;
    }
    HRESULT CreateRenderTarget(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, DWORD, BOOL,
                               IDirect3DSurface9**, HANDLE*) override {
        return D3D_OK;
    }
    HRESULT CreateDepthStencilSurface(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, DWORD, BOOL,
                                      IDirect3DSurface9**, HANDLE*) override {
        return D3D_OK;
    }
    HRESULT CreateOffscreenPlainSurface(UINT, UINT, D3DFORMAT, D3DPOOL, IDirect3DSurface9**,
                                        HANDLE*) override {
        return D3D_OK;
    }
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9*,
                                    IDirect3DVertexDeclaration9**) override {
        return D3D_OK;
    }
    // The byte code is not read, so a test can pass any pointer as the shader function.
    HRESULT CreateVertexShader(const DWORD*, IDirect3DVertexShader9**) override { return D3D_OK; }
    HRESULT CreatePixelShader(const DWORD*, IDirect3DPixelShader9**) override { return D3D_OK; }
    // Direct3D lets a caller pass a null out pointer to ask only whether a query type is
    // supported. Answered this way, any type counts as supported.
    HRESULT CreateQuery(D3DQUERYTYPE, IDirect3DQuery9**) override { return D3D_OK; }
    // This and the copy and fill calls that follow move no pixels: the destination keeps its
    // contents, and neither rectangles nor formats are checked.
    HRESULT UpdateSurface(IDirect3DSurface9*, const RECT*, IDirect3DSurface9*,
                          const POINT*) override {
        return D3D_OK;
    }
    HRESULT UpdateTexture(IDirect3DBaseTexture9*, IDirect3DBaseTexture9*) override {
        return D3D_OK;
    }
    HRESULT GetRenderTargetData(IDirect3DSurface9*, IDirect3DSurface9*) override { return D3D_OK; }
    HRESULT GetFrontBufferData(UINT, IDirect3DSurface9*) override { return D3D_OK; }
    HRESULT StretchRect(IDirect3DSurface9*, const RECT*, IDirect3DSurface9*, const RECT*,
                        D3DTEXTUREFILTERTYPE) override {
        return D3D_OK;
    }
    HRESULT ColorFill(IDirect3DSurface9*, const RECT*, D3DCOLOR) override { return D3D_OK; }
    // Takes no reference on the surface, unlike a real device, which holds its current render
    // target. The RefCount of a StubSurface9 bound here therefore shows only the references taken
    // by the code under test.
    HRESULT SetRenderTarget(DWORD, IDirect3DSurface9*) override { return D3D_OK; }
    HRESULT GetRenderTarget(DWORD, IDirect3DSurface9**) override { return D3D_OK; }
    HRESULT SetDepthStencilSurface(IDirect3DSurface9*) override { return D3D_OK; }
    HRESULT GetDepthStencilSurface(IDirect3DSurface9**) override { return D3D_OK; }
    // Pairing with EndScene is not tracked, so a second BeginScene succeeds too. A test of the
    // pairing has to count the calls in its overrides.
    HRESULT BeginScene() override { return D3D_OK; }
    HRESULT EndScene() override { return D3D_OK; }
    HRESULT Clear(DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD) override { return D3D_OK; }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) override { return D3D_OK; }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE, D3DMATRIX*) override { return D3D_OK; }
    HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) override { return D3D_OK; }
    HRESULT SetViewport(const D3DVIEWPORT9*) override { return D3D_OK; }
    HRESULT GetViewport(D3DVIEWPORT9*) override { return D3D_OK; }
    HRESULT SetMaterial(const D3DMATERIAL9*) override { return D3D_OK; }
    HRESULT GetMaterial(D3DMATERIAL9*) override { return D3D_OK; }
    HRESULT SetLight(DWORD, const D3DLIGHT9*) override { return D3D_OK; }
    HRESULT GetLight(DWORD, D3DLIGHT9*) override { return D3D_OK; }
    HRESULT LightEnable(DWORD, BOOL) override { return D3D_OK; }
    HRESULT GetLightEnable(DWORD, BOOL*) override { return D3D_OK; }
    HRESULT SetClipPlane(DWORD, const float*) override { return D3D_OK; }
    HRESULT GetClipPlane(DWORD, float*) override { return D3D_OK; }
    HRESULT SetRenderState(D3DRENDERSTATETYPE, DWORD) override { return D3D_OK; }
    HRESULT GetRenderState(D3DRENDERSTATETYPE, DWORD*) override { return D3D_OK; }
    HRESULT GetTexture(DWORD, IDirect3DBaseTexture9**) override { return D3D_OK; }
    HRESULT SetTexture(DWORD, IDirect3DBaseTexture9*) override { return D3D_OK; }
    HRESULT GetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD*) override {
        return D3D_OK;
    }
    HRESULT SetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD) override { return D3D_OK; }
    HRESULT GetSamplerState(DWORD, D3DSAMPLERSTATETYPE, DWORD*) override { return D3D_OK; }
    HRESULT SetSamplerState(DWORD, D3DSAMPLERSTATETYPE, DWORD) override { return D3D_OK; }
    // The number of passes is not written; a caller that reads it gets its own starting value
    // back.
    HRESULT ValidateDevice(DWORD*) override { return D3D_OK; }
    HRESULT SetPaletteEntries(UINT, const PALETTEENTRY*) override { return D3D_OK; }
    HRESULT GetPaletteEntries(UINT, PALETTEENTRY*) override { return D3D_OK; }
    HRESULT SetCurrentTexturePalette(UINT) override { return D3D_OK; }
    HRESULT GetCurrentTexturePalette(UINT*) override { return D3D_OK; }
    HRESULT SetScissorRect(const RECT*) override { return D3D_OK; }
    HRESULT GetScissorRect(RECT*) override { return D3D_OK; }
    HRESULT SetSoftwareVertexProcessing(BOOL) override { return D3D_OK; }
    // Reports hardware processing even after SetSoftwareVertexProcessing(TRUE), because nothing is
    // remembered between the two.
    BOOL GetSoftwareVertexProcessing() override { return 0; }
    HRESULT SetNPatchMode(float) override { return D3D_OK; }
    float GetNPatchMode() override { return 0.0f; }
    // The draw calls accept any range and any bound state, including no vertex buffer at all. To
    // check what is drawn, override them and record the arguments.
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE, UINT, UINT) override { return D3D_OK; }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE, INT, UINT, UINT, UINT, UINT) override {
        return D3D_OK;
    }
    // The vertex memory is not touched. An override that wants to keep the vertices must copy them
    // during the call, since the pointer is the caller's own memory and need not stay valid
    // afterwards.
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE, UINT, const void*, UINT) override { return D3D_OK; }
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE, UINT, UINT, UINT, const void*, D3DFORMAT,
                                   const void*, UINT) override {
        return D3D_OK;
    }
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9*) override { return D3D_OK; }
    HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9**) override { return D3D_OK; }
    HRESULT SetFVF(DWORD) override { return D3D_OK; }
    HRESULT GetFVF(DWORD*) override { return D3D_OK; }
    HRESULT SetVertexShader(IDirect3DVertexShader9*) override { return D3D_OK; }
    HRESULT GetVertexShader(IDirect3DVertexShader9**) override { return D3D_OK; }
    // The last argument counts registers, not floats. An override that stores the values has to
    // copy four floats for each one: a count of 3 means 12 floats. The integer constants work the
    // same way.
    HRESULT SetVertexShaderConstantF(UINT, const float*, UINT) override { return D3D_OK; }
    HRESULT GetVertexShaderConstantF(UINT, float*, UINT) override { return D3D_OK; }
    HRESULT SetVertexShaderConstantI(UINT, const int*, UINT) override { return D3D_OK; }
    HRESULT GetVertexShaderConstantI(UINT, int*, UINT) override { return D3D_OK; }
    // Boolean constants take one BOOL per register, so here the count is also the number of
    // values.
    HRESULT SetVertexShaderConstantB(UINT, const BOOL*, UINT) override { return D3D_OK; }
    HRESULT GetVertexShaderConstantB(UINT, BOOL*, UINT) override { return D3D_OK; }
    HRESULT SetStreamSource(UINT, IDirect3DVertexBuffer9*, UINT, UINT) override { return D3D_OK; }
    HRESULT GetStreamSource(UINT, IDirect3DVertexBuffer9**, UINT*, UINT*) override {
        return D3D_OK;
    }
    HRESULT SetStreamSourceFreq(UINT, UINT) override { return D3D_OK; }
    HRESULT GetStreamSourceFreq(UINT, UINT*) override { return D3D_OK; }
    HRESULT SetIndices(IDirect3DIndexBuffer9*) override { return D3D_OK; }
    HRESULT GetIndices(IDirect3DIndexBuffer9**) override { return D3D_OK; }
    HRESULT SetPixelShader(IDirect3DPixelShader9*) override { return D3D_OK; }
    HRESULT GetPixelShader(IDirect3DPixelShader9**) override { return D3D_OK; }
    HRESULT SetPixelShaderConstantF(UINT, const float*, UINT) override { return D3D_OK; }
    HRESULT GetPixelShaderConstantF(UINT, float*, UINT) override { return D3D_OK; }
    HRESULT SetPixelShaderConstantI(UINT, const int*, UINT) override { return D3D_OK; }
    HRESULT GetPixelShaderConstantI(UINT, int*, UINT) override { return D3D_OK; }
    HRESULT SetPixelShaderConstantB(UINT, const BOOL*, UINT) override { return D3D_OK; }
    HRESULT GetPixelShaderConstantB(UINT, BOOL*, UINT) override { return D3D_OK; }
};

// A surface without size or pixels. It is enough where code only passes the pointer on or counts
// references; reading its description or its memory needs overrides.
class StubSurface9 : public StubObject<IDirect3DSurface9> {
public:
    HRESULT GetDevice(IDirect3DDevice9**) override { return D3D_OK; }
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetContainer(REFIID, void**) override { return D3D_OK; }
    HRESULT GetDesc(D3DSURFACE_DESC*) override { return D3D_OK; }
    // Neither pBits nor Pitch is set, although the lock is reported as successful. Code that
    // writes pixels needs an override that points pBits at memory of the test and gives the bytes
    // per row in Pitch.
    HRESULT LockRect(D3DLOCKED_RECT*, const RECT*, DWORD) override { return D3D_OK; }
    HRESULT UnlockRect() override { return D3D_OK; }
};

// Stands apart from StubDevice9: the two do not know each other, and GetDevice here stores no
// pointer. A test that needs them linked does it in its overrides.
class StubSwapChain9 : public StubObject<IDirect3DSwapChain9> {
public:
    HRESULT Present(const RECT*, const RECT*, HWND, const RGNDATA*, DWORD) override {
        return D3D_OK;
    }
    HRESULT GetFrontBufferData(IDirect3DSurface9*) override { return D3D_OK; }
    HRESULT GetBackBuffer(UINT, D3DBACKBUFFER_TYPE, IDirect3DSurface9**) override { return D3D_OK; }
    HRESULT GetRasterStatus(D3DRASTER_STATUS*) override { return D3D_OK; }
    HRESULT GetDisplayMode(D3DDISPLAYMODE*) override { return D3D_OK; }
    HRESULT GetDevice(IDirect3DDevice9**) override { return D3D_OK; }
    // The structure is left alone, so the back buffer size and format read after this call are
    // those the caller put there.
    HRESULT GetPresentParameters(D3DPRESENT_PARAMETERS*) override { return D3D_OK; }
};

class StubVertexBuffer9 : public StubObject<IDirect3DVertexBuffer9> {
public:
    HRESULT GetDevice(IDirect3DDevice9**) override { return D3D_OK; }
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    // The data pointer is not set. An override should return the start of a test buffer plus the
    // offset in bytes, because both numbers count bytes and not vertices.
    HRESULT Lock(UINT, UINT, void**, DWORD) override { return D3D_OK; }
    HRESULT Unlock() override { return D3D_OK; }
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC*) override { return D3D_OK; }
};

class StubIndexBuffer9 : public StubObject<IDirect3DIndexBuffer9> {
public:
    HRESULT GetDevice(IDirect3DDevice9**) override { return D3D_OK; }
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    // As with the vertex buffer, no memory is handed out. For 16-bit indices the offset of index n
    // is 2 * n bytes, which an override has to add to its own storage.
    HRESULT Lock(UINT, UINT, void**, DWORD) override { return D3D_OK; }
    HRESULT Unlock() override { return D3D_OK; }
    HRESULT GetDesc(D3DINDEXBUFFER_DESC*) override { return D3D_OK; }
};

class StubTexture9 : public StubObject<IDirect3DTexture9> {
public:
    HRESULT GetDevice(IDirect3DDevice9**) override { return D3D_OK; }
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    DWORD SetLOD(DWORD) override { return 0; }
    DWORD GetLOD() override { return 0; }
    // Zero levels keep a loop over the mip chain from running. An override that returns a count
    // should come with GetLevelDesc and GetSurfaceLevel overrides.
    DWORD GetLevelCount() override { return 0; }
    HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE) override { return D3D_OK; }
    D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override { return D3DTEXF_NONE; }
    void GenerateMipSubLevels() override {}
    HRESULT GetLevelDesc(UINT, D3DSURFACE_DESC*) override { return D3D_OK; }
    HRESULT GetSurfaceLevel(UINT, IDirect3DSurface9**) override { return D3D_OK; }
    // Each level is locked separately on a real texture, so an override must pick its memory and
    // pitch by the first argument.
    HRESULT LockRect(UINT, D3DLOCKED_RECT*, const RECT*, DWORD) override { return D3D_OK; }
    HRESULT UnlockRect(UINT) override { return D3D_OK; }
    HRESULT AddDirtyRect(const RECT*) override { return D3D_OK; }
};

class StubQuery9 : public StubObject<IDirect3DQuery9> {
public:
    HRESULT GetDevice(IDirect3DDevice9**) override { return D3D_OK; }
    D3DQUERYTYPE GetType() override { return D3DQUERYTYPE_EVENT; }
    DWORD GetDataSize() override { return 0; }
    HRESULT Issue(DWORD) override { return D3D_OK; }
    // D3D_OK means that the result is ready, so a loop that polls while it gets S_FALSE ends at
    // its first call. The result itself is not written; to imitate a GPU that is still busy,
    // return S_FALSE from an override.
    HRESULT GetData(void*, DWORD, DWORD) override { return D3D_OK; }
};
