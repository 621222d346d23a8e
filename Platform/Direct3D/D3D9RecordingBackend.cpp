// The recording back end, which draws nothing: the core has already validated
// and recorded every call, so it only answers occlusion queries with the count
// tests configure. Also the registry that maps back-end kinds to factories.
#include "Direct3D/D3D9Core.h"

#include <map>

namespace Platform::D3D9 {

namespace {

class RecordingBackend final : public Backend {
public:
    HRESULT Attach(Device&, const D3DPRESENT_PARAMETERS&) override { return D3D_OK; }
    std::string Description() const override { return "recording back end (draws nothing)"; }
    HRESULT Reset(const D3DPRESENT_PARAMETERS&) override { return D3D_OK; }
    void Detach() override {}
    void Clear(DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD) override {}
    void Draw(const DrawCall&) override {}
    HRESULT Present(const RECT*, const RECT*, HWND) override { return D3D_OK; }
    void ResourceChanged(ResourceBase&) override {}
    void ResourceReleased(ResourceBase&) override {}
    void SynchronizeSurface(Surface&) override {}
    DWORD OcclusionPixels() override { return ConfiguredOcclusionPixels(); }
};

std::map<BackendKind, BackendFactory>& Factories() {
    static std::map<BackendKind, BackendFactory> factories{
        {BackendKind::Recording, &CreateRecordingBackend}};
    return factories;
}

} // namespace

std::unique_ptr<Backend> CreateRecordingBackend() {
    return std::make_unique<RecordingBackend>();
}

namespace {

void Install(BackendKind kind, BackendFactory factory) {
    if (factory)
        Factories()[kind] = factory;
    else
        Factories().erase(kind);
}

} // namespace

void RegisterBackend(BackendKind kind, BackendFactory factory) {
    if (kind != BackendKind::Injected)
        Install(kind, factory);
}

void InjectBackend(BackendFactory factory) {
    Install(BackendKind::Injected, factory);
    SetBackend(factory ? BackendKind::Injected : BackendKind::Recording);
}

std::unique_ptr<Backend> CreateBackend(BackendKind kind) {
    auto it = Factories().find(kind);
    return it == Factories().end() || !it->second ? nullptr : it->second();
}

} // namespace Platform::D3D9
