// Render textures: render targets, cube render targets and the two kinds of
// shadow map, all in the default pool, and what every texture does when the
// device is lost and reset. Creation and re-creation share one builder, so a
// reset re-creates the Direct3D objects in place and the texture list keeps
// its names and count.
#include "Core/Engine/ZK_Engine.h"
#include "Rendering/Textures/ZK_Texture.h"

namespace Zelkor {

namespace {

// Builds Direct3D 9 render textures in two steps: Build makes the objects for one kind in a local
// set, and TakeObjects hands their pointers to a ZKTexture. Create does this for a new texture.
// OnResetDevice does it for an existing one, working from the RenderType, Width, Height and Format
// that Create stored, so those fields must stay as Create left them. Objects in the default pool
// do not survive a device reset, so OnLostDevice has to run before the reset and OnResetDevice
// after it.
constexpr const char* ModulePath = "..\\..\\Core\\ZK_UserTexture";

// Render takes the display's format and RenderFormat the caller's. ShadowMap pairs a colour target
// with a depth texture, while ShadowMapPS pairs an R32F target with a plain depth surface.
enum class Kind { Render, RenderFormat, ShadowMap, ShadowMapPS, Cube };

// The Direct3D objects of one render texture.
struct Objects {
    IDirect3DTexture9* texture = nullptr;
    IDirect3DCubeTexture9* cube = nullptr;
    IDirect3DTexture9* depthTexture = nullptr;
    IDirect3DSurface9* depthSurface = nullptr;
    D3DFORMAT format = D3DFMT_UNKNOWN;

