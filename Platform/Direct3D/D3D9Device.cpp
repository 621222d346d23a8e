// The device's life: creation with its implicit swap chains and depth surface,
// reference counting, the lost -> not-reset -> reset sequence, presenting,
// resource creation with the adapter's format rules, copies between surfaces,
// render targets, scenes and clears.
#include "Direct3D/D3D9Core.h"
#include "Window/Window.h"
#include "Window/WindowInternal.h"

#include <algorithm>
#include <cstring>

namespace Platform::D3D9 {

namespace {

// Gives callers one null test for three cases: a null pointer, an object that is not a T, and an
// object created by another device. The dynamic_cast settles the first two and the owner
// comparison the third.
template <class T> T* Ours(Device* device, IUnknown* object) {
    T* cast = dynamic_cast<T*>(object);
    return cast && cast->OwnerDevice() == device ? cast : nullptr;
}

bool LockableDepth(D3DFORMAT format) {
    return format == D3DFMT_D16_LOCKABLE || format == D3DFMT_D32F_LOCKABLE;
}

// Right and bottom are exclusive, and empty or inverted rectangles fail. On a 640x480 surface
// {0,0,640,480} passes, {0,0,641,480} is too wide, and {5,5,5,9} fails because left equals right.
// The pixel loops and the byte arithmetic in the copies below rely on this test having passed.
bool ValidRect(const RECT& r, UINT width, UINT height) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
           r.right <= static_cast<LONG>(width) && r.bottom <= static_cast<LONG>(height);
}

// Block formats store 4x4 pixel blocks, so a rectangle has to start on a block corner. Its far
// edges may also sit on the surface's own edge, where the last block is cut short: on a surface 10
// wide, right = 10 passes although it is no multiple of 4, while right = 6 fails.
bool BlockAligned(const Surface& s, const RECT& r) {
    if (!IsBlockFormat(s.Format()))
        return true;
    auto edge = [](LONG v, UINT limit) { return v % 4 == 0 || static_cast<UINT>(v) == limit; };
    return r.left % 4 == 0 && r.top % 4 == 0 && edge(r.right, s.Width()) &&
           edge(r.bottom, s.Height());
}

// Copies a rectangle of one surface into another of the same format.
void CopyRect(Surface& source, const RECT& from, Surface& dest, LONG x, LONG y) {
    // There is no checking here: the caller has already matched the formats, tested both
    // rectangles and their block alignment, and made sure the format is known. The source's format
    // entry therefore serves for both surfaces.
    const FormatInfo* info = FindFormat(source.Format());
    size_t rows, bytes, srcOffset, dstOffset;
    if (info->blockBytes) {
        rows = RowCount(source.Format(), static_cast<UINT>(from.bottom - from.top));
        bytes = RowPitch(source.Format(), static_cast<UINT>(from.right - from.left));
        // Offsets count whole blocks, which is why the corners must be multiples of 4. A top of 8
        // and a left of 12 start 2 pitches down and 3 blocks in.
        srcOffset = static_cast<size_t>(from.top / 4) * source.Pitch() +
                    static_cast<size_t>(from.left / 4) * info->blockBytes;
        dstOffset = static_cast<size_t>(y / 4) * dest.Pitch() +
                    static_cast<size_t>(x / 4) * info->blockBytes;
    } else {
        UINT pixel = info->bitsPerPixel / 8;
        rows = static_cast<size_t>(from.bottom - from.top);
        bytes = static_cast<size_t>(from.right - from.left) * pixel;
        srcOffset =
            static_cast<size_t>(from.top) * source.Pitch() + static_cast<size_t>(from.left) * pixel;
        dstOffset = static_cast<size_t>(y) * dest.Pitch() + static_cast<size_t>(x) * pixel;
    }
    // Rows are copied one at a time because the two surfaces may have different pitches and the
    // rectangle may be narrower than either of them.
    for (size_t row = 0; row < rows; ++row)
        std::memmove(dest.Bits() + dstOffset + row * dest.Pitch(),
                     source.Bits() + srcOffset + row * source.Pitch(), bytes);
}

// A display mode has no alpha channel, so the two alpha back buffer formats are reported as their
// X twins of the same size. Other formats pass through unchanged.
D3DFORMAT DisplayFormatOf(D3DFORMAT backBuffer) {
    if (backBuffer == D3DFMT_A8R8G8B8)
        return D3DFMT_X8R8G8B8;
    if (backBuffer == D3DFMT_A1R5G5B5)
        return D3DFMT_X1R5G5B5;
    return backBuffer;
}

} // namespace

// ---- Life
Device::Device(Direct3D* direct3d, UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviour,
               std::unique_ptr<Backend> backend)
    : direct3d_(direct3d), adapter_(adapter), type_(type), focusWindow_(focusWindow),
      behaviour_(behaviour), backend_(std::move(backend)) {
    // This reference keeps the Direct3D object alive for as long as the device; the destructor
    // gives it back.
    direct3d_->AddRef();
    // The starting ramp is the identity. Multiplying by 257 repeats the byte in both halves of the
    // word, so 0 stays 0, 128 becomes 0x8080 and 255 becomes 0xFFFF, covering the full 16-bit
    // range.
    for (UINT i = 0; i < 256; ++i)
        gamma_.red[i] = gamma_.green[i] = gamma_.blue[i] = static_cast<WORD>(i * 257);
    RegisterLiveDevice(this);
    // The listener holds a raw pointer to this device as its context, so the destructor has to
    // remove it with the same function and pointer before the memory goes away.
    AddWindowDestroyListener(&Device::OnWindowDestroyed, this);
}

Device::~Device() {
    RemoveWindowDestroyListener(&Device::OnWindowDestroyed, this);
    UnregisterLiveDevice(this);
    direct3d_->Release();
}

// Needs at least one entry in heads, since heads_[0] is read here and in many later calls. heads_
// is stored first because CreateImplicitSurfaces builds from it, and the back end is attached
// last, once the surfaces and states exist.
HRESULT Device::Initialize(const std::vector<D3DPRESENT_PARAMETERS>& heads) {
    heads_ = heads;
    HRESULT hr = CreateImplicitSurfaces();
    if (FAILED(hr))
        return hr;
    ResetStates();
    // Set after ResetStates so that the state defaults cannot overwrite it. Reset keeps the same
    // order by saving the flag and putting it back.
    s_.softwareVertexProcessing = (behaviour_ & D3DCREATE_SOFTWARE_VERTEXPROCESSING) ? TRUE : FALSE;
    return backend_->Attach(*this, heads_[0]);
}

