// The Direct3D 9 interfaces the engine calls, as abstract classes: the adapter
// object (IDirect3D9), the device and its resources. Direct3DCreate9 builds the
// adapter; the library also registers it as an export of "d3d9.dll" so code that
// loads it with LoadLibraryA/GetProcAddress finds it.
#pragma once

#include "Direct3D/D3D9Types.h"
#include "Direct3D/Unknown.h"

// Declares the interfaces ahead of their definitions because their signatures refer to one
// another, then defines them as purely virtual classes that an implementation derives from. A
// program gets the adapter object, asks it what the hardware supports and has it create the
// device; the device creates the resources and takes them back as pointers when state is set or
// something is drawn. Objects handed out are reference counted, so each one obtained needs its
// Release. Calls go by position in the virtual table, so caller and implementation must be built
// with the same method order.
class IDirect3D9;
class IDirect3DDevice9;
class IDirect3DResource9;
class IDirect3DBaseTexture9;
class IDirect3DTexture9;
class IDirect3DCubeTexture9;
class IDirect3DSurface9;
class IDirect3DVertexBuffer9;
class IDirect3DIndexBuffer9;
class IDirect3DVertexDeclaration9;
class IDirect3DVertexShader9;
class IDirect3DPixelShader9;
class IDirect3DQuery9;
class IDirect3DSwapChain9;

using LPDIRECT3D9 = IDirect3D9*;
using PDIRECT3D9 = IDirect3D9*;
using LPDIRECT3DDEVICE9 = IDirect3DDevice9*;
using PDIRECT3DDEVICE9 = IDirect3DDevice9*;
using LPDIRECT3DRESOURCE9 = IDirect3DResource9*;
using PDIRECT3DRESOURCE9 = IDirect3DResource9*;
using LPDIRECT3DBASETEXTURE9 = IDirect3DBaseTexture9*;
using PDIRECT3DBASETEXTURE9 = IDirect3DBaseTexture9*;
using LPDIRECT3DTEXTURE9 = IDirect3DTexture9*;
using PDIRECT3DTEXTURE9 = IDirect3DTexture9*;
using LPDIRECT3DCUBETEXTURE9 = IDirect3DCubeTexture9*;
using PDIRECT3DCUBETEXTURE9 = IDirect3DCubeTexture9*;
using LPDIRECT3DSURFACE9 = IDirect3DSurface9*;
using PDIRECT3DSURFACE9 = IDirect3DSurface9*;
using LPDIRECT3DVERTEXBUFFER9 = IDirect3DVertexBuffer9*;
using PDIRECT3DVERTEXBUFFER9 = IDirect3DVertexBuffer9*;
using LPDIRECT3DINDEXBUFFER9 = IDirect3DIndexBuffer9*;
using PDIRECT3DINDEXBUFFER9 = IDirect3DIndexBuffer9*;
using LPDIRECT3DVERTEXDECLARATION9 = IDirect3DVertexDeclaration9*;
using PDIRECT3DVERTEXDECLARATION9 = IDirect3DVertexDeclaration9*;
using LPDIRECT3DVERTEXSHADER9 = IDirect3DVertexShader9*;
using PDIRECT3DVERTEXSHADER9 = IDirect3DVertexShader9*;
using LPDIRECT3DPIXELSHADER9 = IDirect3DPixelShader9*;
using PDIRECT3DPIXELSHADER9 = IDirect3DPixelShader9*;
using LPDIRECT3DQUERY9 = IDirect3DQuery9*;
using PDIRECT3DQUERY9 = IDirect3DQuery9*;
using LPDIRECT3DSWAPCHAIN9 = IDirect3DSwapChain9*;
using PDIRECT3DSWAPCHAIN9 = IDirect3DSwapChain9*;