    // Null members are skipped, so a half-built set can be released too. The set is empty
    // afterwards, and a second call does nothing.
    void Release() {
        for (IUnknown* object :
             {static_cast<IUnknown*>(texture), static_cast<IUnknown*>(cube),
              static_cast<IUnknown*>(depthTexture), static_cast<IUnknown*>(depthSurface)})
            if (object)
                object->Release();
        *this = Objects{};
    }
};

// The number is a fixed tag given by the caller for the step that failed, not the position of the
// call in the source.
void Log(int line, HRESULT result) {
    ZK.LogD3DFailure(ModulePath, line, result, ZKEngine::D3DFailurePrefix::Blank);
}

// The display format, checked for render-target textures on the current
// adapter and device type.
HRESULT RenderableFormat(D3DFORMAT* format, bool display) {
    if (!ZK.Device || !ZK.Direct3D)
        return D3DERR_INVALIDCALL;
    D3DDISPLAYMODE mode{};
    HRESULT result = ZK.Device->GetDisplayMode(0, &mode);
    if (FAILED(result))
        return result;
    // With display false the caller's format stays and is only checked. The display mode is still
    // needed, because the check asks whether that format can be rendered to under the current
    // mode.
    if (display)
        *format = mode.Format;
    return ZK.Direct3D->CheckDeviceFormat(static_cast<UINT>(ZK.CurrentMonitor),
                                          ZK.GetDriverType(ZK.PrimaryDevice), mode.Format,
                                          D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, *format);
}

// Multisampling is off to match the targets from MakeTarget, since Direct3D 9 wants a target and
// its depth surface to agree on it.
HRESULT MakeDepthSurface(int width, int height, D3DFORMAT format, IDirect3DSurface9** surface) {
    return ZK.Device->CreateDepthStencilSurface(static_cast<UINT>(width), static_cast<UINT>(height),
                                                format, D3DMULTISAMPLE_NONE, 0, FALSE, surface,
                                                nullptr);
}

// One mip level only. Direct3D 9 accepts render-target usage only in the default pool, which is
// why these textures have to be rebuilt after a reset.
HRESULT MakeTarget(int width, int height, D3DFORMAT format, IDirect3DTexture9** texture) {
    return ZK.Device->CreateTexture(static_cast<UINT>(width), static_cast<UINT>(height), 1,
                                    D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, texture,
                                    nullptr);
}

// Builds the objects of one kind. False when the texture cannot be had; the
// failures are logged and reported as each kind reports them.
bool Build(Kind kind, int width, int height, D3DFORMAT format, Objects* objects) {
    // Everything is made in this local set and copied out at the very end, so on failure the
    // caller's set is untouched.
    Objects made;
    made.format = format;
    // A missing device or an empty size fails without a log entry.
    if (!ZK.Device || width <= 0 || height <= 0)
        return false;
    HRESULT result;
    switch (kind) {
    case Kind::Render:
    case Kind::RenderFormat:
        // For Kind::Render this overwrites made.format with the display's format. For RenderFormat
        // it leaves the requested one.
        if (FAILED(result = RenderableFormat(&made.format, kind == Kind::Render))) {
            Log(44, result);
            return false;
        }
        if (FAILED(result = MakeTarget(width, height, made.format, &made.texture))) {
            Log(52, result);
            return false;
        }
        if (FAILED(result = MakeDepthSurface(
                       width, height,
                       kind == Kind::RenderFormat && ZK.Config.Stencil ? D3DFMT_D24S8 : D3DFMT_D16,
                       &made.depthSurface))) {
            Log(63, result);
            // The colour target already exists here and only this local set holds it, so it must
            // be released before leaving.
            made.Release();
            ZK.FatalError("CreateSurface for texture failed", nullptr);
            return false;
        }
        break;
    case Kind::ShadowMap:
        made.format = D3DFMT_A8R8G8B8;
        if (FAILED(result = MakeTarget(width, height, made.format, &made.texture))) {
            Log(152, result);
            return false;
        }
        // A shadow map without its depth texture is still returned.
        if (FAILED(result =
                       ZK.Device->CreateTexture(static_cast<UINT>(width), static_cast<UINT>(height),
                                                1, D3DUSAGE_DEPTHSTENCIL, D3DFMT_D24S8,
                                                D3DPOOL_DEFAULT, &made.depthTexture, nullptr))) {
            // The failure is logged, but the build goes on with a null depth texture.
            Log(163, result);
            made.depthTexture = nullptr;
        }
        break;
    case Kind::ShadowMapPS:
        made.format = D3DFMT_R32F;
        if (FAILED(result = MakeTarget(width, height, made.format, &made.texture))) {
            Log(185, result);
            return false;
        }
        // As with the other shadow map, depth is optional here: a failure is logged and the colour
        // target is still handed over.
        if (FAILED(result = MakeDepthSurface(width, height, D3DFMT_D24S8, &made.depthSurface))) {
            Log(193, result);
            made.depthSurface = nullptr;
        }
        break;
    case Kind::Cube:
        if (FAILED(result = RenderableFormat(&made.format, true))) {
            Log(214, result);
            return false;
        }
        // Cube faces are square, so width alone gives the edge. Height is used only for the depth
        // surface below.
        if (FAILED(result = ZK.Device->CreateCubeTexture(static_cast<UINT>(width), 1,
                                                         D3DUSAGE_RENDERTARGET, made.format,
                                                         D3DPOOL_DEFAULT, &made.cube, nullptr))) {
            Log(222, result);
            ZK.FatalError("CreateSurface for render texture failed", nullptr);
            return false;
        }
        if (FAILED(result = MakeDepthSurface(width, height, D3DFMT_D16, &made.depthSurface))) {
            Log(231, result);
            made.Release();
            ZK.FatalError("CreateSurface for texture failed", nullptr);
            return false;
        }
        break;
    }
    *objects = made;
    return true;
}

// Moves ownership: the source set is emptied, so each pointer has one holder. The texture's old
// pointers are overwritten without being released, so they must have been given up before.
void TakeObjects(ZKTexture* texture, Objects& objects) {
    texture->D3DTexture = objects.texture;
    texture->CubeTexture = objects.cube;
    texture->DepthTexture = objects.depthTexture;
    texture->DepthSurface.Surface = objects.depthSurface;
    objects = Objects{};
}

ZKTexture* Create(Kind kind, int width, int height, const char* name, D3DFORMAT format,
                  std::int32_t renderType) {
    Objects objects;
    // The Direct3D objects come first, so a failed build leaves no resource behind in the engine.
    if (!Build(kind, width, height, format, &objects))
        return nullptr;
    auto* texture = static_cast<ZKTexture*>(ZK.CreateResource(name, ZK_RESOURCE_TEXTURE));
    // Only the low byte is kept, which suits format codes below 256, such as 21 for A8R8G8B8 and
    // 114 for R32F. A cube map stores 0, since its format is asked from the display again at each
    // build.
    texture->Format = kind == Kind::Cube ? 0 : static_cast<std::uint8_t>(objects.format & 0xFF);
    TakeObjects(texture, objects);
    texture->RenderType = renderType;
    texture->Width = width;
    texture->Height = height;
    texture->UScale = texture->VScale = 1.0f / 255.0f;
    return texture;
}

} // namespace

// The unknown format is a placeholder that Build replaces with the display's.
ZKTexture* ZKEngine::CreateRenderTexture(int width, int height, const char* name) {
    return Create(Kind::Render, width, height, name, D3DFMT_UNKNOWN, ZKTexture::RenderTarget);
}

ZKTexture* ZKEngine::CreateRenderTextureFormat(int width, int height, const char* name,
                                               D3DFORMAT format) {
    return Create(Kind::RenderFormat, width, height, name, format, ZKTexture::RenderTarget);
}

ZKTexture* ZKEngine::CreateShadowMapTexture(int width, int height, const char* name) {
    return Create(Kind::ShadowMap, width, height, name, D3DFMT_A8R8G8B8, ZKTexture::ShadowMap);
}

// Stores R32F as the texture's format, which is how OnResetDevice later tells this shadow map from
// the other kind.
ZKTexture* ZKEngine::CreateShadowMapPSTexture(int width, int height, const char* name) {
    return Create(Kind::ShadowMapPS, width, height, name, D3DFMT_R32F, ZKTexture::ShadowMap);
}

ZKTexture* ZKEngine::CreateCubeMapTexture(int width, int height, const char* name) {
    return Create(Kind::Cube, width, height, name, D3DFMT_UNKNOWN, ZKTexture::CubeRenderTarget);
}

// ---- Device loss -------------------------------------------------------------------------

void ZKTexture::OnLostDevice() {
    // Managed textures keep their objects through the loss. Every other type gives them up here.
    if (RenderType == Managed)
        return;
    ReleaseDeviceObjects();
}

void ZKTexture::OnResetDevice() {
    Objects objects;
    switch (RenderType) {
    case RenderTarget:
        // Rebuilt with the stored format rather than by asking the display, so a texture keeps its
        // format even if the display mode has changed. If the build fails, the pointers stay as
        // they were.
        if (Build(Kind::RenderFormat, Width, Height, static_cast<D3DFORMAT>(Format), &objects))
            TakeObjects(this, objects);
        break;
    case CubeRenderTarget:
        if (Build(Kind::Cube, Width, Height, D3DFMT_UNKNOWN, &objects))
            TakeObjects(this, objects);
        break;
    case ShadowMap:
        // Both shadow maps share one RenderType, so the format decides: 114 (R32F) rebuilds the
        // ShadowMapPS kind, anything else the one with a depth texture.
        if (Build(Format == D3DFMT_R32F ? Kind::ShadowMapPS : Kind::ShadowMap, Width, Height,
                  static_cast<D3DFORMAT>(Format), &objects))
            TakeObjects(this, objects);
        break;
    case ReloadedFile: {
        const int lod = ZK.Settings.TextureLOD;
        // The global detail setting is swapped for this texture's own LOD during the load and put
        // back right after, so other textures are not affected.
        ZK.Settings.TextureLOD = LOD;
        // These receive the loader's results and are then dropped. The texture's own Width, Height
        // and Format do not change.
        int width = 0, height = 0;
        D3DFORMAT format{};
        if (D3DTexture)
            D3DTexture->Release();
        D3DTexture = ZK.Image.LoadDDSTexture(FileName, &width, &height, &format);
        ZK.Settings.TextureLOD = lod;
        break;
    }
    default:
        break;
    }
}

} // namespace Zelkor