void Device::OnWindowDestroyed(HWND window, void* context) {
    auto* device = static_cast<Device*>(context);
    // The listener is registered in the constructor, so a window can be destroyed before
    // Initialize has filled heads_; reading heads_[0] would then be out of range. During teardown
    // the back end is being detached and is left alone.
    if (device->heads_.empty() || device->destroying_)
        return;
    // The window that matters is the first head's device window, or the focus window when that one
    // is null. The destruction of other windows is ignored.
    const HWND own =
        device->heads_[0].hDeviceWindow ? device->heads_[0].hDeviceWindow : device->focusWindow_;
    if (window == own)
        device->backend_->WindowDestroyed();
}

// Builds one swap chain per head, so a chain's index in swapChains_ equals its head number. These
// surfaces are created directly instead of through Admit, which means they are not charged to
// videoUsed_ here. heads_ must already hold the parameters to build from.
HRESULT Device::CreateImplicitSurfaces() {
    for (UINT head = 0; head < heads_.size(); ++head) {
        const D3DPRESENT_PARAMETERS& p = heads_[head];
        auto* chain = new SwapChain(this, head);
        for (UINT i = 0; i < p.BackBufferCount; ++i)
            chain->backBuffers_.push_back(new Surface(
                this, p.BackBufferFormat, p.BackBufferWidth, p.BackBufferHeight, D3DPOOL_DEFAULT,
                D3DUSAGE_RENDERTARGET, p.MultiSampleType, p.MultiSampleQuality,
                (p.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0, nullptr, true));
        swapChains_.push_back(chain);
    }
    const D3DPRESENT_PARAMETERS& p = heads_[0];
    // There is one automatic depth surface for the whole device, sized and multisampled like the
    // first head's back buffer. Whether it can be locked follows from its format alone.
    if (p.EnableAutoDepthStencil)
        autoDepthStencil_ = new Surface(this, p.AutoDepthStencilFormat, p.BackBufferWidth,
                                        p.BackBufferHeight, D3DPOOL_DEFAULT, D3DUSAGE_DEPTHSTENCIL,
                                        p.MultiSampleType, p.MultiSampleQuality,
                                        LockableDepth(p.AutoDepthStencilFormat), nullptr, true);
    return D3D_OK;
}

void Device::ReleaseImplicitSurfaces() {
    std::vector<SwapChain*> chains;
    // The members are emptied before anything is released, so code that runs during the releases
    // finds no chain or depth surface that is already on its way out.
    chains.swap(swapChains_);
    for (SwapChain* chain : chains)
        chain->ReleaseInternal();
    if (autoDepthStencil_) {
        Surface* depth = autoDepthStencil_;
        autoDepthStencil_ = nullptr;
        depth->ReleaseInternal();
    }
}

// Empties every binding slot. Release and Reset both call it before ReleaseImplicitSurfaces,
// because the slots may still refer to back buffers or to the automatic depth surface.
void Device::UnbindAll() {
    for (auto& texture : textures_)
        Rebind(texture, static_cast<IDirect3DBaseTexture9*>(nullptr));
    for (StreamBinding& stream : streams_) {
        // The buffer has to go through Rebind before the whole binding is overwritten; the
        // assignment alone would wipe the pointer without Rebind ever seeing it.
        Rebind(stream.buffer, static_cast<VertexBuffer*>(nullptr));
        stream = StreamBinding{};
    }
    Rebind(indices_, static_cast<IndexBuffer*>(nullptr));
    Rebind(declaration_, static_cast<VertexDeclaration*>(nullptr));
    Rebind(vertexShader_, static_cast<VertexShader*>(nullptr));
    Rebind(pixelShader_, static_cast<PixelShader*>(nullptr));
    for (auto& target : renderTargets_)
        Rebind(target, static_cast<Surface*>(nullptr));
    Rebind(depthStencil_, static_cast<Surface*>(nullptr));
}

void Device::ResourceDestroyed(ResourceBase* resource) {
    resources_.erase(resource);
    // The min keeps the unsigned subtraction from wrapping: with 100 bytes in use and a resource
    // of 120, the total becomes 0 instead of a huge number. videoBytes is the amount Admit stored
    // when it charged the resource.
    videoUsed_ -= std::min(videoUsed_, resource->videoBytes);
    if (backend_)
        backend_->ResourceReleased(*resource);
}

void Device::SurfaceChanged(Surface& surface) {
    backend_->ResourceChanged(surface.Owner());
}
void Device::BufferChanged(ResourceBase& buffer) {
    backend_->ResourceChanged(buffer);
}

// Returns null for a palette number with no entry. The pointer leads into palettes_, so it is good
// only while that entry exists.
const std::array<PALETTEENTRY, 256>* Device::Palette(UINT number) const {
    auto it = palettes_.find(number);
    return it == palettes_.end() ? nullptr : &it->second;
}

HRESULT Device::QueryInterface(REFIID, void** object) {
    return NoInterface(object);
}

ULONG Device::AddRef() {
    return ++refs_;
}

ULONG Device::Release() {
    // Teardown releases objects that may in turn call Release on the device. The destroying_ flag
    // makes such calls harmless, so the device is not torn down a second time.
    if (refs_ == 0 || destroying_)
        return 0;
    if (--refs_ > 0)
        return refs_;
    // The order matters: the flag goes up first, then bindings are dropped, then the implicit
    // surfaces they may refer to, and the back end is detached while the device is still whole.
    // After the delete no member may be touched, hence the constant return value.
    destroying_ = true;
    UnbindAll();
    ReleaseImplicitSurfaces();
    backend_->Detach();
    delete this;
    return 0;
}

// ---- Loss and reset
HRESULT Device::TestCooperativeLevel() {
    // The two failures tell the program what to do next. While the state is Lost, Reset fails at
    // once, so the program can only wait; once it is NotReset, Reset gets past that test.
    switch (state_) {
    case DeviceState::Lost:
        return D3DERR_DEVICELOST;
    case DeviceState::NotReset:
        return D3DERR_DEVICENOTRESET;
    default:
        return D3D_OK;
    }
}

HRESULT Device::Reset(D3DPRESENT_PARAMETERS* params) {
    if (!params)
        return D3DERR_INVALIDCALL;
    if (state_ == DeviceState::Lost)
        return D3DERR_DEVICELOST;
    // params must point to as many structures as the device has heads. The work is done on a copy,
    // so the caller's array stays as it was if the reset fails; the final values are copied back
    // only at the end.
    std::vector<D3DPRESENT_PARAMETERS> heads(params, params + heads_.size());
    for (D3DPRESENT_PARAMETERS& p : heads) {
        if (FAILED(direct3d_->ValidatePresentParameters(adapter_, type_, focusWindow_, p))) {
            // A rejected reset still changes the state: the device was possibly working before,
            // but Present now refuses until a Reset succeeds. Bindings, surfaces and heads_ have
            // not been touched at this point.
            state_ = DeviceState::NotReset;
            return D3DERR_INVALIDCALL;
        }
    }
    // Direct3D refuses to reset while the program still holds default-pool objects.
    for (ResourceBase* resource : resources_) {
        if (resource->BlocksReset()) {
            state_ = DeviceState::NotReset;
            return D3DERR_INVALIDCALL;
        }
    }
    // From here on the old setup is given up. Bindings go before the surfaces they may refer to,
    // and heads_ is replaced between the release and the creation because CreateImplicitSurfaces
    // reads its sizes and formats from it.
    inScene_ = false;
    UnbindAll();
    ReleaseImplicitSurfaces();
    heads_ = heads;
    CreateImplicitSurfaces();
    // Software vertex processing is carried across the reset, since ResetStates puts the rest of
    // the state back to its defaults.
    BOOL software = s_.softwareVertexProcessing;
    ResetStates();
    s_.softwareVertexProcessing = software;
    HRESULT hr = backend_->Reset(heads_[0]);
    // The new surfaces and default states are already in place when the back end fails, so there
    // is no way back to the old setup. The device stays in NotReset and the program has to call
    // Reset again.
    if (FAILED(hr)) {
        state_ = DeviceState::NotReset;
        return hr;
    }
    state_ = DeviceState::Ok;
    std::copy(heads_.begin(), heads_.end(), params);
    Record("Reset", "%u,%u,%u,%d", heads_[0].BackBufferWidth, heads_[0].BackBufferHeight,
           static_cast<unsigned>(heads_[0].BackBufferFormat), heads_[0].Windowed);
    return D3D_OK;
}

HRESULT Device::Present(const RECT* source, const RECT* dest, HWND window, const RGNDATA*) {
    // Lost and NotReset both answer with device lost here; TestCooperativeLevel is the call that
    // tells them apart.
    if (state_ != DeviceState::Ok)
        return D3DERR_DEVICELOST;
    if (window && !IsWindow(window))
        return D3DERR_INVALIDCALL;
    ++presents_;
    Record("Present", "%s", "");
    return backend_->Present(source, dest, window);
}

// ---- Device queries
UINT Device::GetAvailableTextureMem() {
    size_t budget = Adapter().availableTextureMem;
    // Guards the unsigned subtraction: with a budget of 64 MB and 70 MB in use the answer is 0,
    // not a wrapped value. Admit makes the same comparison before it creates anything.
    return static_cast<UINT>(budget > videoUsed_ ? budget - videoUsed_ : 0);
}
HRESULT Device::EvictManagedResources() {
    // Admit charges only default-pool resources to videoUsed_, so evicting managed ones would
    // change nothing in the accounting.
    return D3D_OK;
}

HRESULT Device::GetDirect3D(IDirect3D9** direct3d) {
    if (!direct3d)
        return D3DERR_INVALIDCALL;
    // The caller receives its own reference and has to release it.
    direct3d_->AddRef();
    *direct3d = direct3d_;
    return D3D_OK;
}

HRESULT Device::GetDeviceCaps(D3DCAPS9* caps) {
    return direct3d_->GetDeviceCaps(adapter_, type_, caps);
}

HRESULT Device::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) {
    if (!mode || swapChain >= heads_.size())
        return D3DERR_INVALIDCALL;
    const D3DPRESENT_PARAMETERS& p = heads_[swapChain];
    // A windowed device leaves the display alone, so it reports the desktop mode. Full screen
    // reports the back buffer's mode, and a refresh rate of 0, which means the default, is given
    // as 60: an 800x600 A8R8G8B8 back buffer with rate 0 yields 800, 600, 60 and X8R8G8B8.
    if (p.Windowed)
        *mode = Adapter().desktop;
    else
        *mode = {p.BackBufferWidth, p.BackBufferHeight,
                 p.FullScreen_RefreshRateInHz ? p.FullScreen_RefreshRateInHz : 60,
                 DisplayFormatOf(p.BackBufferFormat)};
    return D3D_OK;
}

