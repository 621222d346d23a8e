// The back-end seam: the kind chosen before CreateDevice decides the back end, and
// a back end sees exactly the accepted work (clears cut to the viewport, draws,
// presents, changed and released resources, read-backs).
#include "D3D9Fixture.h"
#include "Direct3D/D3D9BackendRegistry.h"
#include "Direct3D/D3D9Core.h"

using namespace D3D9Testing;
namespace D3D9 = Platform::D3D9;

namespace {

// The tests plug a counting back end into the device, drive the device through its Direct3D
// interfaces and read what arrived from one global record. CreateDevice obtains the back end from
// the injected factory, and CountingBackend writes what reaches it into g_seen. The record lives
// outside the back end because some counts, such as detached, are read after the device has gone.
// A test therefore assigns a fresh Seen before the calls it wants to count. ResetConfiguration
// runs at the start of each test and again near its end, so an injected factory does not reach the
// next test.
struct Seen {
    int attached = 0, detached = 0, resets = 0, presents = 0, draws = 0, synchronized = 0;
    int finished = 0;
    // The device's window going: how often, and whether the window still
    // existed and the back end was still attached each time.
    int windowGone = 0, goneWhileLive = 0, goneWhileAttached = 0;
    // Has to be set after the record is replaced, since Seen{} puts it back to null and IsWindow
    // would then answer no, leaving goneWhileLive at 0.
    HWND watched = nullptr;
    std::vector<D3DRECT> clears;
    // Kept as addresses to compare, not to follow: an object in released may already be freed when
    // a test looks it up.
    std::vector<const D3D9::ResourceBase*> changed, released;
    D3D9::DrawCall lastDraw{};
};
// Where the record is replaced matters: the first test does it before CreateDevice so that Attach
// is counted, the others after it so that attached stays 0 and creation leaves no trace.
Seen g_seen;

// Accepts everything: the calls that can fail answer D3D_OK, so a failure seen by a test comes
// from the device's own checks and not from the back end.
class CountingBackend final : public D3D9::Backend {
public:
    HRESULT Attach(D3D9::Device&, const D3DPRESENT_PARAMETERS&) override {
        ++g_seen.attached;
        return D3D_OK;
    }
    HRESULT Reset(const D3DPRESENT_PARAMETERS&) override {
        ++g_seen.resets;
        return D3D_OK;
    }
    void Detach() override { ++g_seen.detached; }
    void WindowDestroyed() override {
        ++g_seen.windowGone;
        g_seen.goneWhileLive += IsWindow(g_seen.watched) ? 1 : 0;
        // Takes "no Detach since the record was replaced" as attached, so a record carried over
        // from an earlier device would give a wrong 0.
        g_seen.goneWhileAttached += g_seen.detached == 0 ? 1 : 0;
    }
    void Clear(DWORD count, const D3DRECT* rects, DWORD, D3DCOLOR, float, DWORD) override {
        // Replaces the list, so only the latest Clear can be inspected; a count of 0 leaves it
        // empty.
        g_seen.clears.assign(rects, rects + count);
    }
    void Draw(const D3D9::DrawCall& call) override {
        ++g_seen.draws;
        g_seen.lastDraw = call;
    }
    HRESULT Present(const RECT*, const RECT*, HWND) override {
        ++g_seen.presents;
        return D3D_OK;
    }
    void ResourceChanged(D3D9::ResourceBase& r) override { g_seen.changed.push_back(&r); }
    void ResourceReleased(D3D9::ResourceBase& r) override { g_seen.released.push_back(&r); }
    void SynchronizeSurface(D3D9::Surface&) override { ++g_seen.synchronized; }
    // A fixed value that differs from the zero the test starts with, so finding it in the query's
    // result proves that it came from here.
    DWORD OcclusionPixels() override { return 77; }
    void Finish() override { ++g_seen.finished; }
};

// Makes a new object per call, so two devices never share a back end; what they do share is
// g_seen.
std::unique_ptr<D3D9::Backend> MakeCounting() {
    return std::make_unique<CountingBackend>();
}

// Tests hold interface pointers while the back end is handed ResourceBase pointers, and the two
// can differ in address for one object. The cast gives the address that can be compared. It reads
// the object, so it has to run while the object is alive.
const D3D9::ResourceBase* AsResource(IUnknown* object) {
    return dynamic_cast<const D3D9::ResourceBase*>(object);
}

TEST(BackendTest, TheChosenBackendSeesTheAcceptedWork) {
    D3D9::ResetConfiguration();
    HWND window = MakeWindow();
    IDirect3D9* d3d = LoadDirect3D();
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS p = Windowed(window);
    IDirect3DDevice9* device = nullptr;

    D3D9::SetBackend(D3D9::BackendKind::Injected);
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, 0x46, &p, &device), D3DERR_NOTAVAILABLE)
        << "nothing was injected";
    D3D9::InjectBackend(&MakeCounting);
    EXPECT_EQ(D3D9::GetBackend(), D3D9::BackendKind::Injected);
    g_seen = Seen{};
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, 0x46, &p, &device), D3D_OK);
    EXPECT_EQ(g_seen.attached, 1);

    // The viewport spans 10 to 110 on both axes. The first rectangle, 0 to 50, is cut to 10 to 50,
    // and the second starts at 200 and is dropped.
    D3DVIEWPORT9 vp{10, 10, 100, 100, 0.f, 1.f};
    device->SetViewport(&vp);
    D3DRECT rects[2] = {{0, 0, 50, 50}, {200, 200, 300, 300}};
    ASSERT_EQ(device->Clear(2, rects, D3DCLEAR_TARGET, 0, 1.f, 0), D3D_OK);
    ASSERT_EQ(g_seen.clears.size(), 1u) << "the second rectangle lies outside the viewport";
    EXPECT_EQ(g_seen.clears[0].x1, 10);
    EXPECT_EQ(g_seen.clears[0].x2, 50);

    IDirect3DVertexBuffer9* vb = nullptr;
    // 36 bytes are three 12-byte positions, exactly one triangle. The draw from vertex 0 fits, and
    // the one from vertex 1 would need vertices 1 to 3 and must not reach the back end.
    ASSERT_EQ(device->CreateVertexBuffer(36, 0, D3DFVF_XYZ, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
    void* data = nullptr;
    vb->Lock(0, 0, &data, D3DLOCK_READONLY);
    vb->Unlock();
    EXPECT_TRUE(g_seen.changed.empty()) << "a read-only lock changes nothing";
    vb->Lock(0, 0, &data, 0);
    vb->Unlock();
    ASSERT_EQ(g_seen.changed.size(), 1u);
    EXPECT_EQ(g_seen.changed[0], AsResource(vb));

    device->SetFVF(D3DFVF_XYZ);
    device->SetStreamSource(0, vb, 0, 12);
    device->BeginScene();
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 1, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(g_seen.draws, 1);
    EXPECT_EQ(g_seen.lastDraw.vertexCount, 3u);
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(g_seen.presents, 1);

    // Read-backs ask the back end for the target's pixels first.
    IDirect3DSurface9* back = nullptr;
    IDirect3DSurface9* copy = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    device->CreateOffscreenPlainSurface(320, 240, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy,
                                        nullptr);
    ASSERT_EQ(device->GetRenderTargetData(back, copy), D3D_OK);
    EXPECT_EQ(g_seen.synchronized, 1);
    // The back buffer must be let go before the Reset further down, which is refused while a
    // program still holds it.
    back->Release();
    copy->Release();

    IDirect3DQuery9* query = nullptr;
    device->CreateQuery(D3DQUERYTYPE_OCCLUSION, &query);
    query->Issue(D3DISSUE_BEGIN);
    query->Issue(D3DISSUE_END);
    DWORD pixels = 0;
    ASSERT_EQ(query->GetData(&pixels, sizeof pixels, D3DGETDATA_FLUSH), S_OK);
    EXPECT_EQ(pixels, 77u) << "the back end counts the pixels";
    query->Release();
    EXPECT_EQ(g_seen.finished, 0) << "an occlusion query waits for its own answer only";

    // An event asked with a flush waits for the work sent before it; asked
    // without, it only answers.
    ASSERT_EQ(device->CreateQuery(D3DQUERYTYPE_EVENT, &query), D3D_OK);
    ASSERT_EQ(query->Issue(D3DISSUE_END), D3D_OK);
    // A null buffer of size 0 asks only whether the event has passed.
    EXPECT_EQ(query->GetData(nullptr, 0, 0), S_OK);
    EXPECT_EQ(g_seen.finished, 0);
    EXPECT_EQ(query->GetData(nullptr, 0, D3DGETDATA_FLUSH), S_OK);
    EXPECT_EQ(g_seen.finished, 1);
    query->Release();

    // Taken before the release, because the cast cannot be made on a freed object; afterwards only
    // the address is compared.
    const D3D9::ResourceBase* released = AsResource(vb);
    // A bound stream keeps its buffer alive, so without this the Release below would not free it
    // and no release would be reported.
    device->SetStreamSource(0, nullptr, 0, 0);
    vb->Release();
    EXPECT_NE(std::find(g_seen.released.begin(), g_seen.released.end(), released),
              g_seen.released.end());

    D3D9::SetDeviceState(D3D9::DeviceState::NotReset);
    ASSERT_EQ(device->Reset(&p), D3D_OK);
    EXPECT_EQ(g_seen.resets, 1);
    EXPECT_EQ(device->Release(), 0u);
    EXPECT_EQ(g_seen.detached, 1);
    d3d->Release();
    DestroyWindow(window);
    D3D9::ResetConfiguration();
}

TEST(BackendTest, ALockWithoutDirtyUpdateWaitsForAddDirtyRect) {
    // A writer on another thread locks without dirty update; the back end
    // hears of the change only from AddDirtyRect on the device's thread.
    D3D9::ResetConfiguration();
    HWND window = MakeWindow();
    IDirect3D9* d3d = LoadDirect3D();
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS p = Windowed(window);
    IDirect3DDevice9* device = nullptr;
    // Injecting a factory also selects the injected kind; no SetBackend call is needed.
    D3D9::InjectBackend(&MakeCounting);
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, 0x46, &p, &device), D3D_OK);
    IDirect3DTexture9* texture = nullptr;
    // One dynamic texture in the default pool and one managed cube, so the rule is checked for
    // both texture types and both pools.
    ASSERT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                    &texture, nullptr),
              D3D_OK);
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(device->CreateCubeTexture(8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr),
              D3D_OK);
    g_seen = Seen{};
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_NO_DIRTY_UPDATE), D3D_OK);
    texture->UnlockRect(0);
    ASSERT_EQ(
        cube->LockRect(D3DCUBEMAP_FACE_NEGATIVE_Y, 0, &locked, nullptr, D3DLOCK_NO_DIRTY_UPDATE),
        D3D_OK);
    cube->UnlockRect(D3DCUBEMAP_FACE_NEGATIVE_Y, 0);
    EXPECT_TRUE(g_seen.changed.empty());
    EXPECT_EQ(texture->AddDirtyRect(nullptr), D3D_OK);
    EXPECT_EQ(cube->AddDirtyRect(D3DCUBEMAP_FACE_NEGATIVE_Y, nullptr), D3D_OK);
    // Faces run from 0 to 5, so 6 is the first invalid one. The refused call must not add a third
    // entry to the list checked next.
    EXPECT_EQ(cube->AddDirtyRect(static_cast<D3DCUBEMAP_FACES>(6), nullptr), D3DERR_INVALIDCALL);
    ASSERT_EQ(g_seen.changed.size(), 2u);
    EXPECT_EQ(g_seen.changed[0], AsResource(texture));
    EXPECT_EQ(g_seen.changed[1], AsResource(cube));
    texture->Release();
    cube->Release();
    device->Release();
    d3d->Release();
    DestroyWindow(window);
    D3D9::ResetConfiguration();
}