// ---- The adapter object ------------------------------------------------------------
class IDirect3D9 : public IUnknown {
public:
    virtual HRESULT RegisterSoftwareDevice(void* initializeFunction) = 0;
    // Adapters are numbered from 0, so with a count of 2 the valid Adapter values in the calls
    // below are 0 and 1.
    virtual UINT GetAdapterCount() = 0;
    virtual HRESULT GetAdapterIdentifier(UINT Adapter, DWORD Flags,
                                         D3DADAPTER_IDENTIFIER9* pIdentifier) = 0;
    // The count holds for this Format only. Pass the same one to EnumAdapterModes, where a count
    // of 20 means Mode runs from 0 to 19.
    virtual UINT GetAdapterModeCount(UINT Adapter, D3DFORMAT Format) = 0;
    virtual HRESULT EnumAdapterModes(UINT Adapter, D3DFORMAT Format, UINT Mode,
                                     D3DDISPLAYMODE* pMode) = 0;
    virtual HRESULT GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) = 0;
    virtual HRESULT CheckDeviceType(UINT Adapter, D3DDEVTYPE DevType, D3DFORMAT AdapterFormat,
                                    D3DFORMAT BackBufferFormat, BOOL bWindowed) = 0;
    // The answer covers one combination of use, resource type and format: a format accepted for a
    // plain texture may still be refused with render target usage, so ask for each use separately.
    virtual HRESULT CheckDeviceFormat(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat,
                                      DWORD Usage, D3DRESOURCETYPE RType,
                                      D3DFORMAT CheckFormat) = 0;
    // *pQualityLevels receives a count, and the quality passed at creation must be below it: a
    // count of 4 allows 0 to 3.
    virtual HRESULT CheckDeviceMultiSampleType(UINT Adapter, D3DDEVTYPE DeviceType,
                                               D3DFORMAT SurfaceFormat, BOOL Windowed,
                                               D3DMULTISAMPLE_TYPE MultiSampleType,
                                               DWORD* pQualityLevels) = 0;
    // Tests just the pairing of the two formats; whether the device supports each of them is a
    // question for CheckDeviceFormat first.
    virtual HRESULT CheckDepthStencilMatch(UINT Adapter, D3DDEVTYPE DeviceType,
                                           D3DFORMAT AdapterFormat, D3DFORMAT RenderTargetFormat,
                                           D3DFORMAT DepthStencilFormat) = 0;
    virtual HRESULT CheckDeviceFormatConversion(UINT Adapter, D3DDEVTYPE DeviceType,
                                                D3DFORMAT SourceFormat, D3DFORMAT TargetFormat) = 0;
    // Answers before any device exists, so the caps can decide the BehaviorFlags given to
    // CreateDevice, such as hardware or software vertex processing.
    virtual HRESULT GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9* pCaps) = 0;
    virtual HMONITOR GetAdapterMonitor(UINT Adapter) = 0;
    // The presentation parameters are read and written: in windowed mode a back buffer width or
    // height of 0 is replaced by the window's client size. Read the structure again after the call
    // instead of relying on the values passed in.
    virtual HRESULT CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow,
                                 DWORD BehaviorFlags,
                                 D3DPRESENT_PARAMETERS* pPresentationParameters,
                                 IDirect3DDevice9** ppReturnedDeviceInterface) = 0;
};

