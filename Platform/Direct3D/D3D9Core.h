// The shared core of the Direct3D 9 stand-in: format tables, the reference-counted
// object base, resources whose contents live in memory in their declared format,
// and the device that validates and keeps every state. Back ends (D3D9Backend.h)
// only see what the core has accepted.
#pragma once

#include "Direct3D/D3D9.h"
#include "Direct3D/D3D9Backend.h"
#include "Direct3D/D3D9BackendRegistry.h"
#include "Direct3D/D3D9Control.h"

#include <array>
#include <cstdarg>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Platform::D3D9 {

// ---- Formats --------------------------------------------------------------------------
struct FormatInfo {
    D3DFORMAT format;
    const char* name;
    UINT bitsPerPixel; // 0 for block formats
    UINT blockBytes;   // bytes per 4x4 block, 0 for pixel formats
    bool depth;
    bool stencil;
};
const FormatInfo* FindFormat(D3DFORMAT format); // null when unknown
bool IsBlockFormat(D3DFORMAT format);
bool IsDepthFormat(D3DFORMAT format);
// StretchRect's copies: one format to itself, or between the two forms of a
// colour layout with and without alpha (X8R8G8B8 and A8R8G8B8, X1R5G5B5 and
// A1R5G5B5), as drivers allow; a copy into the alpha form gives opaque pixels.
// A four-channel float target also copies into X8R8G8B8 or A8R8G8B8.
bool StretchConvertible(D3DFORMAT source, D3DFORMAT dest);
// A convertible copy into the alpha form of its layout (its pixels made opaque).
bool StretchAddsAlpha(D3DFORMAT source, D3DFORMAT dest);
// A floating-point colour target (the HDR scene) copied into an 8-bit one, as
// Direct3D converts it: each channel clamped to 0..1.
bool StretchFromFloat(D3DFORMAT source, D3DFORMAT dest);
// An IEEE half as a float, denormals, infinities and NaN included.
float HalfToFloat(WORD half);
// One pixel of A16B16G16R16F or A32B32G32R32F as a D3DCOLOR, clamped and rounded.
DWORD FloatPixelColor(D3DFORMAT format, const BYTE* pixel);
// Bytes of one row of pixels (one row of 4x4 blocks for DXT), and the number of
// such rows, for a width/height in pixels.
UINT RowPitch(D3DFORMAT format, UINT width);
UINT RowCount(D3DFORMAT format, UINT height);
size_t SurfaceBytes(D3DFORMAT format, UINT width, UINT height);
// Writes a D3DCOLOR into one pixel of the format; false when the format has no
// colour encoding here.
bool EncodeColor(D3DFORMAT format, D3DCOLOR color, BYTE* pixel);
// Vertex size of a flexible vertex format, 0 when the code is invalid.
UINT FvfStride(DWORD fvf);
UINT DeclTypeSize(BYTE type);                  // 0 for unknown types
UINT FullChainLevels(UINT width, UINT height); // mip levels down to 1x1
// Index `index` of 16-bit (size 2) or 32-bit (size 4) indices, little-endian.
UINT IndexAt(const BYTE* data, UINT index, UINT size);

// ---- Recorder and test control state -----------------------------------------------------
bool Recording();
void Record(const char* name, const char* format, ...) __attribute__((format(printf, 2, 3)));
std::string FloatList(const float* values, UINT count);
unsigned NewObjectId(const void* object);
void ForgetObjectId(const void* object);

BackendKind ConfiguredBackend();
DWORD ConfiguredOcclusionPixels();
UINT ConfiguredOcclusionLatency();
// The live adapter configurations; Direct3D objects read them on every call.
UINT AdapterCountNow();
const AdapterConfig& AdapterNow(UINT adapter);
bool Contains(const std::vector<D3DFORMAT>& list, D3DFORMAT format);

void RegisterLiveDevice(Device* device);
void UnregisterLiveDevice(Device* device);

// ---- Objects ------------------------------------------------------------------------------
// Every object the device hands out counts references twice: `external` for the
// program (AddRef/Release), `internal` for the device's own bindings. An object
// with external references holds one on its device; it is deleted when both
// counts reach zero. Bindings therefore never keep a released device alive.
// Objects the device owns itself (implicit surfaces, texture levels, the swap
// chain) start with no external reference.
class ObjectCore {
public:
    explicit ObjectCore(Device* device, bool owned = false);
    virtual ~ObjectCore();
    ObjectCore(const ObjectCore&) = delete;
    ObjectCore& operator=(const ObjectCore&) = delete;