HRESULT Device::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) {
    if (!parameters)
        return D3DERR_INVALIDCALL;
    *parameters = {adapter_, type_, focusWindow_, behaviour_};
    return D3D_OK;
}

HRESULT Device::SetCursorProperties(UINT, UINT, IDirect3DSurface9* bitmap) {
    // A null bitmap, a foreign surface and a format other than A8R8G8B8 all end in the same
    // failure, because Ours turns the first two into null.
    Surface* surface = Ours<Surface>(this, bitmap);
    return surface && surface->Format() == D3DFMT_A8R8G8B8 ? D3D_OK : D3DERR_INVALIDCALL;
}

void Device::SetCursorPosition(int, int, DWORD) {}

// Returns the previous setting, as the API promises, and stores any nonzero argument as TRUE so
// that the returned value is one of the two constants.
BOOL Device::ShowCursor(BOOL show) {
    BOOL old = cursorShown_;
    cursorShown_ = show ? TRUE : FALSE;
    return old;
}

HRESULT Device::GetSwapChain(UINT index, IDirect3DSwapChain9** swapChain) {
    if (!swapChain || index >= swapChains_.size())
        return D3DERR_INVALIDCALL;
    return HandOut(swapChains_[index], swapChain);
}

UINT Device::GetNumberOfSwapChains() {
    return static_cast<UINT>(swapChains_.size());
}

HRESULT Device::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type,
                              IDirect3DSurface9** surface) {
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    // The out pointer was cleared just before, so a failure from here on leaves the caller with
    // null and not with a stale pointer. The other getters and the Create methods follow the same
    // pattern.
    if (swapChain >= swapChains_.size() || type != D3DBACKBUFFER_TYPE_MONO)
        return D3DERR_INVALIDCALL;
    Surface* buffer = swapChains_[swapChain]->BackBuffer(index);
    if (!buffer)
        return D3DERR_INVALIDCALL;
    return HandOut(buffer, surface);
}

HRESULT Device::GetRasterStatus(UINT swapChain, D3DRASTER_STATUS* status) {
    if (!status || swapChain >= swapChains_.size())
        return D3DERR_INVALIDCALL;
    *status = {FALSE, 0};
    return D3D_OK;
}

HRESULT Device::SetDialogBoxMode(BOOL) {
    return D3D_OK;
}

void Device::SetGammaRamp(UINT swapChain, DWORD, const D3DGAMMARAMP* ramp) {
    // One ramp is shared by all swap chains; the index is only checked for range. Setting it
    // through chain 1 therefore also changes what GetGammaRamp returns for chain 0.
    if (ramp && swapChain < swapChains_.size())
        gamma_ = *ramp;
}

void Device::GetGammaRamp(UINT swapChain, D3DGAMMARAMP* ramp) {
    if (ramp && swapChain < swapChains_.size())
        *ramp = gamma_;
}