// ---- The device -------------------------------------------------------------------------
class IDirect3DDevice9 : public IUnknown {
public:
    // Device, display and presentation
    virtual HRESULT TestCooperativeLevel() = 0;
    // An estimate in bytes, good for coarse choices such as a texture detail level, not for
    // working out whether one more allocation will fit.
    virtual UINT GetAvailableTextureMem() = 0;
    // Affects D3DPOOL_MANAGED resources only. Their system memory copies stay, so they are
    // uploaded again on next use; D3DPOOL_DEFAULT resources are not freed.
    virtual HRESULT EvictManagedResources() = 0;
    // Adds a reference to the adapter object, so the caller must Release it.
    virtual HRESULT GetDirect3D(IDirect3D9** ppD3D9) = 0;
    virtual HRESULT GetDeviceCaps(D3DCAPS9* pCaps) = 0;
    virtual HRESULT GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode) = 0;
    virtual HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters) = 0;
    virtual HRESULT SetCursorProperties(UINT XHotSpot, UINT YHotSpot,
                                        IDirect3DSurface9* pCursorBitmap) = 0;
    virtual void SetCursorPosition(int X, int Y, DWORD Flags) = 0;
    // Returns whether the cursor was visible before the call, not whether the call succeeded.
    virtual BOOL ShowCursor(BOOL bShow) = 0;
    virtual HRESULT GetSwapChain(UINT iSwapChain, IDirect3DSwapChain9** pSwapChain) = 0;
    // Includes the chain created with the device, so a device without additional chains reports 1
    // and its iSwapChain is 0.
    virtual UINT GetNumberOfSwapChains() = 0;
    // Resources in D3DPOOL_DEFAULT and additional swap chains must be released first, or the call
    // fails. After success the device state is back at its defaults, so render states, textures,
    // shaders and streams have to be set again.
    virtual HRESULT Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) = 0;
    // Belongs after EndScene. With a discarding swap effect the back buffer content is undefined
    // afterwards, so the next frame has to redraw everything.
    virtual HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect,
                            HWND hDestWindowOverride, const RGNDATA* pDirtyRegion) = 0;
    // iBackBuffer counts from 0. The surface comes with a reference, and one still held when Reset
    // is called makes Reset fail.
    virtual HRESULT GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                                  IDirect3DSurface9** ppBackBuffer) = 0;
    virtual HRESULT GetRasterStatus(UINT iSwapChain, D3DRASTER_STATUS* pRasterStatus) = 0;
    virtual HRESULT SetDialogBoxMode(BOOL bEnableDialogs) = 0;
    virtual void SetGammaRamp(UINT iSwapChain, DWORD Flags, const D3DGAMMARAMP* pRamp) = 0;
    virtual void GetGammaRamp(UINT iSwapChain, D3DGAMMARAMP* pRamp) = 0;

    // Resource creation
    virtual HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage,
                                  D3DFORMAT Format, D3DPOOL Pool, IDirect3DTexture9** ppTexture,
                                  HANDLE* pSharedHandle) = 0;
    // Faces are square, hence the single EdgeLength. Levels 0 asks for the full mip chain: an edge
    // of 256 gives 9 levels, from 256 down to 1.
    virtual HRESULT CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format,
                                      D3DPOOL Pool, IDirect3DCubeTexture9** ppCubeTexture,
                                      HANDLE* pSharedHandle) = 0;
    // Length is in bytes: 100 vertices of 32 bytes need 3200. FVF may be 0 when the layout will
    // come from a vertex declaration.
    virtual HRESULT CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                       IDirect3DVertexBuffer9** ppVertexBuffer,
                                       HANDLE* pSharedHandle) = 0;
    // Length is in bytes and Format sets the index width: 300 indices take 600 bytes as
    // D3DFMT_INDEX16 and 1200 as D3DFMT_INDEX32.
    virtual HRESULT CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                      IDirect3DIndexBuffer9** ppIndexBuffer,
                                      HANDLE* pSharedHandle) = 0;
    // There is no pool argument because render targets live in D3DPOOL_DEFAULT; they must be
    // released before Reset and created again after it.
    virtual HRESULT CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format,
                                       D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality,
                                       BOOL Lockable, IDirect3DSurface9** ppSurface,
                                       HANDLE* pSharedHandle) = 0;
    // With Discard TRUE the depth content may be lost once another depth surface is set, so pass
    // FALSE when it has to be used again later.
    virtual HRESULT CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format,
                                              D3DMULTISAMPLE_TYPE MultiSample,
                                              DWORD MultisampleQuality, BOOL Discard,
                                              IDirect3DSurface9** ppSurface,
                                              HANDLE* pSharedHandle) = 0;
    // In D3DPOOL_SYSTEMMEM this makes the kind of surface that GetRenderTargetData and
    // GetFrontBufferData copy into.
    virtual HRESULT CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format,
                                                D3DPOOL Pool, IDirect3DSurface9** ppSurface,
                                                HANDLE* pSharedHandle) = 0;
    // No element count is passed: the array must finish with the D3DDECL_END marker, or reading
    // runs past its end.
    virtual HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* pVertexElements,
                                            IDirect3DVertexDeclaration9** ppDecl) = 0;
    // The length is not passed either; the token stream is read up to its end token, so a
    // truncated buffer would be overrun.
    virtual HRESULT CreateVertexShader(const DWORD* pFunction,
                                       IDirect3DVertexShader9** ppShader) = 0;
    virtual HRESULT CreatePixelShader(const DWORD* pFunction, IDirect3DPixelShader9** ppShader) = 0;
    // A null ppQuery asks only whether the query type is supported, without creating anything.
    virtual HRESULT CreateQuery(D3DQUERYTYPE Type, IDirect3DQuery9** ppQuery) = 0;

    // Copies between resources
    virtual HRESULT UpdateSurface(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect,
                                  IDirect3DSurface9* pDestinationSurface,
                                  const POINT* pDestPoint) = 0;
    // Copies from a D3DPOOL_SYSTEMMEM texture to a D3DPOOL_DEFAULT one and moves only the regions
    // marked dirty in the source, which is what AddDirtyRect is for.
    virtual HRESULT UpdateTexture(IDirect3DBaseTexture9* pSourceTexture,
                                  IDirect3DBaseTexture9* pDestinationTexture) = 0;
    // The destination must be in system memory with the target's size and format. The caller waits
    // until the pending drawing is finished, which is costly inside a frame.
    virtual HRESULT GetRenderTargetData(IDirect3DSurface9* pRenderTarget,
                                        IDirect3DSurface9* pDestSurface) = 0;
    virtual HRESULT GetFrontBufferData(UINT iSwapChain, IDirect3DSurface9* pDestSurface) = 0;
    // Also the way to resolve a multisampled target into a plain surface before its pixels are
    // read or sampled.
    virtual HRESULT StretchRect(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect,
                                IDirect3DSurface9* pDestSurface, const RECT* pDestRect,
                                D3DTEXTUREFILTERTYPE Filter) = 0;
    virtual HRESULT ColorFill(IDirect3DSurface9* pSurface, const RECT* pRect, D3DCOLOR color) = 0;

    // Targets and scenes
    virtual HRESULT SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget) = 0;
    // Index 0 normally has a target; a higher index with nothing bound reports D3DERR_NOTFOUND.
    // The returned surface must be released.
    virtual HRESULT GetRenderTarget(DWORD RenderTargetIndex,
                                    IDirect3DSurface9** ppRenderTarget) = 0;
    // Null detaches the depth buffer. The depth surface must be at least as large as the render
    // target and use the same multisampling.
    virtual HRESULT SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil) = 0;
    virtual HRESULT GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface) = 0;
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    // Count 0 with null pRects clears the whole viewport, not necessarily the whole target. Asking
    // for D3DCLEAR_ZBUFFER without a depth surface set makes the call fail.
    virtual HRESULT Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z,
                          DWORD Stencil) = 0;

    // Fixed-function state
    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) = 0;
    virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) = 0;
    // The given matrix goes in front of the current one, so with row vectors its transform is
    // applied to the vertex first.
    virtual HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) = 0;
    // Setting render target 0 resets the viewport to the full size of that target, so a smaller
    // viewport has to be set after SetRenderTarget.
    virtual HRESULT SetViewport(const D3DVIEWPORT9* pViewport) = 0;
    virtual HRESULT GetViewport(D3DVIEWPORT9* pViewport) = 0;
    virtual HRESULT SetMaterial(const D3DMATERIAL9* pMaterial) = 0;
    virtual HRESULT GetMaterial(D3DMATERIAL9* pMaterial) = 0;
    // Stores the light's properties only; it has no effect on drawing until LightEnable turns the
    // same Index on.
    virtual HRESULT SetLight(DWORD Index, const D3DLIGHT9* pLight) = 0;
    virtual HRESULT GetLight(DWORD Index, D3DLIGHT9* pLight) = 0;
    virtual HRESULT LightEnable(DWORD Index, BOOL Enable) = 0;
    virtual HRESULT GetLightEnable(DWORD Index, BOOL* pEnable) = 0;
    // pPlane points at four floats a, b, c, d, and points with ax + by + cz + dw >= 0 are kept.
    // The plane works only while its bit is set in D3DRS_CLIPPLANEENABLE.
    virtual HRESULT SetClipPlane(DWORD Index, const float* pPlane) = 0;
    virtual HRESULT GetClipPlane(DWORD Index, float* pPlane) = 0;
    // States that hold a float take its bit pattern, not a converted number: 1.0f is passed as
    // 0x3F800000, while a plain cast would pass 1.
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) = 0;
    virtual HRESULT GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) = 0;
    // Adds a reference to the bound texture; without a matching Release the texture outlives its
    // owner. The result is null when nothing is bound.
    virtual HRESULT GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture) = 0;
    virtual HRESULT SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) = 0;
    virtual HRESULT GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type,
                                         DWORD* pValue) = 0;
    virtual HRESULT SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type,
                                         DWORD Value) = 0;
    virtual HRESULT GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) = 0;
    // Filtering and addressing belong to the sampler, not to the texture, so they stay in force
    // when SetTexture binds another one.
    virtual HRESULT SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) = 0;
    virtual HRESULT ValidateDevice(DWORD* pNumPasses) = 0;
    virtual HRESULT SetPaletteEntries(UINT PaletteNumber, const PALETTEENTRY* pEntries) = 0;
    virtual HRESULT GetPaletteEntries(UINT PaletteNumber, PALETTEENTRY* pEntries) = 0;
    virtual HRESULT SetCurrentTexturePalette(UINT PaletteNumber) = 0;
    virtual HRESULT GetCurrentTexturePalette(UINT* PaletteNumber) = 0;
    // The rectangle is stored at once but clips nothing until D3DRS_SCISSORTESTENABLE is on.
    virtual HRESULT SetScissorRect(const RECT* pRect) = 0;
    virtual HRESULT GetScissorRect(RECT* pRect) = 0;
    // Meaningful for a device created with mixed vertex processing, where it switches between the
    // software and hardware paths.
    virtual HRESULT SetSoftwareVertexProcessing(BOOL bSoftware) = 0;
    virtual BOOL GetSoftwareVertexProcessing() = 0;
    virtual HRESULT SetNPatchMode(float nSegments) = 0;
    virtual float GetNPatchMode() = 0;

    // Drawing
    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex,
                                  UINT PrimitiveCount) = 0;
    // BaseVertexIndex is added to each index read: index 5 with base 100 fetches vertex 105.
    // MinVertexIndex and NumVertices describe the index range before that addition, and primCount
    // counts primitives, so 12 triangles in a list use 36 indices.
    virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE Type, INT BaseVertexIndex,
                                         UINT MinVertexIndex, UINT NumVertices, UINT startIndex,
                                         UINT primCount) = 0;
    // Reads vertices straight from the caller's memory. Stream 0 is left unset afterwards, so call
    // SetStreamSource again before the next buffered draw.
    virtual HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount,
                                    const void* pVertexStreamZeroData,
                                    UINT VertexStreamZeroStride) = 0;
    // Besides stream 0 this leaves the index buffer unset, so SetIndices has to be repeated too.
    virtual HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex,
                                           UINT NumVertices, UINT PrimitiveCount,
                                           const void* pIndexData, D3DFORMAT IndexDataFormat,
                                           const void* pVertexStreamZeroData,
                                           UINT VertexStreamZeroStride) = 0;

    // Vertex input and shaders
    virtual HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* pDecl) = 0;
    virtual HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** ppDecl) = 0;
    // Shares its slot with SetVertexDeclaration: whichever of the two is called last decides the
    // vertex layout.
    virtual HRESULT SetFVF(DWORD FVF) = 0;
    virtual HRESULT GetFVF(DWORD* pFVF) = 0;
    virtual HRESULT SetVertexShader(IDirect3DVertexShader9* pShader) = 0;
    virtual HRESULT GetVertexShader(IDirect3DVertexShader9** ppShader) = 0;
    // The count is in vectors of four floats: StartRegister 10 with a count of 4 reads 16 floats
    // and fills c10 to c13.
    virtual HRESULT SetVertexShaderConstantF(UINT StartRegister, const float* pConstantData,
                                             UINT Vector4fCount) = 0;
    virtual HRESULT GetVertexShaderConstantF(UINT StartRegister, float* pConstantData,
                                             UINT Vector4fCount) = 0;
    virtual HRESULT SetVertexShaderConstantI(UINT StartRegister, const int* pConstantData,
                                             UINT Vector4iCount) = 0;
    virtual HRESULT GetVertexShaderConstantI(UINT StartRegister, int* pConstantData,
                                             UINT Vector4iCount) = 0;
    // Unlike the float and integer forms, one register takes one BOOL, so a count of 3 reads three
    // values, not twelve.
    virtual HRESULT SetVertexShaderConstantB(UINT StartRegister, const BOOL* pConstantData,
                                             UINT BoolCount) = 0;
    virtual HRESULT GetVertexShaderConstantB(UINT StartRegister, BOOL* pConstantData,
                                             UINT BoolCount) = 0;
    // Vertex n starts at OffsetInBytes + n * Stride: with offset 64 and stride 32, vertex 3 is at
    // byte 160.
    virtual HRESULT SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData,
                                    UINT OffsetInBytes, UINT Stride) = 0;
    virtual HRESULT GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData,
                                    UINT* pOffsetInBytes, UINT* pStride) = 0;
    // Used for instancing. The setting stays with the stream, so it has to go back to 1 before
    // ordinary drawing.
    virtual HRESULT SetStreamSourceFreq(UINT StreamNumber, UINT Setting) = 0;
    virtual HRESULT GetStreamSourceFreq(UINT StreamNumber, UINT* pSetting) = 0;
    virtual HRESULT SetIndices(IDirect3DIndexBuffer9* pIndexData) = 0;
    virtual HRESULT GetIndices(IDirect3DIndexBuffer9** ppIndexData) = 0;
    virtual HRESULT SetPixelShader(IDirect3DPixelShader9* pShader) = 0;
    virtual HRESULT GetPixelShader(IDirect3DPixelShader9** ppShader) = 0;
    // Pixel shader constants are separate from the vertex shader's: setting c0 here leaves the
    // vertex shader's c0 as it was.
    virtual HRESULT SetPixelShaderConstantF(UINT StartRegister, const float* pConstantData,
                                            UINT Vector4fCount) = 0;
    virtual HRESULT GetPixelShaderConstantF(UINT StartRegister, float* pConstantData,
                                            UINT Vector4fCount) = 0;
    virtual HRESULT SetPixelShaderConstantI(UINT StartRegister, const int* pConstantData,
                                            UINT Vector4iCount) = 0;
    virtual HRESULT GetPixelShaderConstantI(UINT StartRegister, int* pConstantData,
                                            UINT Vector4iCount) = 0;
    virtual HRESULT SetPixelShaderConstantB(UINT StartRegister, const BOOL* pConstantData,
                                            UINT BoolCount) = 0;
    virtual HRESULT GetPixelShaderConstantB(UINT StartRegister, BOOL* pConstantData,
                                            UINT BoolCount) = 0;
};