    ULONG AddExternal();
    ULONG ReleaseExternal();
    virtual void AddInternal() { ++internal_; }
    virtual void ReleaseInternal();
    ULONG ExternalCount() const { return external_; }
    Device* OwnerDevice() const { return device_; }
    unsigned Id() const { return id_; }
    // The address the program sees (the interface pointer), for ObjectId.
    void Publish(const void* address);

private:
    Device* device_;
    ULONG external_;
    ULONG internal_;
    bool holdsDevice_;
    unsigned id_;
    const void* address_ = nullptr;
};

// No interface identifiers are told apart: only the object itself is offered.
inline HRESULT NoInterface(void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    return E_NOINTERFACE;
}

// The IUnknown methods of an interface over a counting core (ObjectCore or a
// class derived from it); the core's constructor takes the arguments.
template <class Interface, class Core> class Counted : public Interface, public Core {
public:
    template <class... Args> explicit Counted(Args... args) : Core(args...) {
        this->Publish(static_cast<Interface*>(this));
    }
    HRESULT QueryInterface(REFIID, void** object) override { return NoInterface(object); }
    ULONG AddRef() override { return this->AddExternal(); }
    ULONG Release() override { return this->ReleaseExternal(); }
};

template <class Interface> using Object = Counted<Interface, ObjectCore>;

// Takes an internal reference on a newly bound object and drops the old one.
template <class T> void Rebind(T*& slot, T* object) {
    if (object == slot)
        return;
    if (object)
        dynamic_cast<ObjectCore*>(object)->AddInternal();
    T* old = slot;
    slot = object;
    if (old)
        dynamic_cast<ObjectCore*>(old)->ReleaseInternal();
}

// Returns a bound object to the program with a new reference.
template <class T, class U> HRESULT HandOut(T* object, U** out) {
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = object;
    if (object)
        object->AddRef();
    return D3D_OK;
}

// ---- Resources ------------------------------------------------------------------------------
class ResourceBase : public ObjectCore {
public:
    ResourceBase(Device* device, D3DRESOURCETYPE type, D3DPOOL pool, DWORD usage,
                 bool owned = false);
    ~ResourceBase() override;
    D3DRESOURCETYPE ResourceType() const { return type_; }
    D3DPOOL Pool() const { return pool_; }
    DWORD Usage() const { return usage_; }
    // Counts toward "default-pool resources still alive" at Reset.
    virtual bool BlocksReset() const { return pool_ == D3DPOOL_DEFAULT && ExternalCount() > 0; }
    size_t videoBytes = 0; // charged to the device's video memory

protected:
    DWORD priority_ = 0;

private:
    D3DRESOURCETYPE type_;
    D3DPOOL pool_;
    DWORD usage_;
};

// The IDirect3DResource9 methods shared by every resource class.
template <class Interface> class Resource : public Counted<Interface, ResourceBase> {
public:
    Resource(Device* device, D3DRESOURCETYPE type, D3DPOOL pool, DWORD usage, bool owned = false)
        : Counted<Interface, ResourceBase>(device, type, pool, usage, owned) {}
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    DWORD SetPriority(DWORD priority) override {
        DWORD old = this->priority_;
        if (this->Pool() == D3DPOOL_MANAGED)
            this->priority_ = priority;
        return old;
    }
    DWORD GetPriority() override { return this->priority_; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return this->ResourceType(); }
};

class BaseTextureCore;

class Surface final : public Resource<IDirect3DSurface9> {
public:
    // A surface of its own (render target, depth-stencil, off-screen plain,
    // back buffer) or a level of a texture (`container` set: references go to it).
    Surface(Device* device, D3DFORMAT format, UINT width, UINT height, D3DPOOL pool, DWORD usage,
            D3DMULTISAMPLE_TYPE multisample, DWORD quality, bool lockable,
            BaseTextureCore* container, bool owned);