// ---- Resource creation
namespace {

// The usage bits a texture may carry. CheckTexture refuses a call with any bit outside this mask,
// so supporting another usage starts here.
constexpr DWORD kTextureUsages =
    D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_DYNAMIC | D3DUSAGE_AUTOGENMIPMAP;
constexpr DWORD kBufferUsages = D3DUSAGE_WRITEONLY | D3DUSAGE_SOFTWAREPROCESSING |
                                D3DUSAGE_DONOTCLIP | D3DUSAGE_POINTS | D3DUSAGE_RTPATCHES |
                                D3DUSAGE_NPATCHES | D3DUSAGE_DYNAMIC;

// The enumeration runs without gaps from DEFAULT through MANAGED and SYSTEMMEM to SCRATCH, so a
// range test covers it.
bool ValidPool(D3DPOOL pool) {
    return pool >= D3DPOOL_DEFAULT && pool <= D3DPOOL_SCRATCH;
}

} // namespace

// The common gate for creating textures, buffers and standalone surfaces: it checks the size, runs
// make, and charges default-pool objects to videoUsed_. The callers have validated their arguments
// and cleared *out beforehand. The make lambdas capture by reference, which works because they run
// before Admit returns.
template <class Out, class Make>
HRESULT Device::Admit(D3DPOOL pool, size_t bytes, Out** out, Make make) {
    constexpr size_t kLargest = size_t(1) << 30;
    bool video = pool == D3DPOOL_DEFAULT;
    size_t budget = Adapter().availableTextureMem;
    // The size ceiling holds for every pool, the video budget only for the default pool. With 100
    // MB of budget and 90 MB in use, a 12 MB default-pool texture fails with out of video memory,
    // while the same texture in system memory goes ahead.
    if (bytes > kLargest || (video && bytes > (budget > videoUsed_ ? budget - videoUsed_ : 0)))
        return video ? D3DERR_OUTOFVIDEOMEMORY : E_OUTOFMEMORY;
    // Exceptions must not escape through a COM method, so a failed allocation becomes an error
    // code. The charge is made only after make has returned, so a throw leaves videoUsed_
    // unchanged and *out null.
    try {
        auto* object = make();
        if (video) {
            // The amount is kept on the object so that ResourceDestroyed subtracts exactly what
            // was added here.
            object->videoBytes = bytes;
            videoUsed_ += bytes;
        }
        *out = object;
    } catch (const std::bad_alloc&) {
        return video ? D3DERR_OUTOFVIDEOMEMORY : E_OUTOFMEMORY;
    }
    return D3D_OK;
}

namespace {

// Adds up all mip levels and multiplies by the number of faces, six for a cube. Each side stops at
// 1: an 8x2 texture with four levels has 8x2, 4x1, 2x1 and 1x1, whereas plain shifting would give
// the third level a height of 0.
size_t ChainBytes(D3DFORMAT format, UINT width, UINT height, UINT levels, UINT faces) {
    size_t bytes = 0;
    for (UINT level = 0; level < levels; ++level)
        bytes += SurfaceBytes(format, std::max(1u, width >> level), std::max(1u, height >> level));
    return bytes * faces;
}

} // namespace

// The checks 2D and cube textures share; levels is updated to the real count.
static HRESULT CheckTexture(Device& device, Direct3D& direct3d, UINT adapter, D3DDEVTYPE type,
                            D3DRESOURCETYPE resourceType, UINT width, UINT height, UINT& levels,
                            DWORD usage, D3DFORMAT format, D3DPOOL pool) {
    const AdapterConfig& a = device.Adapter();
    if (width == 0 || height == 0 || width > a.caps.MaxTextureWidth ||
        height > a.caps.MaxTextureHeight || (usage & ~kTextureUsages) || !ValidPool(pool) ||
        !FindFormat(format))
        return D3DERR_INVALIDCALL;
    // Surfaces the device draws into exist only in the default pool.
    if ((usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) && pool != D3DPOOL_DEFAULT)
        return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED)
        return D3DERR_INVALIDCALL;
    // Scratch resources are never used by the device itself, so any known format will do there.
    // The other pools must pass the adapter's own format check, made against the desktop format
    // and with only the two target usages passed on.
    if (pool != D3DPOOL_SCRATCH) {
        HRESULT hr = direct3d.CheckDeviceFormat(
            adapter, type, a.desktop.Format,
            usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL), resourceType, format);
        if (FAILED(hr))
            return D3DERR_INVALIDCALL;
    }
    // A level count of 0 asks for the full chain, which for 256x64 is 9 levels, from 256x64 down
    // to 1x1; asking for 10 fails at the end. With automatic mipmaps only 0 or 1 is accepted, and
    // both become 1.
    UINT full = FullChainLevels(width, height);
    if (usage & D3DUSAGE_AUTOGENMIPMAP) {
        if (levels > 1 || pool == D3DPOOL_SYSTEMMEM)
            return D3DERR_INVALIDCALL;
        levels = 1; // the chain below is the driver's business
    } else if (levels == 0) {
        levels = full;
    }
    return levels > full ? D3DERR_INVALIDCALL : D3D_OK;
}

HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                              D3DPOOL pool, IDirect3DTexture9** texture, HANDLE* shared) {
    if (!texture || shared)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    // levels is passed by reference and holds the real count afterwards. ChainBytes and the
    // Texture constructor depend on that, as a 0 here would be charged as zero bytes.
    HRESULT hr = CheckTexture(*this, *direct3d_, adapter_, type_, D3DRTYPE_TEXTURE, width, height,
                              levels, usage, format, pool);
    if (FAILED(hr))
        return hr;
    return Admit(pool, ChainBytes(format, width, height, levels, 1), texture,
                 [&] { return new Texture(this, width, height, levels, usage, format, pool); });
}

HRESULT Device::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format,
                                  D3DPOOL pool, IDirect3DCubeTexture9** texture, HANDLE* shared) {
    if (!texture || shared)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (usage & D3DUSAGE_DEPTHSTENCIL)
        return D3DERR_INVALIDCALL;
    HRESULT hr = CheckTexture(*this, *direct3d_, adapter_, type_, D3DRTYPE_CUBETEXTURE, edge, edge,
                              levels, usage, format, pool);
    if (FAILED(hr))
        return hr;
    return Admit(pool, ChainBytes(format, edge, edge, levels, 6), texture,
                 [&] { return new CubeTexture(this, edge, levels, usage, format, pool); });
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                   IDirect3DVertexBuffer9** buffer, HANDLE* shared) {
    if (!buffer || shared)
        return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (length == 0 || (usage & ~kBufferUsages) || !ValidPool(pool) || pool == D3DPOOL_SCRATCH ||
        ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED))
        return D3DERR_INVALIDCALL;
    if ((usage & (D3DUSAGE_NPATCHES | D3DUSAGE_RTPATCHES)) &&
        !(Adapter().caps.DevCaps & (D3DDEVCAPS_NPATCHES | D3DDEVCAPS_RTPATCHES)))
        return D3DERR_INVALIDCALL;
    // An FVF of 0 means the vertex layout is not tied to the buffer. Otherwise the buffer must
    // hold at least one vertex: position and diffuse colour take 12 + 4 = 16 bytes, so a length of
    // 15 is refused. A stride of 0 marks an FVF that cannot be used.
    if (fvf != 0) {
        UINT stride = FvfStride(fvf);
        if (stride == 0 || length < stride)
            return D3DERR_INVALIDCALL;
    }
    return Admit(pool, length, buffer,
                 [&] { return new VertexBuffer(this, length, usage, fvf, pool); });
}

HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DIndexBuffer9** buffer, HANDLE* shared) {
    if (!buffer || shared)
        return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if ((format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) || length == 0 ||
        (usage & ~kBufferUsages) || !ValidPool(pool) || pool == D3DPOOL_SCRATCH ||
        ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED))
        return D3DERR_INVALIDCALL;
    return Admit(pool, length, buffer,
                 [&] { return new IndexBuffer(this, length, usage, format, pool); });
}

// Shared by render targets and depth surfaces, which differ only in the format list they pass. The
// order of the conditions counts: levels is filled by the multisample check, and quality is
// compared with it only if that check succeeded. Quality counts from 0, so one available level
// allows only quality 0.
HRESULT Device::CheckTargetSurface(UINT width, UINT height, D3DFORMAT format,
                                   const std::vector<D3DFORMAT>& formats,
                                   D3DMULTISAMPLE_TYPE multisample, DWORD quality) {
    const AdapterConfig& a = Adapter();
    DWORD levels = 0;
    if (width == 0 || height == 0 || width > a.caps.MaxTextureWidth ||
        height > a.caps.MaxTextureHeight || !Contains(formats, format) ||
        FAILED(direct3d_->CheckDeviceMultiSampleType(adapter_, type_, format, TRUE, multisample,
                                                     &levels)) ||
        quality >= levels)
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

HRESULT Device::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format,
                                   D3DMULTISAMPLE_TYPE multisample, DWORD quality, BOOL lockable,
                                   IDirect3DSurface9** surface, HANDLE* shared) {
    if (!surface || shared)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (FAILED(CheckTargetSurface(width, height, format, Adapter().renderTargetFormats, multisample,
                                  quality)) ||
        (lockable && multisample != D3DMULTISAMPLE_NONE))
        return D3DERR_INVALIDCALL;
    return Admit(D3DPOOL_DEFAULT, SurfaceBytes(format, width, height), surface, [&] {
        return new Surface(this, format, width, height, D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET,
                           multisample, quality, lockable != FALSE, nullptr, false);
    });
}

HRESULT Device::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                          D3DMULTISAMPLE_TYPE multisample, DWORD quality, BOOL,
                                          IDirect3DSurface9** surface, HANDLE* shared) {
    if (!surface || shared)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (FAILED(CheckTargetSurface(width, height, format, Adapter().depthStencilFormats, multisample,
                                  quality)))
        return D3DERR_INVALIDCALL;
    return Admit(D3DPOOL_DEFAULT, SurfaceBytes(format, width, height), surface, [&] {
        // The caller's lockable argument is ignored, because the format alone decides whether a
        // depth surface can be locked.
        return new Surface(this, format, width, height, D3DPOOL_DEFAULT, D3DUSAGE_DEPTHSTENCIL,
                           multisample, quality, LockableDepth(format), nullptr, false);
    });
}

HRESULT Device::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DSurface9** surface, HANDLE* shared) {
    if (!surface || shared)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    const AdapterConfig& a = Adapter();
    if (width == 0 || height == 0 || width > 16384 || height > 16384 || !ValidPool(pool) ||
        pool == D3DPOOL_MANAGED || !FindFormat(format) || IsDepthFormat(format))
        return D3DERR_INVALIDCALL;
    // A scratch surface may have any known colour format, while the other pools are limited to
    // what the adapter lists for offscreen surfaces.
    if (pool != D3DPOOL_SCRATCH && !Contains(a.offscreenFormats, format))
        return D3DERR_INVALIDCALL;
    return Admit(pool, SurfaceBytes(format, width, height), surface, [&] {
        // Usage is 0, so SetRenderTarget will refuse this surface; it is lockable whatever its
        // pool.
        return new Surface(this, format, width, height, pool, 0, D3DMULTISAMPLE_NONE, 0, true,
                           nullptr, false);
    });
}

HRESULT Device::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                        IDirect3DVertexDeclaration9** declaration) {
    if (!elements || !declaration)
        return D3DERR_INVALIDCALL;
    *declaration = nullptr;
    std::vector<D3DVERTEXELEMENT9> list;
    // Walks the array up to the end marker, recognised by stream 0xFF, which must also have the
    // unused type. The marker is stored in the list along with the elements.
    for (UINT i = 0;; ++i) {
        const D3DVERTEXELEMENT9& e = elements[i];
        if (e.Stream == 0xFF) {
            if (e.Type != D3DDECLTYPE_UNUSED)
                return D3DERR_INVALIDCALL;
            list.push_back(e);
            break;
        }
        // The index limit also bounds the walk, so an array without an end marker is rejected
        // instead of being read on and on.
        if (i >= MAXD3DDECLLENGTH || e.Stream >= kStreams || DeclTypeSize(e.Type) == 0 ||
            e.Method > D3DDECLMETHOD_LOOKUPPRESAMPLED || e.Usage > D3DDECLUSAGE_SAMPLE ||
            e.UsageIndex > 15 || e.Offset % 4 != 0)
            return D3DERR_INVALIDCALL;
        // Two elements may not carry the same meaning: texture coordinate 0 twice is refused,
        // texture coordinates 0 and 1 are fine.
        for (const D3DVERTEXELEMENT9& earlier : list)
            if (earlier.Usage == e.Usage && earlier.UsageIndex == e.UsageIndex)
                return D3DERR_INVALIDCALL;
        list.push_back(e);
    }
    // The end marker counts as an entry, so fewer than two means the declaration had no real
    // elements.
    if (list.size() < 2)
        return D3DERR_INVALIDCALL;
    *declaration = new VertexDeclaration(this, std::move(list));
    return D3D_OK;
}