// ---- Resources ----------------------------------------------------------------------------
class IDirect3DResource9 : public IUnknown {
public:
    virtual HRESULT GetDevice(IDirect3DDevice9** ppDevice) = 0;
    // Returns the previous priority, not a status. Priorities apply to managed resources and guide
    // which are evicted first.
    virtual DWORD SetPriority(DWORD PriorityNew) = 0;
    virtual DWORD GetPriority() = 0;
    virtual void PreLoad() = 0;
    // Tells which derived interface a pointer to this base stands for, so check it before casting
    // down.
    virtual D3DRESOURCETYPE GetType() = 0;
};

class IDirect3DBaseTexture9 : public IDirect3DResource9 {
public:
    // Applies to managed textures and returns the previous value. With 2, the two largest levels
    // are left out of video memory.
    virtual DWORD SetLOD(DWORD LODNew) = 0;
    virtual DWORD GetLOD() = 0;
    virtual DWORD GetLevelCount() = 0;
    virtual HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE FilterType) = 0;
    virtual D3DTEXTUREFILTERTYPE GetAutoGenFilterType() = 0;
    virtual void GenerateMipSubLevels() = 0;
};

class IDirect3DTexture9 : public IDirect3DBaseTexture9 {
public:
    virtual HRESULT GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) = 0;
    // The surface is a view of the texture's own level, not a copy, so writes to it change the
    // texture. It needs a Release of its own.
    virtual HRESULT GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel) = 0;
    // Step from row to row by the returned Pitch, which may exceed width times pixel size: with a
    // Pitch of 1024, row 3 starts at byte 3072. In block compressed formats one such row covers
    // four lines of pixels.
    virtual HRESULT LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect,
                             DWORD Flags) = 0;
    virtual HRESULT UnlockRect(UINT Level) = 0;
    virtual HRESULT AddDirtyRect(const RECT* pDirtyRect) = 0;
};