    ULONG AddRef() override;
    ULONG Release() override;
    void AddInternal() override;
    void ReleaseInternal() override;
    HRESULT GetContainer(REFIID riid, void** container) override;
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;
    bool BlocksReset() const override;

    D3DFORMAT Format() const { return format_; }
    UINT Width() const { return width_; }
    UINT Height() const { return height_; }
    UINT Pitch() const { return pitch_; }
    // Whoever asks for the memory may write it: the surface stops counting as untouched.
    BYTE* Bits() {
        touched_ = true;
        return bits_.get();
    }
    const BYTE* Bits() const { return bits_.get(); }
    // True while the memory was never handed out to be written or locked: it
    // still holds the zeros it was made with.
    bool Untouched() const { return !touched_; }
    bool Locked() const { return locked_; }
    D3DMULTISAMPLE_TYPE Multisample() const { return multisample_; }
    BaseTextureCore* Container() const { return container_; }
    // The resource the back end is told about when this memory changes.
    ResourceBase& Owner();

private:
    D3DFORMAT format_;
    UINT width_, height_, pitch_;
    D3DMULTISAMPLE_TYPE multisample_;
    DWORD quality_;
    bool lockable_;
    bool locked_ = false;
    DWORD lockFlags_ = 0;
    BaseTextureCore* container_;
    // calloc'd rather than a vector: a large surface that is never locked (most
    // render targets) then costs no clearing and no touched pages.
    struct FreeBytes {
        void operator()(BYTE* bytes) const { std::free(bytes); }
    };
    std::unique_ptr<BYTE[], FreeBytes> bits_;
    bool touched_ = false;
};

// What 2D and cube textures share: level surfaces, LOD and mip generation.
class BaseTextureCore {
public:
    virtual ~BaseTextureCore() = default;
    virtual ResourceBase& AsResource() = 0;
    virtual IUnknown& AsUnknown() = 0;
    UINT Levels() const { return levels_; }
    D3DFORMAT Format() const { return format_; }
    // face 0 for 2D textures
    Surface* Level(UINT face, UINT level) const;
    UINT Faces() const { return static_cast<UINT>(surfaces_.size()) / (levels_ ? levels_ : 1); }

protected:
    void BuildLevels(Device* device, UINT faces, UINT width, UINT height, UINT levels, DWORD usage,
                     D3DFORMAT format, D3DPOOL pool);
    void DestroyLevels();
    UINT levels_ = 0;
    D3DFORMAT format_ = D3DFMT_UNKNOWN;
    DWORD lod_ = 0;
    D3DTEXTUREFILTERTYPE autoGenFilter_ = D3DTEXF_LINEAR;
    std::vector<Surface*> surfaces_; // face-major
};

template <class Interface> class TextureBase : public Resource<Interface>, public BaseTextureCore {
public:
    TextureBase(Device* device, D3DRESOURCETYPE type, D3DPOOL pool, DWORD usage)
        : Resource<Interface>(device, type, pool, usage) {}
    ~TextureBase() override { DestroyLevels(); }
    ResourceBase& AsResource() override { return *this; }
    IUnknown& AsUnknown() override { return *this; }
    DWORD SetLOD(DWORD lod) override {
        DWORD old = lod_;
        if (this->Pool() == D3DPOOL_MANAGED)
            lod_ = lod < levels_ ? lod : levels_ - 1;
        return old;
    }
    DWORD GetLOD() override { return lod_; }
    DWORD GetLevelCount() override { return levels_; }
    HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE filter) override {
        if (filter != D3DTEXF_POINT && filter != D3DTEXF_LINEAR)
            return D3DERR_INVALIDCALL;
        autoGenFilter_ = filter;
        return D3D_OK;
    }
    D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override { return autoGenFilter_; }
    void GenerateMipSubLevels() override {}
};

class Texture final : public TextureBase<IDirect3DTexture9> {
public:
    Texture(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
            D3DPOOL pool);
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;
    HRESULT AddDirtyRect(const RECT* rect) override;
};

class CubeTexture final : public TextureBase<IDirect3DCubeTexture9> {
public:
    CubeTexture(Device* device, UINT edge, UINT levels, DWORD usage, D3DFORMAT format,
                D3DPOOL pool);
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level,
                              IDirect3DSurface9** surface) override;
    HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                     DWORD flags) override;
    HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) override;
    HRESULT AddDirtyRect(D3DCUBEMAP_FACES face, const RECT* rect) override;
};

