// Device objects whose contents live in memory: reference counting, surfaces with
// real pitches per format, 2D and cube textures with their mip chains, vertex and
// index buffers, vertex declarations, queries and swap chains. Locks check their
// ranges; unlocks that may have written tell the device (and so the back end).
#include "Direct3D/D3D9Core.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Platform::D3D9 {

// ---- Reference counting ------------------------------------------------------------------------
ObjectCore::ObjectCore(Device* device, bool owned)
    : device_(device), external_(owned ? 0 : 1), internal_(owned ? 1 : 0), holdsDevice_(!owned),
      id_(0) {
    // A caller's object starts with one external reference and holds the device; an owned one
    // starts with one internal reference and does not, so an object the device itself owns cannot
    // keep it alive.
    if (holdsDevice_)
        device_->AddRef();
}

ObjectCore::~ObjectCore() {
    if (address_)
        ForgetObjectId(address_);
    // Only an object whose construction failed still holds its device here.
    if (holdsDevice_)
        device_->Release();
}

// Ties a fresh id to the address given; publishing again first forgets the earlier address, so one
// object is never known under two.
void ObjectCore::Publish(const void* address) {
    if (address_)
        ForgetObjectId(address_);
    address_ = address;
    id_ = NewObjectId(address);
}

// The device is referenced once per object, not once per count: going from 0 to 1 takes the
// reference again if it was given back, going from 1 to 2 does not.
ULONG ObjectCore::AddExternal() {
    if (external_ == 0 && !holdsDevice_) {
        device_->AddRef();
        holdsDevice_ = true;
    }
    return ++external_;
}

ULONG ObjectCore::ReleaseExternal() {
    if (external_ == 0)
        return 0; // released once too often: ignore rather than free twice
    if (--external_ > 0)
        return external_;
    // Both members are copied out because the delete below ends their life. Clearing holdsDevice_
    // first keeps the destructor from releasing the device a second time.
    Device* device = device_;
    bool heldDevice = holdsDevice_;
    holdsDevice_ = false;
    // While internal references remain the object outlives its last external one, and AddExternal
    // can bring it back into the caller's hands.
    if (internal_ == 0)
        delete this;
    // Releasing the device may destroy it, and with it this object's last binding.
    if (heldDevice)
        device->Release();
    return 0;
}

// The counterpart for owners and bindings. With no external count left, the device reference was
// already returned or never taken, so the delete releases nothing more.
void ObjectCore::ReleaseInternal() {
    if (internal_ == 0)
        return;
    if (--internal_ == 0 && external_ == 0)
        delete this;
}

ResourceBase::ResourceBase(Device* device, D3DRESOURCETYPE type, D3DPOOL pool, DWORD usage,
                           bool owned)
    : ObjectCore(device, owned), type_(type), pool_(pool), usage_(usage) {
    // The derived class is not yet constructed here, so the device may record the pointer but must
    // not call into the surface, texture or buffer behind it.
    device->ResourceCreated(this);
}

ResourceBase::~ResourceBase() {
    // The derived part is already destroyed, so the device can use the object's address and base
    // data at most. ReleaseExternal gives up the device after the delete, which keeps this call
    // valid.
    OwnerDevice()->ResourceDestroyed(this);
}

// ---- Surfaces
Surface::Surface(Device* device, D3DFORMAT format, UINT width, UINT height, D3DPOOL pool,
                 DWORD usage, D3DMULTISAMPLE_TYPE multisample, DWORD quality, bool lockable,
                 BaseTextureCore* container, bool owned)
    : Resource(device, D3DRTYPE_SURFACE, pool, usage, owned), format_(format), width_(width),
      height_(height), pitch_(RowPitch(format, width)), multisample_(multisample),
      quality_(quality), lockable_(lockable), container_(container),
      bits_(static_cast<BYTE*>(
          std::calloc(std::max<size_t>(1, SurfaceBytes(format, width, height)), 1))) {
    // At least one byte is requested, so a null result means that memory ran out and never that
    // the size was zero. The zero fill is what Upload counts on for untouched surfaces.
    if (!bits_)
        throw std::bad_alloc();
}

// A level has no life of its own: references to it are counted on its texture, so holding one
// level keeps the whole chain.
ULONG Surface::AddRef() {
    return container_ ? container_->AsUnknown().AddRef() : AddExternal();
}
ULONG Surface::Release() {
    return container_ ? container_->AsUnknown().Release() : ReleaseExternal();
}