class IDirect3DCubeTexture9 : public IDirect3DBaseTexture9 {
public:
    virtual HRESULT GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) = 0;
    virtual HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES FaceType, UINT Level,
                                      IDirect3DSurface9** ppCubeMapSurface) = 0;
    // Locks one level of one face, so filling a cube map with a single level takes six pairs of
    // LockRect and UnlockRect.
    virtual HRESULT LockRect(D3DCUBEMAP_FACES FaceType, UINT Level, D3DLOCKED_RECT* pLockedRect,
                             const RECT* pRect, DWORD Flags) = 0;
    virtual HRESULT UnlockRect(D3DCUBEMAP_FACES FaceType, UINT Level) = 0;
    virtual HRESULT AddDirtyRect(D3DCUBEMAP_FACES FaceType, const RECT* pDirtyRect) = 0;
};

class IDirect3DSurface9 : public IDirect3DResource9 {
public:
    // The texture or swap chain the surface belongs to (E_NOINTERFACE when alone).
    virtual HRESULT GetContainer(REFIID riid, void** ppContainer) = 0;
    virtual HRESULT GetDesc(D3DSURFACE_DESC* pDesc) = 0;
    virtual HRESULT LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) = 0;
    virtual HRESULT UnlockRect() = 0;
};

class IDirect3DVertexBuffer9 : public IDirect3DResource9 {
public:
    // Offset and size are in bytes, and 0 for both locks the whole buffer. The pointer is valid
    // until Unlock, which must come before drawing from the buffer.
    virtual HRESULT Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) = 0;
    virtual HRESULT Unlock() = 0;
    virtual HRESULT GetDesc(D3DVERTEXBUFFER_DESC* pDesc) = 0;
};