// Vertex and index buffers share their memory and lock rules.
class BufferCore {
public:
    BufferCore(UINT size) : bytes_(size) {}
    HRESULT LockRange(ResourceBase& self, UINT offset, UINT size, void** data, DWORD flags);
    HRESULT UnlockRange(ResourceBase& self);
    UINT Size() const { return static_cast<UINT>(bytes_.size()); }
    const BYTE* Data() const { return bytes_.data(); }
    bool Locked() const { return lockCount_ > 0; }
    // Counts the unlocks that may have changed the contents.
    unsigned Version() const { return version_; }

private:
    std::vector<BYTE> bytes_;
    UINT lockCount_ = 0;
    bool wrote_ = false;
    unsigned version_ = 0;
};

class VertexBuffer final : public Resource<IDirect3DVertexBuffer9>, public BufferCore {
public:
    VertexBuffer(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
        : Resource(device, D3DRTYPE_VERTEXBUFFER, pool, usage), BufferCore(length), fvf_(fvf) {}
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override {
        return LockRange(*this, offset, size, data, flags);
    }
    HRESULT Unlock() override { return UnlockRange(*this); }
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

private:
    DWORD fvf_;
};

class IndexBuffer final : public Resource<IDirect3DIndexBuffer9>, public BufferCore {
public:
    IndexBuffer(Device* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
        : Resource(device, D3DRTYPE_INDEXBUFFER, pool, usage), BufferCore(length), format_(format) {
    }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override {
        return LockRange(*this, offset, size, data, flags);
    }
    HRESULT Unlock() override { return UnlockRange(*this); }
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;
    D3DFORMAT Format() const { return format_; }
    UINT IndexSize() const { return format_ == D3DFMT_INDEX32 ? 4 : 2; }
    // Smallest and largest index among `count` indices from `start` (in range).
    // Draws repeat the same ranges every frame, so answers are kept until the
    // contents change.
    std::pair<UINT, UINT> IndexRange(UINT start, UINT count);

private:
    D3DFORMAT format_;
    unsigned rangesVersion_ = 0;
    std::map<std::pair<UINT, UINT>, std::pair<UINT, UINT>> ranges_;
};

class VertexDeclaration final : public Object<IDirect3DVertexDeclaration9> {
public:
    VertexDeclaration(Device* device, std::vector<D3DVERTEXELEMENT9> elements)
        : Counted(device), elements_(std::move(elements)) {}
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) override;
    // Without the end marker.
    const std::vector<D3DVERTEXELEMENT9>& Elements() const { return elements_; }

private:
    std::vector<D3DVERTEXELEMENT9> elements_; // with the end marker
};

template <class Interface> class Shader final : public Object<Interface> {
public:
    Shader(Device* device, std::vector<DWORD> tokens)
        : Object<Interface>(device), tokens_(std::move(tokens)) {}
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    HRESULT GetFunction(void* data, UINT* size) override;
    const std::vector<DWORD>& Tokens() const { return tokens_; }

private:
    std::vector<DWORD> tokens_;
};
using VertexShader = Shader<IDirect3DVertexShader9>;
using PixelShader = Shader<IDirect3DPixelShader9>;
// Length in tokens (with the end token) of a shader function of the given kind
// (0xFFFE vertex, 0xFFFF pixel), 0 when it is not one or exceeds the caps' version.
size_t ShaderLength(const DWORD* function, DWORD kind, DWORD maxVersion);

class Query final : public Object<IDirect3DQuery9> {
public:
    Query(Device* device, D3DQUERYTYPE type) : Counted(device), type_(type) {}
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DQUERYTYPE GetType() override { return type_; }
    DWORD GetDataSize() override {
        return type_ == D3DQUERYTYPE_OCCLUSION ? sizeof(DWORD) : sizeof(BOOL);
    }
    HRESULT Issue(DWORD flags) override;
    HRESULT GetData(void* data, DWORD size, DWORD flags) override;

private:
    enum class Phase { Idle, Building, Pending };
    D3DQUERYTYPE type_;
    Phase phase_ = Phase::Idle;
    UINT wait_ = 0;
    DWORD result_ = 0;
    bool answered_ = false;
};

class SwapChain final : public Object<IDirect3DSwapChain9> {
public:
    SwapChain(Device* device, UINT index) : Counted(device, true), index_(index) {}
    ~SwapChain() override;
    UINT Index() const { return index_; }
    Surface* BackBuffer(UINT i) const {
        return i < backBuffers_.size() ? backBuffers_[i] : nullptr;
    }
    std::vector<Surface*> backBuffers_; // owned (internal references)