// Bindings follow the same rule, so a level bound as a render target keeps its texture from being
// deleted.
void Surface::AddInternal() {
    if (container_)
        container_->AsResource().AddInternal();
    else
        ObjectCore::AddInternal();
}

void Surface::ReleaseInternal() {
    if (container_)
        container_->AsResource().ReleaseInternal();
    else
        ObjectCore::ReleaseInternal();
}

// A level leaves the answer to its texture, which would otherwise be counted again for its levels.
bool Surface::BlocksReset() const {
    return !container_ && ResourceBase::BlocksReset();
}

ResourceBase& Surface::Owner() {
    return container_ ? container_->AsResource() : *this;
}

HRESULT Surface::GetContainer(REFIID, void** container) {
    if (!container)
        return D3DERR_INVALIDCALL;
    // Interface identifiers are not told apart: a level answers its texture, any
    // other surface its device.
    IUnknown* object = container_
                           ? &container_->AsUnknown()
                           : static_cast<IUnknown*>(static_cast<IDirect3DDevice9*>(OwnerDevice()));
    // The caller receives a reference of its own and has to release it.
    object->AddRef();
    *container = object;
    return D3D_OK;
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* desc) {
    if (!desc)
        return D3DERR_INVALIDCALL;
    *desc = {format_, D3DRTYPE_SURFACE, Usage(), Pool(), multisample_, quality_, width_, height_};
    return D3D_OK;
}

// Hands out a pointer straight into the surface's memory, with one lock at a time per surface. A
// failing call leaves both the surface and the caller's structure as they were.
HRESULT Surface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    constexpr DWORD kKnown = D3DLOCK_READONLY | D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE |
                             D3DLOCK_NOSYSLOCK | D3DLOCK_DONOTWAIT | D3DLOCK_NO_DIRTY_UPDATE;
    if (!locked || locked_ || !lockable_ || (flags & ~kKnown) ||
        ((flags & D3DLOCK_READONLY) && (flags & D3DLOCK_DISCARD)))
        return D3DERR_INVALIDCALL;
    const FormatInfo* info = FindFormat(format_);
    if (!info)
        return D3DERR_INVALIDCALL;
    RECT r = rect ? *rect : RECT{0, 0, static_cast<LONG>(width_), static_cast<LONG>(height_)};
    // Right and bottom are exclusive, so a rectangle with left equal to right is empty and refused
    // rather than locked as nothing.
    if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom ||
        r.right > static_cast<LONG>(width_) || r.bottom > static_cast<LONG>(height_))
        return D3DERR_INVALIDCALL;
    size_t offset;
    if (info->blockBytes) {
        // Compressed rectangles start and end on block edges (or the surface's edge).
        auto edge = [](LONG v, UINT limit) { return v % 4 == 0 || static_cast<UINT>(v) == limit; };
        // With a width of 10, a right edge of 8 or 10 passes and 9 fails. Left and top have no
        // such exception at the surface's border.
        if (r.left % 4 || r.top % 4 || !edge(r.right, width_) || !edge(r.bottom, height_))
            return D3DERR_INVALIDCALL;
        // The pitch spans a row of blocks here: with 8-byte blocks, left 8 and top 4 give one
        // pitch plus 16 bytes.
        offset = static_cast<size_t>(r.top / 4) * pitch_ +
                 static_cast<size_t>(r.left / 4) * info->blockBytes;
    } else {
        // At 32 bits a pixel, left 3 and top 2 give two pitches plus 12 bytes.
        offset = static_cast<size_t>(r.top) * pitch_ +
                 static_cast<size_t>(r.left) * (info->bitsPerPixel / 8);
    }
    // The newest pixels of a target may exist only in the back end, so they are brought into
    // memory before the caller gets its pointer.
    if (Usage() & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL))
        OwnerDevice()->GetBackendImpl().SynchronizeSurface(*this);
    locked_ = true;
    lockFlags_ = flags;
    locked->Pitch = static_cast<INT>(pitch_);
    // Set even for a read-only lock, since the caller now holds a raw pointer. From here on the
    // memory can't be assumed to hold the zeros it was allocated with.
    touched_ = true;
    locked->pBits = bits_.get() + offset;
    return D3D_OK;
}

HRESULT Surface::UnlockRect() {
    if (!locked_)
        return D3DERR_INVALIDCALL;
    locked_ = false;
    // A lock without dirty update leaves telling the back end to AddDirtyRect,
    // which the writer calls on the device's thread (video frames are copied
    // in on a streaming thread).
    if (!(lockFlags_ & (D3DLOCK_READONLY | D3DLOCK_NO_DIRTY_UPDATE)))
        OwnerDevice()->SurfaceChanged(*this);
    return D3D_OK;
}