HRESULT Device::CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) {
    if (!function || !shader)
        return D3DERR_INVALIDCALL;
    *shader = nullptr;
    // Vertex shader code starts with a version token whose high word is 0xFFFE, pixel shader code
    // with one of 0xFFFF. The masked capability leaves the highest version allowed, 0x0300 for
    // 3.0. The length is in DWORDs, and 0 means the code was not accepted.
    size_t length = ShaderLength(function, 0xFFFE, Adapter().caps.VertexShaderVersion & 0xFFFF);
    if (length == 0)
        return D3DERR_INVALIDCALL;
    *shader = new VertexShader(this, std::vector<DWORD>(function, function + length));
    return D3D_OK;
}

HRESULT Device::CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) {
    if (!function || !shader)
        return D3DERR_INVALIDCALL;
    *shader = nullptr;
    size_t length = ShaderLength(function, 0xFFFF, Adapter().caps.PixelShaderVersion & 0xFFFF);
    if (length == 0)
        return D3DERR_INVALIDCALL;
    *shader = new PixelShader(this, std::vector<DWORD>(function, function + length));
    return D3D_OK;
}

HRESULT Device::CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query) {
    // A value outside the enumeration is an invalid call, while a real query type the adapter
    // lacks is reported as not available. Both tests come before the null check on query, so that
    // probing with a null pointer gets the true answer.
    if (type < D3DQUERYTYPE_VCACHE || type > D3DQUERYTYPE_CACHEUTILIZATION)
        return D3DERR_INVALIDCALL;
    bool available = type == D3DQUERYTYPE_EVENT ||
                     (type == D3DQUERYTYPE_OCCLUSION && Adapter().occlusionQueries);
    if (!available)
        return D3DERR_NOTAVAILABLE;
    if (!query)
        return D3D_OK; // asking whether the type is supported
    *query = new Query(this, type);
    return D3D_OK;
}

// ---- Copies
HRESULT Device::UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect,
                              IDirect3DSurface9* dest, const POINT* destPoint) {
    Surface* src = Ours<Surface>(this, source);
    Surface* dst = Ours<Surface>(this, dest);
    // The two pools have to differ, which also rules out copying a surface onto itself.
    if (!src || !dst || src->Pool() != D3DPOOL_SYSTEMMEM || dst->Pool() != D3DPOOL_DEFAULT ||
        src->Format() != dst->Format() || IsDepthFormat(dst->Format()) ||
        dst->Multisample() != D3DMULTISAMPLE_NONE || src->Locked() || dst->Locked())
        return D3DERR_INVALIDCALL;
    RECT from = sourceRect
                    ? *sourceRect
                    : RECT{0, 0, static_cast<LONG>(src->Width()), static_cast<LONG>(src->Height())};
    POINT at = destPoint ? *destPoint : POINT{0, 0};
    // The destination rectangle has the source's size, as this call never scales: a 16x16 source
    // placed at 64,32 covers {64,32,80,48}. Both rectangles are then checked against their own
    // surface, because either can run over an edge.
    RECT to{at.x, at.y, at.x + (from.right - from.left), at.y + (from.bottom - from.top)};
    if (!ValidRect(from, src->Width(), src->Height()) ||
        !ValidRect(to, dst->Width(), dst->Height()) || !BlockAligned(*src, from) ||
        !BlockAligned(*dst, to))
        return D3DERR_INVALIDCALL;
    backend_->SynchronizeSurface(*dst); // only part of it is overwritten
    CopyRect(*src, from, *dst, at.x, at.y);
    // Comes after the copy, so that the back end learns of the change once the new bits are in
    // place.
    SurfaceChanged(*dst);
    return D3D_OK;
}

HRESULT Device::UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest) {
    auto* src = dynamic_cast<BaseTextureCore*>(source);
    auto* dst = dynamic_cast<BaseTextureCore*>(dest);
    if (!src || !dst || src->AsResource().OwnerDevice() != this ||
        dst->AsResource().OwnerDevice() != this || src->AsResource().Pool() != D3DPOOL_SYSTEMMEM ||
        dst->AsResource().Pool() != D3DPOOL_DEFAULT ||
        src->AsResource().ResourceType() != dst->AsResource().ResourceType() ||
        src->Format() != dst->Format() || src->Faces() != dst->Faces())
        return D3DERR_INVALIDCALL;
    // The destination's top level matches some source level; copy from there down.
    Surface* top = dst->Level(0, 0);
    UINT first = 0;
    // For a 256x256 source with 9 levels and a 64x64 destination with 7, the search stops at first
    // = 2, and the remaining 9 - 2 = 7 levels are just enough. If no level matches, first reaches
    // src->Levels() and the call fails below.
    while (first < src->Levels() && (src->Level(0, first)->Width() != top->Width() ||
                                     src->Level(0, first)->Height() != top->Height()))
        ++first;
    UINT levels = (dst->AsResource().Usage() & D3DUSAGE_AUTOGENMIPMAP) ? 1 : dst->Levels();
    if (first >= src->Levels() || src->Levels() - first < levels)
        return D3DERR_INVALIDCALL;
    for (UINT face = 0; face < dst->Faces(); ++face) {
        for (UINT level = 0; level < levels; ++level) {
            Surface* from = src->Level(face, first + level);
            Surface* to = dst->Level(face, level);
            if (from->Locked() || to->Locked())
                return D3DERR_INVALIDCALL;
            backend_->SynchronizeSurface(*to); // the back end then keeps no older drawing
            // Sizes halve in step from the matching level down, and the formats are equal, so both
            // levels have the same layout and one memcpy covers the whole level.
            std::memcpy(to->Bits(), from->Bits(),
                        SurfaceBytes(to->Format(), to->Width(), to->Height()));
        }
    }
    backend_->ResourceChanged(dst->AsResource());
    return D3D_OK;
}

HRESULT Device::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* dest) {
    Surface* src = Ours<Surface>(this, renderTarget);
    Surface* dst = Ours<Surface>(this, dest);
    if (!src || !dst || !(src->Usage() & D3DUSAGE_RENDERTARGET) ||
        src->Multisample() != D3DMULTISAMPLE_NONE || dst->Pool() != D3DPOOL_SYSTEMMEM ||
        src->Format() != dst->Format() || src->Width() != dst->Width() ||
        src->Height() != dst->Height() || dst->Locked())
        return D3DERR_INVALIDCALL;
    // The arguments are judged before the state, so a bad call is reported as such even on a lost
    // device. A lost device must be an error here, because the program is waiting for pixels that
    // cannot be delivered.
    if (state_ != DeviceState::Ok)
        return D3DERR_DEVICELOST;
    // Brings the back end's drawing into the surface's own bits; without it the memcpy would hand
    // out whatever they held before.
    backend_->SynchronizeSurface(*src);
    std::memcpy(dst->Bits(), src->Bits(), SurfaceBytes(src->Format(), src->Width(), src->Height()));
    return D3D_OK;
}