    HRESULT Present(const RECT* source, const RECT* dest, HWND window, const RGNDATA* dirty,
                    DWORD flags) override;
    HRESULT GetFrontBufferData(IDirect3DSurface9* dest) override;
    HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type,
                          IDirect3DSurface9** surface) override;
    HRESULT GetRasterStatus(D3DRASTER_STATUS* status) override;
    HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override;
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    HRESULT GetPresentParameters(D3DPRESENT_PARAMETERS* params) override;

private:
    UINT index_;
};

// ---- The adapter object -------------------------------------------------------------------
class Direct3D final : public IDirect3D9 {
public:
    Direct3D() = default;
    HRESULT QueryInterface(REFIID, void** object) override;
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override;
    HRESULT RegisterSoftwareDevice(void*) override { return D3DERR_INVALIDCALL; }
    UINT GetAdapterCount() override;
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags,
                                 D3DADAPTER_IDENTIFIER9* identifier) override;
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override;
    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode,
                             D3DDISPLAYMODE* out) override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                            D3DFORMAT backBufferFormat, BOOL windowed) override;
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT format) override;
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format,
                                       BOOL windowed, D3DMULTISAMPLE_TYPE multisample,
                                       DWORD* qualityLevels) override;
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                   D3DFORMAT renderTargetFormat, D3DFORMAT depthFormat) override;
    HRESULT CheckDeviceFormatConversion(UINT adapter, D3DDEVTYPE type, D3DFORMAT source,
                                        D3DFORMAT target) override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override;
    HMONITOR GetAdapterMonitor(UINT adapter) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviour,
                         D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) override;

    // Checks present parameters as CreateDevice and Reset need them and fills in
    // the defaults (sizes from the window, formats, back-buffer count).
    HRESULT ValidatePresentParameters(UINT adapter, D3DDEVTYPE type, HWND focusWindow,
                                      D3DPRESENT_PARAMETERS& params);
    bool DeviceTypeExists(UINT adapter, D3DDEVTYPE type);
    // D3DERR_INVALIDCALL for a bad adapter or type, D3DERR_NOTAVAILABLE for a missing type.
    HRESULT CheckAdapterAndType(UINT adapter, D3DDEVTYPE type);

private:
    ULONG refs_ = 1;
};

// ---- The device ---------------------------------------------------------------------------
constexpr UINT kRenderStateCount = 210;
constexpr UINT kTextureStages = 8;
constexpr UINT kStageStateCount = 33;
constexpr UINT kSamplerSlots = 21; // 16 pixel samplers, the displacement map, 4 vertex samplers
constexpr UINT kSamplerStateCount = 14;
constexpr UINT kStreams = 16;
constexpr UINT kRenderTargets = 4;
constexpr UINT kClipPlanes = 6;
constexpr UINT kVertexConstantsF = 256;
constexpr UINT kPixelConstantsF = 32;
constexpr UINT kConstantsI = 16;
constexpr UINT kConstantsB = 16;

struct StreamBinding {
    VertexBuffer* buffer = nullptr;
    UINT offset = 0;
    UINT stride = 0;
    UINT frequency = 1;
};