// ---- Textures
Surface* BaseTextureCore::Level(UINT face, UINT level) const {
    // Surfaces are stored face after face: with 4 levels, face 2 level 1 is index 9. The level is
    // tested on its own because one too large would land in the next face.
    size_t index = static_cast<size_t>(face) * levels_ + level;
    return level < levels_ && index < surfaces_.size() ? surfaces_[index] : nullptr;
}

void BaseTextureCore::BuildLevels(Device* device, UINT faces, UINT width, UINT height, UINT levels,
                                  DWORD usage, D3DFORMAT format, D3DPOOL pool) {
    format_ = format;
    levels_ = levels;
    // Textures in the default pool are written through UpdateTexture unless dynamic.
    bool lockable = !(usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) &&
                    (pool != D3DPOOL_DEFAULT || (usage & D3DUSAGE_DYNAMIC));
    // The loop order must match the index in Level. Sides halve and stop at 1, so 8x2 is followed
    // by 4x1, 2x1 and 1x1. Levels are created as owned and start with the one internal reference
    // that DestroyLevels drops.
    for (UINT face = 0; face < faces; ++face)
        for (UINT level = 0; level < levels; ++level)
            surfaces_.push_back(new Surface(device, format, std::max(1u, width >> level),
                                            std::max(1u, height >> level), pool, usage,
                                            D3DMULTISAMPLE_NONE, 0, lockable, this, true));
}

void BaseTextureCore::DestroyLevels() {
    std::vector<Surface*> surfaces;
    // The list is emptied first, so Level answers null while the surfaces are being deleted.
    surfaces.swap(surfaces_);
    // The qualified call is essential: Surface's own ReleaseInternal would forward to the texture
    // and lower the wrong count.
    for (Surface* surface : surfaces)
        surface->ObjectCore::ReleaseInternal();
}

UINT FullChainLevels(UINT width, UINT height) {
    UINT levels = 1;
    // Halves the longer side down to 1: 256x64 gives 9 levels, and 5x3 gives 3 (5, 2, 1).
    for (UINT size = std::max(width, height); size > 1; size >>= 1)
        ++levels;
    return levels;
}

Texture::Texture(Device* device, UINT width, UINT height, UINT levels, DWORD usage,
                 D3DFORMAT format, D3DPOOL pool)
    : TextureBase(device, D3DRTYPE_TEXTURE, pool, usage) {
    BuildLevels(device, 1, width, height, levels, usage, format, pool);
}

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    Surface* surface = Level(0, level);
    return surface ? surface->GetDesc(desc) : D3DERR_INVALIDCALL;
}

HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface9** out) {
    Surface* surface = Level(0, level);
    if (!surface || !out)
        return D3DERR_INVALIDCALL;
    // The reference the caller gets is counted on the texture, through Surface::AddRef.
    return HandOut(surface, out);
}

HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    Surface* surface = Level(0, level);
    // The lock state belongs to the level, so different levels can be locked at the same time.
    return surface ? surface->LockRect(locked, rect, flags) : D3DERR_INVALIDCALL;
}

HRESULT Texture::UnlockRect(UINT level) {
    Surface* surface = Level(0, level);
    return surface ? surface->UnlockRect() : D3DERR_INVALIDCALL;
}

HRESULT Texture::AddDirtyRect(const RECT*) {
    // The whole texture is sent again; rectangles are not tracked.
    if (Surface* surface = Level(0, 0))
        OwnerDevice()->SurfaceChanged(*surface);
    // Succeeds whatever the rectangle, and serves as the notice after a lock taken with
    // D3DLOCK_NO_DIRTY_UPDATE.
    return D3D_OK;
}

CubeTexture::CubeTexture(Device* device, UINT edge, UINT levels, DWORD usage, D3DFORMAT format,
                         D3DPOOL pool)
    : TextureBase(device, D3DRTYPE_CUBETEXTURE, pool, usage) {
    BuildLevels(device, 6, edge, edge, levels, usage, format, pool);
}

HRESULT CubeTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    // The six faces share format and sizes, so face 0 answers for them.
    Surface* surface = Level(0, level);
    return surface ? surface->GetDesc(desc) : D3DERR_INVALIDCALL;
}

HRESULT CubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** out) {
    // The unsigned cast turns a negative face into a huge number, so one comparison covers both
    // ends of the range.
    Surface* surface = static_cast<UINT>(face) < 6 ? Level(face, level) : nullptr;
    if (!surface || !out)
        return D3DERR_INVALIDCALL;
    return HandOut(surface, out);
}