HRESULT Device::GetFrontBufferData(UINT swapChain, IDirect3DSurface9* dest) {
    Surface* dst = Ours<Surface>(this, dest);
    if (swapChain >= swapChains_.size() || !dst || dst->Format() != D3DFMT_A8R8G8B8 ||
        dst->Pool() != D3DPOOL_SYSTEMMEM || dst->Locked())
        return D3DERR_INVALIDCALL;
    Surface* back = swapChains_[swapChain]->BackBuffer(0);
    if (dst->Width() < back->Width() || dst->Height() < back->Height())
        return D3DERR_INVALIDCALL;
    backend_->SynchronizeSurface(*back);
    // The destination may be larger than the back buffer, and clearing it first leaves zeros in
    // the part the copy does not reach.
    std::fill(dst->Bits(), dst->Bits() + SurfaceBytes(dst->Format(), dst->Width(), dst->Height()),
              0);
    if (back->Format() == D3DFMT_X8R8G8B8 || back->Format() == D3DFMT_A8R8G8B8) {
        for (UINT y = 0; y < back->Height(); ++y) {
            DWORD* to =
                reinterpret_cast<DWORD*>(dst->Bits() + static_cast<size_t>(y) * dst->Pitch());
            const DWORD* from = reinterpret_cast<const DWORD*>(
                back->Bits() + static_cast<size_t>(y) * back->Pitch());
            // The top byte is forced to full alpha because an X8 pixel has no meaningful value
            // there: 0x00112233 becomes 0xFF112233.
            for (UINT x = 0; x < back->Width(); ++x)
                to[x] = from[x] | 0xFF000000u;
        }
    }
    return D3D_OK;
}

HRESULT Device::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect,
                            IDirect3DSurface9* dest, const RECT* destRect,
                            D3DTEXTUREFILTERTYPE filter) {
    Surface* src = Ours<Surface>(this, source);
    Surface* dst = Ours<Surface>(this, dest);
    if (!src || !dst || src == dst || src->Pool() != D3DPOOL_DEFAULT ||
        dst->Pool() != D3DPOOL_DEFAULT ||
        (filter != D3DTEXF_NONE && filter != D3DTEXF_POINT && filter != D3DTEXF_LINEAR) ||
        !StretchConvertible(src->Format(), dst->Format()) || IsBlockFormat(src->Format()) ||
        IsDepthFormat(src->Format()) || src->Locked() || dst->Locked() ||
        (dst->Container() && !(dst->Usage() & D3DUSAGE_RENDERTARGET)))
        return D3DERR_INVALIDCALL;
    RECT from = sourceRect
                    ? *sourceRect
                    : RECT{0, 0, static_cast<LONG>(src->Width()), static_cast<LONG>(src->Height())};
    RECT to = destRect
                  ? *destRect
                  : RECT{0, 0, static_cast<LONG>(dst->Width()), static_cast<LONG>(dst->Height())};
    if (!ValidRect(from, src->Width(), src->Height()) ||
        !ValidRect(to, dst->Width(), dst->Height()))
        return D3DERR_INVALIDCALL;
    // On a lost device the copy is skipped but reported as done, unlike GetRenderTargetData, since
    // the program gets no pixels back from this call. ColorFill behaves the same way.
    if (state_ != DeviceState::Ok)
        return D3D_OK;
    Record("StretchRect", "%u,%u", src->Id(), dst->Id());
    // A back end that draws copies on its side, without reading the frame back.
    if (backend_->StretchRect(*src, from, *dst, to, filter))
        return D3D_OK;
    // From here the copy is done on the processor, so both surfaces' bits have to be current
    // first.
    backend_->SynchronizeSurface(*src);
    backend_->SynchronizeSurface(*dst); // only part of it is overwritten
    // Nearest sample of each destination pixel's centre; filtering is the back end's.
    UINT pixel = FindFormat(src->Format())->bitsPerPixel / 8;
    // Into the alpha form of the layout: opaque (the top bits of the pixel).
    const bool opaque = StretchAddsAlpha(src->Format(), dst->Format());
    // The 32-bit layout has eight alpha bits at the top, the 16-bit one a single bit. A pure red
    // X1R5G5B5 pixel, 0x7C00, becomes 0xFC00.
    const DWORD alphaBits = dst->Format() == D3DFMT_A8R8G8B8 ? 0xFF000000u : 0x8000u;
    // A float target into an 8-bit one converts each pixel.
    const bool fromFloat = StretchFromFloat(src->Format(), dst->Format());
    const UINT outPixel = FindFormat(dst->Format())->bitsPerPixel / 8;
    LONG fw = from.right - from.left, fh = from.bottom - from.top;
    LONG tw = to.right - to.left, th = to.bottom - to.top;
    for (LONG y = 0; y < th; ++y) {
        // Works in half pixels to stay in integers. Shrinking 4 rows to 2 reads rows 1 and 3;
        // stretching 2 rows to 4 reads 0, 0, 1 and 1. The result stays below fh, so the sample
        // never leaves the source rectangle.
        LONG sy = from.top + static_cast<LONG>((2 * y + 1) * fh / (2 * th));
        for (LONG x = 0; x < tw; ++x) {
            LONG sx = from.left + static_cast<LONG>((2 * x + 1) * fw / (2 * tw));
            BYTE* out = dst->Bits() + static_cast<size_t>(to.top + y) * dst->Pitch() +
                        static_cast<size_t>(to.left + x) * outPixel;
            const BYTE* in = src->Bits() + static_cast<size_t>(sy) * src->Pitch() +
                             static_cast<size_t>(sx) * pixel;
            // Here the source and destination pixels differ in size, so the value is converted and
            // written as 4 bytes. The plain copy below would use the source's size, hence the
            // continue.
            if (fromFloat) {
                DWORD value = FloatPixelColor(src->Format(), in);
                if (dst->Format() == D3DFMT_X8R8G8B8)
                    value |= 0xFF000000u;
                std::memcpy(out, &value, 4);
                continue;
            }
            std::memcpy(out, in, pixel);
            if (opaque) {
                // Starts at zero because a 16-bit pixel fills only the low two bytes, and only
                // those are written back.
                DWORD value = 0;
                std::memcpy(&value, out, pixel);
                value |= alphaBits;
                std::memcpy(out, &value, pixel);
            }
        }
    }
    SurfaceChanged(*dst);
    return D3D_OK;
}