class IDirect3DIndexBuffer9 : public IDirect3DResource9 {
public:
    // The offset is in bytes here as well: 16-bit index 10 is at offset 20, and 32-bit index 10 at
    // offset 40.
    virtual HRESULT Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) = 0;
    virtual HRESULT Unlock() = 0;
    virtual HRESULT GetDesc(D3DINDEXBUFFER_DESC* pDesc) = 0;
};

// ---- Declarations, shaders, queries, swap chains -----------------------------------------
class IDirect3DVertexDeclaration9 : public IUnknown {
public:
    virtual HRESULT GetDevice(IDirect3DDevice9** ppDevice) = 0;
    // With a null array, *pNumElements receives the count including the end marker.
    virtual HRESULT GetDeclaration(D3DVERTEXELEMENT9* pElement, UINT* pNumElements) = 0;
};

class IDirect3DVertexShader9 : public IUnknown {
public:
    virtual HRESULT GetDevice(IDirect3DDevice9** ppDevice) = 0;
    // With a null buffer, *pSizeOfData receives the token size in bytes.
    virtual HRESULT GetFunction(void* pData, UINT* pSizeOfData) = 0;
};

class IDirect3DPixelShader9 : public IUnknown {
public:
    virtual HRESULT GetDevice(IDirect3DDevice9** ppDevice) = 0;
    // Works in two calls like the vertex shader's: ask for the size with a null buffer, allocate
    // that many bytes, then call again.
    virtual HRESULT GetFunction(void* pData, UINT* pSizeOfData) = 0;
};