HRESULT CubeTexture::LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked,
                              const RECT* rect, DWORD flags) {
    Surface* surface = static_cast<UINT>(face) < 6 ? Level(face, level) : nullptr;
    return surface ? surface->LockRect(locked, rect, flags) : D3DERR_INVALIDCALL;
}

HRESULT CubeTexture::UnlockRect(D3DCUBEMAP_FACES face, UINT level) {
    Surface* surface = static_cast<UINT>(face) < 6 ? Level(face, level) : nullptr;
    return surface ? surface->UnlockRect() : D3DERR_INVALIDCALL;
}

HRESULT CubeTexture::AddDirtyRect(D3DCUBEMAP_FACES face, const RECT*) {
    Surface* surface = static_cast<UINT>(face) < 6 ? Level(face, 0) : nullptr;
    if (!surface)
        return D3DERR_INVALIDCALL;
    OwnerDevice()->SurfaceChanged(*surface);
    return D3D_OK;
}

// ---- Buffers
HRESULT BufferCore::LockRange(ResourceBase& self, UINT offset, UINT size, void** data,
                              DWORD flags) {
    constexpr DWORD kKnown = D3DLOCK_READONLY | D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE |
                             D3DLOCK_NOSYSLOCK | D3DLOCK_DONOTWAIT;
    if (!data || (flags & ~kKnown) || ((flags & D3DLOCK_READONLY) && (flags & D3DLOCK_DISCARD)))
        return D3DERR_INVALIDCALL;
    *data = nullptr;
    UINT total = Size();
    if (size == 0 && offset == 0)
        size = total; // the whole buffer
    // Written as a subtraction because offset + size could wrap in 32 bits. With 100 bytes and
    // offset 60, a size of 40 passes and 41 fails.
    if (offset > total || size > total - offset)
        return D3DERR_INVALIDCALL;
    (void)self;
    // Buffer locks nest, unlike surface locks, and one writing lock among them marks the whole
    // group as written.
    ++lockCount_;
    if (!(flags & D3DLOCK_READONLY))
        wrote_ = true;
    *data = bytes_.data() + offset;
    return D3D_OK;
}

HRESULT BufferCore::UnlockRange(ResourceBase& self) {
    if (lockCount_ == 0)
        return D3DERR_INVALIDCALL;
    // The device hears of changes once, at the outermost unlock. The version is raised before that
    // call, which also outdates the ranges IndexRange has cached.
    if (--lockCount_ == 0 && wrote_) {
        wrote_ = false;
        ++version_;
        self.OwnerDevice()->BufferChanged(self);
    }
    return D3D_OK;
}

HRESULT VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
    if (!desc)
        return D3DERR_INVALIDCALL;
    *desc = {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, Usage(), Pool(), Size(), fvf_};
    return D3D_OK;
}

// Finds the lowest and highest index used by a draw and remembers the answer for the same start
// and count: indices 7, 3, 9 give {3, 9}.
std::pair<UINT, UINT> IndexBuffer::IndexRange(UINT start, UINT count) {
    constexpr size_t kMaxRanges = 256;
    // The cache is dropped whole, either because the contents changed or because it reached 256
    // entries, which bounds its memory.
    if (rangesVersion_ != Version() || ranges_.size() >= kMaxRanges) {
        ranges_.clear();
        rangesVersion_ = Version();
    }
    auto key = std::make_pair(start, count);
    if (!Locked()) { // a locked buffer may change under the cache
        auto it = ranges_.find(key);
        if (it != ranges_.end())
            return it->second;
    }
    // With a count of 0 these values come back unchanged, so low above high means an empty range.
    UINT low = 0xFFFFFFFFu, high = 0;
    // Start counts indices, not bytes. The range must lie inside the buffer; it is not checked
    // here.
    const BYTE* data = Data() + static_cast<size_t>(start) * IndexSize();
    for (UINT i = 0; i < count; ++i) {
        UINT index = IndexAt(data, i, IndexSize());
        low = std::min(low, index);
        high = std::max(high, index);
    }
    if (!Locked())
        ranges_[key] = {low, high};
    return {low, high};
}

HRESULT IndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc) {
    if (!desc)
        return D3DERR_INVALIDCALL;
    *desc = {format_, D3DRTYPE_INDEXBUFFER, Usage(), Pool(), Size()};
    return D3D_OK;
}

// ---- Declarations
HRESULT VertexDeclaration::GetDevice(IDirect3DDevice9** device) {
    return HandOut(static_cast<IDirect3DDevice9*>(OwnerDevice()), device);
}