// Everything SetXxx keeps; Reset returns it to the documented defaults.
struct DeviceStateBlock {
    std::array<DWORD, kRenderStateCount> renderStates{};
    std::array<std::array<DWORD, kStageStateCount>, kTextureStages> stageStates{};
    std::array<std::array<DWORD, kSamplerStateCount>, kSamplerSlots> samplerStates{};
    std::map<DWORD, D3DMATRIX> transforms; // absent = identity
    D3DMATERIAL9 material{};
    std::map<DWORD, D3DLIGHT9> lights;
    std::set<DWORD> enabledLights;
    D3DVIEWPORT9 viewport{};
    RECT scissor{};
    std::array<std::array<float, 4>, kClipPlanes> clipPlanes{};
    DWORD fvf = 0;
    float nPatchSegments = 0.f;
    BOOL softwareVertexProcessing = FALSE;
    UINT currentPalette = 0;
    std::array<float, kVertexConstantsF * 4> vsF{};
    std::array<int, kConstantsI * 4> vsI{};
    std::array<BOOL, kConstantsB> vsB{};
    std::array<float, kPixelConstantsF * 4> psF{};
    std::array<int, kConstantsI * 4> psI{};
    std::array<BOOL, kConstantsB> psB{};
};

// Sampler slot of a sampler number (0-15, 256-260), -1 when invalid.
int SamplerSlot(DWORD sampler);

class Device final : public IDirect3DDevice9 {
public:
    Device(Direct3D* direct3d, UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviour,
           std::unique_ptr<Backend> backend);
    ~Device();
    // One set of present parameters per head (more than one for adapter groups).
    HRESULT Initialize(const std::vector<D3DPRESENT_PARAMETERS>& heads);

    // Test control
    DeviceState State() const { return state_; }
    void SetState(DeviceState state) { state_ = state; }
    UINT Presents() const { return presents_; }
    // Draws accepted since the device was made, and those of them indexed.
    std::uint64_t Draws() const { return draws_; }
    std::uint64_t IndexedDraws() const { return indexedDraws_; }
    const DeviceStateBlock& Current() const { return s_; }
    const D3DPRESENT_PARAMETERS& PresentParameters(UINT head = 0) const { return heads_[head]; }
    UINT Heads() const { return static_cast<UINT>(heads_.size()); }
    const AdapterConfig& Adapter() const { return AdapterNow(adapter_); }
    Backend& GetBackendImpl() { return *backend_; }
    // Bindings for back ends
    StreamBinding Stream(UINT index) const { return streams_[index]; }
    IndexBuffer* Indices() const { return indices_; }
    VertexDeclaration* Declaration() const { return declaration_; }
    VertexShader* CurrentVertexShader() const { return vertexShader_; }
    PixelShader* CurrentPixelShader() const { return pixelShader_; }
    IDirect3DBaseTexture9* BoundTexture(UINT slot) const { return textures_[slot]; }
    Surface* RenderTarget(UINT index) const { return renderTargets_[index]; }
    Surface* DepthStencil() const { return depthStencil_; }
    Surface* BackBuffer(UINT index) const {
        return swapChains_.empty() ? nullptr : swapChains_[0]->BackBuffer(index);
    }
    const std::array<PALETTEENTRY, 256>* Palette(UINT number) const;

    void ResourceCreated(ResourceBase* resource) { resources_.insert(resource); }
    // Makes a resource of `bytes` unless it exceeds what is left of video memory
    // (default pool) or the largest size made at all; `make` builds it.
    template <class Out, class Make>
    HRESULT Admit(D3DPOOL pool, size_t bytes, Out** out, Make make);
    void ResourceDestroyed(ResourceBase* resource);
    void SurfaceChanged(Surface& surface);
    void BufferChanged(ResourceBase& buffer);