// A back end that keeps something on the device's window (an OpenGL context)
// hears of the window's end while the window still exists, before the device
// is released; another window's end, or one after the device went, is not its
// business.
TEST(BackendTest, TheWindowsEndReachesTheBackEndWhileTheWindowLives) {
    D3D9::ResetConfiguration();
    IDirect3D9* d3d = LoadDirect3D();
    ASSERT_NE(d3d, nullptr);
    D3D9::InjectBackend(&MakeCounting);
    const struct {
        const char* name;
        bool deviceWindow; // the present parameters name the window, else the focus window
    } cases[] = {{"device window", true}, {"focus window only", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HWND window = MakeWindow();
        HWND other = MakeWindow();
        // With a null device window the device has to watch the focus window passed to
        // CreateDevice instead.
        D3DPRESENT_PARAMETERS p = Windowed(c.deviceWindow ? window : nullptr);
        IDirect3DDevice9* device = nullptr;
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, 0x46, &p, &device), D3D_OK);
        g_seen = Seen{};
        g_seen.watched = window;
        // Destroyed while the device is alive, to show that the back end hears only of the window
        // its device uses.
        DestroyWindow(other);
        EXPECT_EQ(g_seen.windowGone, 0);
        // Comes before the device's Release so that the back end is still attached when the notice
        // arrives; the Release after it must still detach exactly once.
        DestroyWindow(window);
        EXPECT_EQ(g_seen.windowGone, 1);
        EXPECT_EQ(g_seen.goneWhileLive, 1);
        EXPECT_EQ(g_seen.goneWhileAttached, 1);
        EXPECT_EQ(device->Release(), 0u);
        EXPECT_EQ(g_seen.detached, 1);
    }
    // A device released first leaves nothing behind that the window's end calls.
    HWND window = MakeWindow();
    D3DPRESENT_PARAMETERS p = Windowed(window);
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, 0x46, &p, &device), D3D_OK);
    g_seen = Seen{};
    EXPECT_EQ(device->Release(), 0u);
    DestroyWindow(window);
    EXPECT_EQ(g_seen.windowGone, 0);
    d3d->Release();
    D3D9::ResetConfiguration();
}

TEST(BackendTest, AnInjectedBackendLeavesTheBuiltInKindsAlone) {
    D3D9::ResetConfiguration();
    D3D9::InjectBackend(&MakeCounting);
    D3D9::RegisterBackend(D3D9::BackendKind::Injected, nullptr); // refused: not a built-in kind
    EXPECT_NE(D3D9::CreateBackend(D3D9::BackendKind::Injected), nullptr);
    EXPECT_NE(D3D9::CreateBackend(D3D9::BackendKind::Recording), nullptr);
    // Together with the check above, this shows that the recording kind still yields a back end
    // and that it is not the injected one.
    EXPECT_EQ(
        dynamic_cast<CountingBackend*>(D3D9::CreateBackend(D3D9::BackendKind::Recording).get()),
        nullptr);

    D3D9::ResetConfiguration();
    EXPECT_EQ(D3D9::GetBackend(), D3D9::BackendKind::Recording);
    EXPECT_EQ(D3D9::CreateBackend(D3D9::BackendKind::Injected), nullptr)
        << "a reset withdraws what a test injected";
}

} // namespace