HRESULT VertexDeclaration::GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) {
    if (!count)
        return D3DERR_INVALIDCALL;
    UINT needed = static_cast<UINT>(elements_.size());
    // A null array asks for the count alone, so a caller can size its array and call again. An
    // array that is too small fails and leaves *count unchanged.
    if (elements) {
        if (*count < needed)
            return D3DERR_INVALIDCALL;
        std::copy(elements_.begin(), elements_.end(), elements);
    }
    *count = needed;
    return D3D_OK;
}

// ---- Queries
HRESULT Query::GetDevice(IDirect3DDevice9** device) {
    return HandOut(static_cast<IDirect3DDevice9*>(OwnerDevice()), device);
}

HRESULT Query::Issue(DWORD flags) {
    if (flags != D3DISSUE_BEGIN && flags != D3DISSUE_END)
        return D3DERR_INVALIDCALL;
    if (type_ == D3DQUERYTYPE_EVENT) {
        // An event has no beginning, so only its end can be issued. It starts with no wait, and
        // the first GetData can answer it.
        if (flags != D3DISSUE_END)
            return D3DERR_INVALIDCALL;
        phase_ = Phase::Pending;
        wait_ = 0;
        result_ = TRUE;
        return D3D_OK;
    }
    if (flags == D3DISSUE_BEGIN) {
        phase_ = Phase::Building;
        OwnerDevice()->GetBackendImpl().OcclusionBegin();
        return D3D_OK;
    }
    phase_ = Phase::Pending;
    // The count is fetched right away below; the wait merely makes that many later GetData calls
    // answer S_FALSE.
    wait_ = ConfiguredOcclusionLatency();
    result_ = OwnerDevice()->GetBackendImpl().OcclusionPixels();
    return D3D_OK;
}

HRESULT Query::GetData(void* data, DWORD size, DWORD flags) {
    // A size of 0 is a plain poll and needs no pointer; any other size must match the query's
    // exactly.
    if ((flags & ~D3DGETDATA_FLUSH) || (size != 0 && size != GetDataSize()) || (size != 0 && !data))
        return D3DERR_INVALIDCALL;
    if (OwnerDevice()->State() != DeviceState::Ok)
        return D3DERR_DEVICELOST;
    if (phase_ != Phase::Pending)
        return D3DERR_INVALIDCALL; // never issued, or begun and not ended
    // Each poll uses up one step: a wait of 2 gives S_FALSE twice, then the result. The phase
    // stays pending, so the result can be read again.
    if (wait_ > 0) {
        --wait_;
        return S_FALSE;
    }
    // An event is reached when the device has done the work before it; asked
    // with a flush, the answer waits for that work.
    if (type_ == D3DQUERYTYPE_EVENT && (flags & D3DGETDATA_FLUSH))
        OwnerDevice()->GetBackendImpl().Finish();
    if (size)
        std::memcpy(data, &result_, size);
    return S_OK;
}

// ---- Swap chains
SwapChain::~SwapChain() {
    // Drops the chain's internal reference alone, so a back buffer the caller still holds lives on
    // until its last external release.
    for (Surface* surface : backBuffers_)
        surface->ReleaseInternal();
}

HRESULT SwapChain::Present(const RECT* source, const RECT* dest, HWND window, const RGNDATA* dirty,
                           DWORD) {
    return OwnerDevice()->Present(source, dest, window, dirty);
}

HRESULT SwapChain::GetFrontBufferData(IDirect3DSurface9* dest) {
    return OwnerDevice()->GetFrontBufferData(index_, dest);
}

HRESULT SwapChain::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) {
    // The first index names the swap chain, the second the buffer within it.
    return OwnerDevice()->GetBackBuffer(index_, index, type, surface);
}

HRESULT SwapChain::GetRasterStatus(D3DRASTER_STATUS* status) {
    return OwnerDevice()->GetRasterStatus(index_, status);
}

HRESULT SwapChain::GetDisplayMode(D3DDISPLAYMODE* mode) {
    return OwnerDevice()->GetDisplayMode(index_, mode);
}

HRESULT SwapChain::GetDevice(IDirect3DDevice9** device) {
    return HandOut(static_cast<IDirect3DDevice9*>(OwnerDevice()), device);
}

HRESULT SwapChain::GetPresentParameters(D3DPRESENT_PARAMETERS* params) {
    if (!params)
        return D3DERR_INVALIDCALL;
    *params = OwnerDevice()->PresentParameters(index_);
    return D3D_OK;
}

} // namespace Platform::D3D9