HRESULT Device::ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) {
    Surface* target = Ours<Surface>(this, surface);
    // Sixteen bytes hold the widest Direct3D 9 pixel, four 32-bit floats. EncodeColor writes the
    // colour in the surface's format once, and the loop below repeats those bytes; a format it
    // cannot encode fails the call.
    BYTE pixel[16];
    if (!target || target->Pool() != D3DPOOL_DEFAULT || target->Locked() ||
        (target->Container() && !(target->Usage() & D3DUSAGE_RENDERTARGET)) ||
        !EncodeColor(target->Format(), color, pixel))
        return D3DERR_INVALIDCALL;
    RECT r =
        rect ? *rect
             : RECT{0, 0, static_cast<LONG>(target->Width()), static_cast<LONG>(target->Height())};
    if (!ValidRect(r, target->Width(), target->Height()))
        return D3DERR_INVALIDCALL;
    if (state_ != DeviceState::Ok)
        return D3D_OK;
    backend_->SynchronizeSurface(*target); // only part of it is overwritten
    UINT size = FindFormat(target->Format())->bitsPerPixel / 8;
    for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x)
            std::memcpy(target->Bits() + static_cast<size_t>(y) * target->Pitch() +
                            static_cast<size_t>(x) * size,
                        pixel, size);
    SurfaceChanged(*target);
    Record("ColorFill", "%u,{%d,%d,%d,%d},0x%08X", target->Id(), r.left, r.top, r.right, r.bottom,
           color);
    return D3D_OK;
}

// ---- Targets, scenes, clears
void Device::SetTargetDefaults() {
    Surface* target = renderTargets_[0];
    if (!target)
        return;
    s_.viewport = {0, 0, target->Width(), target->Height(), 0.f, 1.f};
    s_.scissor = {0, 0, static_cast<LONG>(target->Width()), static_cast<LONG>(target->Height())};
}

HRESULT Device::SetRenderTarget(DWORD index, IDirect3DSurface9* surface) {
    // Two limits apply: what the adapter reports and how many slots the device has. The second
    // protects the renderTargets_ array should the adapter report more.
    if (index >= Adapter().caps.NumSimultaneousRTs || index >= kRenderTargets)
        return D3DERR_INVALIDCALL;
    Surface* target = nullptr;
    if (surface) {
        target = Ours<Surface>(this, surface);
        if (!target || !(target->Usage() & D3DUSAGE_RENDERTARGET))
            return D3DERR_INVALIDCALL;
    } else if (index == 0) {
        // Slot 0 must always be given a surface, whereas a null pointer empties any other slot.
        return D3DERR_INVALIDCALL;
    }
    Rebind(renderTargets_[index], target);
    if (index == 0)
        SetTargetDefaults();
    Record("SetRenderTarget", "%u,%u", index, target ? target->Id() : 0);
    return D3D_OK;
}

HRESULT Device::GetRenderTarget(DWORD index, IDirect3DSurface9** surface) {
    if (!surface || index >= kRenderTargets)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    // The index is checked only against the array here. Slots above the adapter's limit cannot be
    // filled through SetRenderTarget, so asking for one ends in not found.
    if (!renderTargets_[index])
        return D3DERR_NOTFOUND;
    return HandOut(renderTargets_[index], surface);
}

HRESULT Device::SetDepthStencilSurface(IDirect3DSurface9* surface) {
    // A null surface is allowed and leaves the device without a depth buffer; Clear then refuses
    // the depth and stencil flags.
    Surface* depth = nullptr;
    if (surface) {
        depth = Ours<Surface>(this, surface);
        if (!depth || !(depth->Usage() & D3DUSAGE_DEPTHSTENCIL))
            return D3DERR_INVALIDCALL;
    }
    Rebind(depthStencil_, depth);
    Record("SetDepthStencilSurface", "%u", depth ? depth->Id() : 0);
    return D3D_OK;
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface9** surface) {
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (!depthStencil_)
        return D3DERR_NOTFOUND;
    return HandOut(depthStencil_, surface);
}

HRESULT Device::BeginScene() {
    // Scenes do not nest, so a second BeginScene without an EndScene fails. Reset also ends an
    // open scene.
    if (inScene_)
        return D3DERR_INVALIDCALL;
    inScene_ = true;
    Record("BeginScene", "%s", "");
    return D3D_OK;
}

HRESULT Device::EndScene() {
    if (!inScene_)
        return D3DERR_INVALIDCALL;
    inScene_ = false;
    Record("EndScene", "%s", "");
    return D3D_OK;
}

HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                      DWORD stencil) {
    // The count and the pointer have to agree: both given or both absent. Flags must name at least
    // one buffer and nothing beyond the three known bits.
    if ((count > 0 && !rects) || (count == 0 && rects) || flags == 0 ||
        (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)))
        return D3DERR_INVALIDCALL;
    // This has to come before the stencil test, which reads the depth surface's format without
    // checking the pointer.
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depthStencil_)
        return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_STENCIL) && !FindFormat(depthStencil_->Format())->stencil)
        return D3DERR_INVALIDCALL;
    // Written as a negated range so that a NaN, which fails every comparison, is refused too.
    if ((flags & D3DCLEAR_ZBUFFER) && !(z >= 0.f && z <= 1.f))
        return D3DERR_INVALIDCALL;
    // Rectangles are cut to the viewport; empty ones are dropped.
    const D3DVIEWPORT9& v = s_.viewport;
    D3DRECT area{static_cast<LONG>(v.X), static_cast<LONG>(v.Y), static_cast<LONG>(v.X + v.Width),
                 static_cast<LONG>(v.Y + v.Height)};
    std::vector<D3DRECT> clipped;
    std::string listed = "{";
    for (DWORD i = 0; i < count; ++i) {
        // With a viewport reaching from x = 100 to 300, a rectangle from 50 to 150 is cut to 100
        // to 150. One from 0 to 80 turns into 100 to 80, which is inverted and therefore dropped
        // below.
        D3DRECT r{std::max(rects[i].x1, area.x1), std::max(rects[i].y1, area.y1),
                  std::min(rects[i].x2, area.x2), std::min(rects[i].y2, area.y2)};
        char text[64];
        // The record lists the rectangles as the program passed them, not as they were cut.
        std::snprintf(text, sizeof text, "%s{%d,%d,%d,%d}", i ? "," : "", rects[i].x1, rects[i].y1,
                      rects[i].x2, rects[i].y2);
        listed += text;
        if (r.x1 < r.x2 && r.y1 < r.y2)
            clipped.push_back(r);
    }
    listed += "}";
    // A call without rectangles clears the whole viewport, not the whole target.
    if (count == 0)
        clipped.push_back(area);
    Record("Clear", "%u,%s,%u,0x%08X,%g,%u", count, listed.c_str(), flags, color,
           static_cast<double>(z), stencil);
    // When rectangles were given but all fell outside the viewport, there is nothing to clear. The
    // call still succeeds and has already been recorded.
    if (!clipped.empty() && !Dropping())
        backend_->Clear(static_cast<DWORD>(clipped.size()), clipped.data(), flags, color, z,
                        stencil);
    return D3D_OK;
}

} // namespace Platform::D3D9