    // IUnknown
    HRESULT QueryInterface(REFIID, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // Device, display and presentation
    HRESULT TestCooperativeLevel() override;
    UINT GetAvailableTextureMem() override;
    HRESULT EvictManagedResources() override;
    HRESULT GetDirect3D(IDirect3D9** direct3d) override;
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
    HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) override;
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) override;
    HRESULT SetCursorProperties(UINT x, UINT y, IDirect3DSurface9* bitmap) override;
    void SetCursorPosition(int x, int y, DWORD flags) override;
    BOOL ShowCursor(BOOL show) override;
    HRESULT GetSwapChain(UINT index, IDirect3DSwapChain9** swapChain) override;
    UINT GetNumberOfSwapChains() override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
    HRESULT Present(const RECT* source, const RECT* dest, HWND window,
                    const RGNDATA* dirty) override;
    HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type,
                          IDirect3DSurface9** surface) override;
    HRESULT GetRasterStatus(UINT swapChain, D3DRASTER_STATUS* status) override;
    HRESULT SetDialogBoxMode(BOOL enable) override;
    void SetGammaRamp(UINT swapChain, DWORD flags, const D3DGAMMARAMP* ramp) override;
    void GetGammaRamp(UINT swapChain, D3DGAMMARAMP* ramp) override;

    // Resource creation
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, IDirect3DTexture9** texture, HANDLE* shared) override;
    HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DCubeTexture9** texture, HANDLE* shared) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer9** buffer, HANDLE* shared) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer9** buffer, HANDLE* shared) override;
    HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format,
                               D3DMULTISAMPLE_TYPE multisample, DWORD quality, BOOL lockable,
                               IDirect3DSurface9** surface, HANDLE* shared) override;
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                      D3DMULTISAMPLE_TYPE multisample, DWORD quality, BOOL discard,
                                      IDirect3DSurface9** surface, HANDLE* shared) override;
    HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DSurface9** surface, HANDLE* shared) override;
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                    IDirect3DVertexDeclaration9** declaration) override;
    HRESULT CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) override;
    HRESULT CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) override;
    HRESULT CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query) override;

    // Copies
    HRESULT UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect,
                          IDirect3DSurface9* dest, const POINT* destPoint) override;
    HRESULT UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest) override;
    HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* dest) override;
    HRESULT GetFrontBufferData(UINT swapChain, IDirect3DSurface9* dest) override;
    HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                        const RECT* destRect, D3DTEXTUREFILTERTYPE filter) override;
    HRESULT ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) override;

    // Targets and scenes
    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override;
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override;
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                  DWORD stencil) override;

    // Fixed-function state
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
    HRESULT SetMaterial(const D3DMATERIAL9* material) override;
    HRESULT GetMaterial(D3DMATERIAL9* material) override;
    HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override;
    HRESULT GetLight(DWORD index, D3DLIGHT9* light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
    HRESULT SetClipPlane(DWORD index, const float* plane) override;
    HRESULT GetClipPlane(DWORD index, float* plane) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT ValidateDevice(DWORD* passes) override;
    HRESULT SetPaletteEntries(UINT number, const PALETTEENTRY* entries) override;
    HRESULT GetPaletteEntries(UINT number, PALETTEENTRY* entries) override;
    HRESULT SetCurrentTexturePalette(UINT number) override;
    HRESULT GetCurrentTexturePalette(UINT* number) override;
    HRESULT SetScissorRect(const RECT* rect) override;
    HRESULT GetScissorRect(RECT* rect) override;
    HRESULT SetSoftwareVertexProcessing(BOOL software) override;
    BOOL GetSoftwareVertexProcessing() override;
    HRESULT SetNPatchMode(float segments) override;
    float GetNPatchMode() override;

    // Drawing
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minVertex,
                                 UINT numVertices, UINT startIndex, UINT primitiveCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                            UINT stride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertex, UINT numVertices,
                                   UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                   const void* vertices, UINT stride) override;

    // Vertex input and shaders
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override;
    HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration) override;
    HRESULT SetFVF(DWORD fvf) override;
    HRESULT GetFVF(DWORD* fvf) override;
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
    HRESULT GetVertexShader(IDirect3DVertexShader9** shader) override;
    HRESULT SetVertexShaderConstantF(UINT start, const float* data, UINT count) override;
    HRESULT GetVertexShaderConstantF(UINT start, float* data, UINT count) override;
    HRESULT SetVertexShaderConstantI(UINT start, const int* data, UINT count) override;
    HRESULT GetVertexShaderConstantI(UINT start, int* data, UINT count) override;
    HRESULT SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count) override;
    HRESULT GetVertexShaderConstantB(UINT start, BOOL* data, UINT count) override;
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset,
                            UINT stride) override;
    HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset,
                            UINT* stride) override;
    HRESULT SetStreamSourceFreq(UINT stream, UINT setting) override;
    HRESULT GetStreamSourceFreq(UINT stream, UINT* setting) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) override;
    HRESULT GetIndices(IDirect3DIndexBuffer9** buffer) override;
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;
    HRESULT GetPixelShader(IDirect3DPixelShader9** shader) override;
    HRESULT SetPixelShaderConstantF(UINT start, const float* data, UINT count) override;
    HRESULT GetPixelShaderConstantF(UINT start, float* data, UINT count) override;
    HRESULT SetPixelShaderConstantI(UINT start, const int* data, UINT count) override;
    HRESULT GetPixelShaderConstantI(UINT start, int* data, UINT count) override;
    HRESULT SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count) override;
    HRESULT GetPixelShaderConstantB(UINT start, BOOL* data, UINT count) override;

