// Pins and their enumerator, the owned media type, and the video renderer base:
// reference counting, its one input pin and the default SetMediaType.
#include "Video/DShow.h"
#include "Video/DShowInternal.h"

#include <cstring>
#include <cwchar>

namespace Platform::DShow {

// Any id other than IID_IPin leaves the output null, so a caller that ignores the result does not
// pick up a stale pointer.
HRESULT Pin::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!IsEqualGUID(riid, IID_IPin))
        return E_NOINTERFACE;
    AddRef();
    *object = static_cast<IPin*>(this);
    return S_OK;
}

// Works from either end of a connection. A pin without a peer returns S_FALSE and runs no
// callback.
HRESULT Pin::Disconnect() {
    if (!peer)
        return S_FALSE;
    Pin* other = peer;
    // Both links are cleared before either callback runs, because a callback may look at the peers
    // to see what is still connected: SourceFilter drops its movie only once both inner pins have
    // no peer.
    peer = nullptr;
    other->peer = nullptr;
    if (disconnected)
        disconnected();
    if (other->disconnected)
        other->disconnected();
    return S_OK;
}

HRESULT Pin::ConnectedTo(IPin** pin) {
    if (!pin)
        return E_POINTER;
    *pin = peer;
    if (!peer)
        return VFW_E_NOT_CONNECTED;
    peer->AddRef();
    return S_OK;
}

HRESULT Pin::QueryDirection(PIN_DIRECTION* out) {
    if (!out)
        return E_POINTER;
    *out = direction;
    return S_OK;
}

PinEnum::PinEnum(std::vector<Pin*> list) : pins(std::move(list)) {
    // The pins' filters stay alive while the enumerator can hand them out.
    for (Pin* pin : pins)
        pin->AddRef();
}

PinEnum::~PinEnum() {
    for (Pin* pin : pins)
        pin->Release();
}

HRESULT PinEnum::QueryInterface(REFIID, void** object) {
    if (object)
        *object = nullptr;
    return E_NOINTERFACE;
}

ULONG PinEnum::Release() {
    ULONG left = --refs;
    if (!left)
        delete this;
    return left;
}

// The position carries on between calls. Asking for 2 pins when one is left yields that pin, a
// fetched count of 1 and S_FALSE. Each pin handed out carries a reference the caller must release.
HRESULT PinEnum::Next(ULONG count, IPin** out, ULONG* fetched) {
    if (!out)
        return E_POINTER;
    ULONG n = 0;
    while (n < count && next < pins.size()) {
        out[n] = pins[next++];
        out[n++]->AddRef();
    }
    if (fetched)
        *fetched = n;
    return n == count ? S_OK : S_FALSE;
}

} // namespace Platform::DShow

using Platform::DShow::Pin;

// pbFormat points into formatBytes_, so a later call may move or drop the block; a pointer taken
// from Format() must not be kept across it.
void CMediaType::SetFormat(const void* format, ULONG length) {
    if (!format || !length) {
        formatBytes_.clear();
        pbFormat = nullptr;
        cbFormat = 0;
        return;
    }
    const auto* bytes = static_cast<const BYTE*>(format);
    formatBytes_.assign(bytes, bytes + length);
    pbFormat = formatBytes_.data();
    cbFormat = length;
}

CBaseVideoRenderer::CBaseVideoRenderer(REFCLSID renderClass, const char*, IUnknown* outer,
                                       HRESULT* result)
    : classId_(renderClass), pin_(std::make_unique<Pin>(this, PINDIR_INPUT, L"Input")) {
    // Aggregation is not offered; the renderer then only waits to be released.
    if (result)
        *result = outer ? CLASS_E_NOAGGREGATION : S_OK;
}

CBaseVideoRenderer::~CBaseVideoRenderer() = default;

HRESULT CBaseVideoRenderer::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!IsEqualGUID(riid, IID_IBaseFilter))
        return E_NOINTERFACE;
    AddRef();
    *object = static_cast<IBaseFilter*>(this);
    return S_OK;
}

ULONG CBaseVideoRenderer::AddRef() {
    return ++refs_;
}

// The count starts at 1 for the creator and the last release deletes the object, so a renderer has
// to be created with new.
ULONG CBaseVideoRenderer::Release() {
    ULONG left = --refs_;
    if (!left)
        delete this;
    return left;
}

HRESULT CBaseVideoRenderer::FindPin(LPCWSTR id, IPin** pin) {
    if (!pin)
        return E_POINTER;
    *pin = nullptr;
    if (!id || std::wcscmp(id, pin_->name.c_str()) != 0)
        return VFW_E_NOT_FOUND;
    *pin = pin_.get();
    // The pin belongs to the renderer, so the caller's reference is taken on the renderer, which
    // keeps both alive.
    AddRef();
    return S_OK;
}

HRESULT CBaseVideoRenderer::EnumPins(IEnumPins** pins) {
    if (!pins)
        return E_POINTER;
    *pins = new Platform::DShow::PinEnum({pin_.get()});
    return S_OK;
}

// The base accepts every type. A failure returned by an override leaves the renderer unconnected
// in the graph's RenderMovie.
HRESULT CBaseVideoRenderer::SetMediaType(const CMediaType*) {
    return S_OK;
}