class IDirect3DQuery9 : public IUnknown {
public:
    virtual HRESULT GetDevice(IDirect3DDevice9** ppDevice) = 0;
    virtual D3DQUERYTYPE GetType() = 0;
    // The number of bytes GetData writes for this query type, to be used as the size of its
    // buffer.
    virtual DWORD GetDataSize() = 0;
    // D3DISSUE_END closes the measured span and D3DISSUE_BEGIN opens it for types that have one,
    // such as occlusion. Poll GetData only after the end has been issued.
    virtual HRESULT Issue(DWORD dwIssueFlags) = 0;
    // S_OK with the result, S_FALSE while the result is pending.
    virtual HRESULT GetData(void* pData, DWORD dwSize, DWORD dwGetDataFlags) = 0;
};

class IDirect3DSwapChain9 : public IUnknown {
public:
    // Shows this chain alone. dwFlags, which the device's Present does not take, allows
    // D3DPRESENT_DONOTWAIT, where a busy device returns an error instead of blocking.
    virtual HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect,
                            HWND hDestWindowOverride, const RGNDATA* pDirtyRegion,
                            DWORD dwFlags) = 0;
    virtual HRESULT GetFrontBufferData(IDirect3DSurface9* pDestSurface) = 0;
    // Takes no chain index because the chain is the object itself; the surface returned still
    // needs a Release.
    virtual HRESULT GetBackBuffer(UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                                  IDirect3DSurface9** ppBackBuffer) = 0;
    virtual HRESULT GetRasterStatus(D3DRASTER_STATUS* pRasterStatus) = 0;
    virtual HRESULT GetDisplayMode(D3DDISPLAYMODE* pMode) = 0;
    virtual HRESULT GetDevice(IDirect3DDevice9** ppDevice) = 0;
    virtual HRESULT GetPresentParameters(D3DPRESENT_PARAMETERS* pPresentationParameters) = 0;
};

// Builds the adapter object; null unless sdkVersion is D3D_SDK_VERSION.
IDirect3D9* WINAPI Direct3DCreate9(UINT SDKVersion);
using LPDIRECT3DCREATE9 = IDirect3D9* (*)(UINT SDKVersion);