private:
    friend class SwapChain;
    void ResetStates(); // documented defaults, every binding cleared
    void UnbindAll();
    HRESULT CreateImplicitSurfaces();
    void ReleaseImplicitSurfaces();
    HRESULT ApplyPresentParameters(const std::vector<D3DPRESENT_PARAMETERS>& heads);
    void SetTargetDefaults(); // viewport and scissor to render target 0
    // The window layer destroys `window`: the back end's hold on it goes first.
    static void OnWindowDestroyed(HWND window, void* device);
    bool Dropping() const { return state_ != DeviceState::Ok; }
    HRESULT CheckTargetSurface(UINT width, UINT height, D3DFORMAT format,
                               const std::vector<D3DFORMAT>& formats,
                               D3DMULTISAMPLE_TYPE multisample, DWORD quality);
    void UnbindStreamZero(); // what a draw from program memory leaves behind
    HRESULT CheckVertexInput(UINT firstVertex, UINT vertexCount, bool userData, UINT userStride);
    HRESULT SubmitDraw(const DrawCall& call);
    template <class T>
    HRESULT SetConstants(const char* name, T* store, UINT registers, UINT width, UINT start,
                         const T* data, UINT count);
    template <class T>
    HRESULT GetConstants(const T* store, UINT registers, UINT width, UINT start, T* data,
                         UINT count) const;

    ULONG refs_ = 1;
    Direct3D* direct3d_;
    UINT adapter_;
    D3DDEVTYPE type_;
    HWND focusWindow_;
    DWORD behaviour_;
    std::unique_ptr<Backend> backend_;
    std::vector<D3DPRESENT_PARAMETERS> heads_;
    DeviceState state_ = DeviceState::Ok;
    UINT presents_ = 0;
    std::uint64_t draws_ = 0;
    std::uint64_t indexedDraws_ = 0;
    bool inScene_ = false;
    bool destroying_ = false;
    BOOL cursorShown_ = FALSE;
    D3DGAMMARAMP gamma_{};

    DeviceStateBlock s_;
    std::array<IDirect3DBaseTexture9*, kSamplerSlots> textures_{};
    std::array<StreamBinding, kStreams> streams_{};
    IndexBuffer* indices_ = nullptr;
    VertexDeclaration* declaration_ = nullptr;
    VertexShader* vertexShader_ = nullptr;
    PixelShader* pixelShader_ = nullptr;
    std::array<Surface*, kRenderTargets> renderTargets_{};
    Surface* depthStencil_ = nullptr;
    std::map<UINT, std::array<PALETTEENTRY, 256>> palettes_;

    std::vector<SwapChain*> swapChains_;  // one per head, owned
    Surface* autoDepthStencil_ = nullptr; // owned
    std::set<ResourceBase*> resources_;
    size_t videoUsed_ = 0;
    std::set<Query*> queriesBuilding_;
    friend class Query;
};

template <class Interface> HRESULT Resource<Interface>::GetDevice(IDirect3DDevice9** device) {
    return HandOut(static_cast<IDirect3DDevice9*>(this->OwnerDevice()), device);
}

template <class Interface> HRESULT Shader<Interface>::GetDevice(IDirect3DDevice9** device) {
    return HandOut(static_cast<IDirect3DDevice9*>(this->OwnerDevice()), device);
}

template <class Interface> HRESULT Shader<Interface>::GetFunction(void* data, UINT* size) {
    if (!size)
        return D3DERR_INVALIDCALL;
    UINT bytes = static_cast<UINT>(tokens_.size() * sizeof(DWORD));
    if (!data) {
        *size = bytes;
        return D3D_OK;
    }
    if (*size < bytes)
        return D3DERR_MOREDATA;
    std::copy(tokens_.begin(), tokens_.end(), static_cast<DWORD*>(data));
    *size = bytes;
    return D3D_OK;
}

} // namespace Platform::D3D9
