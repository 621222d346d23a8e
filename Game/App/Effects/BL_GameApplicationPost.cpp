// The full-screen passes after the world is drawn ("PostProcess.fx": edge
// detection, border fog, bloom, depth of field, motion blur), the copy of the
// frame into the scene texture, the world effect's per-frame shared parameters,
// the specular lookup and the application's device-loss hooks.
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>

#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Direct3D/D3D9Control.h"
#include "HDR/ZK_HDR.h"
#include "Rendering/Materials/ZK_MaterialEffect.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Terrain/Shadows/ZK_ShadowMapEngine.h"
#include "World/Environment/BL_Fog.h"
#include "World/Environment/BL_Sky.h"
#include "World/Environment/BL_Terrain.h"

using Zelkor::ZK;

namespace {

// The name the specular lookup is registered under in ZK.AddTextureDDS; CreateSpecularLookup is
// the one place here that uses it.
constexpr const char* SpecularLookupName = "SpecularLookup";

// The surface the frame is drawn into: the high-dynamic-range scene surface
// when that is on, else the back buffer. The caller releases it.
IDirect3DSurface9* FrameSurface() {
    // Both GetSurfaceLevel and GetRenderTarget add a reference, hence the caller's Release. The
    // result stays null without a device or when the call fails, so callers test it before use.
    IDirect3DSurface9* surface = nullptr;
    if (g_GameSettings.HDREnabled && ZK.HDR.MainTexture) {
        ZK.HDR.MainTexture->GetSurfaceLevel(0, &surface);
        return surface;
    }
    // This reads whatever target 0 is at the moment of the call, so a pass that switches targets
    // has to call FrameSurface before its first SetRenderTexture.
    if (ZK.Device)
        ZK.Device->GetRenderTarget(0, &surface);
    return surface;
}

// Makes the top level of a texture render target 0. A null texture or a failed lookup leaves the
// current target bound. Direct3D also resets the device viewport to the full size of the new
// target, so a half-size texture is drawn in full without a SetViewport call.
void SetRenderTexture(IDirect3DTexture9* texture) {
    IDirect3DSurface9* surface = nullptr;
    if (texture && SUCCEEDED(texture->GetSurfaceLevel(0, &surface))) {
        ZK.Device->SetRenderTarget(0, surface);
        // The device keeps its own reference to a bound target, so the one from GetSurfaceLevel
        // can go at once.
        surface->Release();
    }
}

// Waits until the device has drawn what it was sent: a step's time then holds
// its own drawing, not the queued work of the steps before it.
void WaitForDevice() {
    IDirect3DQuery9* query = nullptr;
    if (!ZK.Device || FAILED(ZK.Device->CreateQuery(D3DQUERYTYPE_EVENT, &query)) || !query)
        return;
    // GetData answers S_FALSE while the event is pending; success or an error such as a lost
    // device ends the loop. The flush flag pushes the queued commands to the driver, without which
    // the event might never be reached. The loop spins on the processor, so it belongs in
    // measuring only.
    if (SUCCEEDED(query->Issue(D3DISSUE_END)))
        while (query->GetData(nullptr, 0, D3DGETDATA_FLUSH) == S_FALSE) {
        }
    query->Release();
}

} // namespace

// Optional recorders for NotePass, each off while null. Whoever sets a pointer owns the vector and
// keeps it alive; entries are only appended here. Entries at the same index belong to the same
// step only if the vectors were set together.
std::vector<std::string>* BLGameApplication::s_pPassTrace = nullptr;
std::vector<double>* BLGameApplication::s_pPassTimes = nullptr;
std::vector<std::uint64_t>* BLGameApplication::s_pPassDraws = nullptr;
std::vector<double>* BLGameApplication::s_pPassCpu = nullptr;

// Appends one sample per active recorder. The two clocks give absolute readings, so the cost of a
// step is the difference between neighbouring entries: processor time of this thread in
// milliseconds, wall time in seconds.
void BLGameApplication::NotePass(const std::string& step) {
    if (s_pPassTrace)
        s_pPassTrace->push_back(step);
    if (s_pPassDraws)
        s_pPassDraws->push_back(Platform::D3D9::DrawCount(ZK.Device).draws);
    if (s_pPassCpu) {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        s_pPassCpu->push_back(double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6);
    }
    // The wait comes before the clock is read, so the time includes the device's work for this
    // step. It also stalls the frame, which is why it happens only when times are asked for.
    if (s_pPassTimes) {
        WaitForDevice();
        s_pPassTimes->push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
    }
}

// Maps the setting's steps 1, 2 and 3 to 2, 4 and 8 samples. Zero, negative or larger values fall
// to 1, which means no anisotropic filtering.
int BLGameApplication::MaxAnisotropyFor(int filtering) {
    switch (filtering) {
    case 1:
        return 2;
    case 2:
        return 4;
    case 3:
        return 8;
    default:
        return 1;
    }
}

// One entry of the specular curve: i from 0 to 255 is scaled to 0..1, raised to the exponent and
// scaled back. With i = 128 and exponent 2 this is 255 * 0.502^2 = 64.25, stored as 64 because the
// cast drops the fraction.
std::uint8_t BLGameApplication::SpecularTexel(int i, float exponent) {
    // Without this case an exponent of 0 would give 255 for every i, since pow(x, 0) is 1, and a
    // negative one would divide by zero at i = 0.
    if (exponent <= 0.0f)
        return 0;
    const double value = 255.0 * std::pow(static_cast<double>(i) / 255.0, exponent);
    return static_cast<std::uint8_t>(std::min(255.0, std::max(0.0, value)));
}

// Falls in a straight line from 0.3 at zero seconds to 0 at 0.2 seconds; a frame of 0.05 s gives
// 0.75 * 0.3 = 0.225. Longer frames would turn the result negative, so they return 0, which
// MotionBlurPass takes as a reason to draw nothing.
float BLGameApplication::MotionBlurStrength(float frameSeconds) {
    if (frameSeconds >= 0.2f)
        return 0.0f;
    return (1.0f - frameSeconds / 0.2f) * 0.3f;
}

void BLGameApplication::LookUpEffectParams() {
    // Everything is cleared first, so no handle of a previous effect survives when an effect is
    // now absent. Handles belong to the effect they came from, so this has to run again whenever
    // m_pWorldEffect or m_pUnitEffect is replaced.
    m_EffectParams = {};
    if (Zelkor::ZKMaterialEffect* world = m_pWorldEffect) {
        BLEffectParams& p = m_EffectParams;
        p.TerrainSize = world->ParameterHandle("g_fTerrainSize");
        p.TerrainShadowMap = world->ParameterHandle("g_texTerrainShadowMap");
        p.TerrainSelectionMap = world->ParameterHandle("g_texTerrainSelectionMap");
        p.NormalMapping = world->ParameterHandle("g_bNormalMapping");
        p.TerrainFoWMap = world->ParameterHandle("g_texTerrainFoWMap");
        p.ShadowMapping = world->ParameterHandle("g_bShadowMapping");
        p.ShadowMapMatrix = world->ParameterHandle("g_mShadowMap");
        p.ShadowMap = world->ParameterHandle("g_texShadowMap");
        p.ShadowMapMask = world->ParameterHandle("g_texShadowMapMask");
        p.ShadowTexelSize = world->ParameterHandle("g_fShadowTexelSize");
        p.DemonTexOn = world->ParameterHandle("g_bDemonTex");
        p.DemonTex = world->ParameterHandle("g_texDemonTex");
        // The strings are looked up as spelled, so they have to match the parameter names in the
        // effect, "Enviroment" included.
        p.EnvironmentMap = world->ParameterHandle("g_texEnviromentMap");
        p.EnvironmentMapping = world->ParameterHandle("g_bEnviromentMapping");
        p.LightingLookup = world->ParameterHandle("g_texLightingLookup");
        p.SpecularLookup = world->ParameterHandle("g_texSpecularLookup");
        p.CloudsMap = world->ParameterHandle("g_texCloudsMap");
        p.CloudsTexOffset = world->ParameterHandle("g_vCloudsTexOffset");
        p.MaxAnisotropy = world->ParameterHandle("g_iMaxAnisotropy");
    }
    if (Zelkor::ZKMaterialEffect* unit = m_pUnitEffect) {
        BLEffectParams& p = m_EffectParams;
        p.SelectionBlink = unit->ParameterHandle("g_fSelectionBlink");
        p.SelectionBlinkColor = unit->ParameterHandle("g_vSelectionBlinkColor");
        p.NumBonesPerVertex = unit->ParameterHandle("g_iNumBonesPerVertex");
        p.Pointer = unit->ParameterHandle("g_vPointer");
        p.FrozenValue = unit->ParameterHandle("g_fFrozenValue");
    }
}

// Pushes the values shared by everything drawn with the world effect, through the handles
// LookUpEffectParams stored. A null handle is skipped, so an effect that lacks a parameter simply
// goes without it.
void BLGameApplication::SetSharedEffectParams() {
    Zelkor::ZKMaterialEffect* world = m_pWorldEffect;
    if (!world)
        return;
    const BLEffectParams& p = m_EffectParams;
    auto setTexture = [world](const char* handle, IDirect3DBaseTexture9* texture) {
        if (handle && world->D3DEffect)
            world->D3DEffect->SetTexture(handle, texture);
    };
    auto setValue = [world](const char* handle, const void* data, UINT bytes) {
        if (handle)
            world->SetParameterValue(handle, data, bytes);
    };
    if (g_pBLTerrain) {
        // The side length in world units: a grid 128 wide at a scale of 2 gives 256.
        const float size = static_cast<float>(g_pBLTerrain->GridWidth()) *
                           static_cast<float>(g_pBLTerrain->WorldScale());
        setValue(p.TerrainSize, &size, sizeof size);
    }
    const int anisotropy = MaxAnisotropyFor(g_GameSettings.r_AnisotropicFiltering);
    setValue(p.MaxAnisotropy, &anisotropy, sizeof anisotropy);
    if (g_GameSettings.r_ShadowQuality > 0) {
        Zelkor::ZKShadowMapEngine& shadows = ZK.ShadowMapEngine;
        setValue(p.ShadowMapMatrix, shadows.GetShadowmapMatrixPtr(), sizeof(D3DXMATRIX));
        // One shadow-map texel in texture coordinates, 1/2048 for a map 2048 wide. A width of 0
        // gives 0 rather than a division by zero.
        const float texel =
            shadows.MapWidth > 0 ? 1.0f / static_cast<float>(shadows.MapWidth) : 0.0f;
        setValue(p.ShadowTexelSize, &texel, sizeof texel);
        setTexture(p.ShadowMap, shadows.GetDepthTexture());
        if (g_pBLTerrain)
            setTexture(p.ShadowMapMask, g_pBLTerrain->m_pShadowMapMask
                                            ? g_pBLTerrain->m_pShadowMapMask->D3DTexture
                                            : nullptr);
    }
    IDirect3DCubeTexture9* environment = g_pBLTerrain ? g_pBLTerrain->m_pEnvironmentMap : nullptr;
    // A four-byte BOOL rather than a one-byte bool, the size an effect's boolean parameter takes.
    // The flag is written in both cases, so losing the environment map switches the mapping off
    // even though the texture parameter is then left alone.
    const BOOL environmentOn = environment ? TRUE : FALSE;
    setValue(p.EnvironmentMapping, &environmentOn, sizeof environmentOn);
    if (environment)
        setTexture(p.EnvironmentMap, environment);
    if (m_pSky) {
        setTexture(p.CloudsMap,
                   m_pSky->m_pCloudsTexture ? m_pSky->m_pCloudsTexture->D3DTexture : nullptr);
        // Two pairs packed into one vector: the offset in x and y, the scale in z and w.
        const D3DXVECTOR4 offset(m_pSky->m_vCloudsOffset.x, m_pSky->m_vCloudsOffset.y,
                                 m_pSky->m_vCloudsScale.x, m_pSky->m_vCloudsScale.y);
        setValue(p.CloudsTexOffset, &offset, sizeof offset);
    }
    if (g_pBLTerrain)
        setTexture(p.TerrainFoWMap, g_pBLTerrain->m_pFogOfWarTexture
                                        ? g_pBLTerrain->m_pFogOfWarTexture->D3DTexture
                                        : nullptr);
    // A missing lookup is bound as null on purpose, so the effect does not go on holding an
    // earlier texture.
    setTexture(p.LightingLookup, m_pLightingLookup ? m_pLightingLookup->D3DTexture : nullptr);
    setTexture(p.SpecularLookup, m_pSpecularLookup ? m_pSpecularLookup->D3DTexture : nullptr);
}

// Makes the 256 by 1 texture on the first call and refills the same one on later calls, so a new
// exponent needs no new texture. The managed pool lets it be locked and keeps its contents across
// a device reset.
void BLGameApplication::CreateSpecularLookup(float exponent) {
    // Nothing is drawn without a device.
    if (!ZK.Device)
        return;
    // Its own name: the lighting lookup is a different texture.
    if (!m_pSpecularLookup) {
        IDirect3DTexture9* texture = nullptr;
        if (ZK.Device && SUCCEEDED(ZK.Device->CreateTexture(256, 1, 1, 0, D3DFMT_A8,
                                                            D3DPOOL_MANAGED, &texture, nullptr)))
            m_pSpecularLookup = ZK.AddTextureDDS(SpecularLookupName, texture, 256, 1, D3DFMT_A8);
        if (!m_pSpecularLookup) {
            // The texture was created but not registered, so nothing else will release it.
            if (texture)
                texture->Release();
            BL_Util::LogMessage("Can't create specular lookup texture");
            ZK.FatalError("Can't create specular lookup texture", "Error");
            return;
        }
    }
    IDirect3DTexture9* texture = m_pSpecularLookup->D3DTexture;
    D3DLOCKED_RECT locked{};
    if (!texture || FAILED(texture->LockRect(0, &locked, nullptr, 0)))
        return;
    auto* texels = static_cast<std::uint8_t*>(locked.pBits);
    // The format has one byte per texel and there is a single row, so the index is the byte offset
    // and the pitch is not needed.
    for (int i = 0; i < 256; ++i)
        texels[i] = SpecularTexel(i, exponent);
    texture->UnlockRect(0);
}

void BLGameApplication::ComputeTexelSizes() {
    // Recomputed after every reset: the screen may have changed size.
    const int width = std::max(1, static_cast<int>(m_Viewport.Width));
    // At least 1, so a viewport of zero size cannot cause a division by zero. For 1920 by 1080 the
    // full size becomes 2/1920 and 2/1080, the half size 2/960 and 2/540. The halving has to round
    // as it does in BloomPass, which creates the half-size textures.
    const int height = std::max(1, static_cast<int>(m_Viewport.Height));
    m_vFullTexelSize =
        D3DXVECTOR2(2.0f / static_cast<float>(width), 2.0f / static_cast<float>(height));
    m_vHalfTexelSize = D3DXVECTOR2(2.0f / static_cast<float>(std::max(1, width / 2)),
                                   2.0f / static_cast<float>(std::max(1, height / 2)));
}

// Refreshes the scene texture from the frame drawn so far and hands it to the particle engine and
// to m_pSceneTextureSlot. DepthOfFieldPass and MotionBlurPass sample this texture without copying
// again, so they see the frame as of the last copy.
void BLGameApplication::CopyBackBufferToSceneTexture() {
    if (!ZK.Device || !m_pSceneTarget || !m_pSceneTarget->D3DTexture)
        return;
    IDirect3DSurface9* source = FrameSurface();
    IDirect3DSurface9* target = nullptr;
    if (source && SUCCEEDED(m_pSceneTarget->D3DTexture->GetSurfaceLevel(0, &target))) {
        ZK.Device->StretchRect(source, nullptr, target, nullptr, D3DTEXF_NONE);
        target->Release();
    }
    if (source)
        source->Release();
    ZK.ParticleEngine.SetRefractionTexture(m_pSceneTarget);
    if (m_pSceneTextureSlot)
        *m_pSceneTextureSlot = m_pSceneTarget;
    NotePass("SceneCopy");
}

namespace {

// Binds the screen quad, lets the effect set its standard parameters and
// selects the technique; false when the effect cannot draw.
bool BeginPostTechnique(BLGameApplication& app, const char* technique) {
    Zelkor::ZKMaterialEffect* effect = app.m_pPostProcessEffect;
    if (!effect || !effect->D3DEffect || !ZK.Device || !app.m_ScreenQuad)
        return false;
    // The stride of 20 bytes has to agree with the vertices in m_ScreenQuad and with
    // m_ScreenQuadDecl.
    ZK.Device->SetStreamSource(0, app.m_ScreenQuad, 0, 20);
    ZK.Device->SetVertexDeclaration(app.m_ScreenQuadDecl);
    // Passes set their own textures and values after this call, so the standard parameters cannot
    // overwrite them. A true result also tells them that the effect exists, which SetPostTexture
    // and DrawPostPasses rely on without checking.
    effect->SetParams(false);
    return SUCCEEDED(effect->D3DEffect->SetTechnique(technique));
}

// Draws the selected technique. An onlyPass of 0 or more picks that single pass, and a passCount
// of 0 or more stops before that index; -1 lifts either limit. Parameters have to be set before
// the call, because changes made inside BeginPass would need CommitChanges.
void DrawPostPasses(BLGameApplication& app, const char* technique, int onlyPass,
                    int passCount = -1) {
    ID3DXEffect* effect = app.m_pPostProcessEffect->D3DEffect;
    UINT passes = 0;
    if (FAILED(effect->Begin(&passes, 0)))
        return;
    for (UINT pass = 0; pass < passes; ++pass) {
        if (onlyPass >= 0 && static_cast<int>(pass) != onlyPass)
            continue;
        if (passCount >= 0 && static_cast<int>(pass) >= passCount)
            break;
        effect->BeginPass(pass);
        // Two triangles in a strip, so the quad uses four vertices.
        ZK.Device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
        effect->EndPass();
        // The test avoids building the label string in normal play. Draw counts and processor
        // times are therefore noted here only when a trace or wall times are recorded as well.
        if (BLGameApplication::s_pPassTrace || BLGameApplication::s_pPassTimes)
            BLGameApplication::NotePass(std::string(technique) + ":" + std::to_string(pass));
    }
    effect->End();
}

void SetPostTexture(BLGameApplication& app, const char* name, IDirect3DBaseTexture9* texture) {
    app.m_pPostProcessEffect->D3DEffect->SetTexture(name, texture);
}

IDirect3DTexture9* DepthTextureOf(BLGameApplication& app) {
    return app.m_pDepthTexture ? app.m_pDepthTexture->D3DTexture : nullptr;
}

IDirect3DTexture9* SceneTexture(BLGameApplication& app) {
    return app.m_pSceneTarget ? app.m_pSceneTarget->D3DTexture : nullptr;
}

} // namespace

void BLGameApplication::EdgeDetectionPass() {
    if (!BeginPostTechnique(*this, "EdgeDetection"))
        return;
    SetPostTexture(*this, "DepthTex", DepthTextureOf(*this));
    // Passes x and y as an array of two floats, which relies on their lying next to each other in
    // D3DXVECTOR2.
    m_pPostProcessEffect->D3DEffect->SetFloatArray("g_vFilterTexelSize", &m_vFullTexelSize.x, 2);
    DrawPostPasses(*this, "EdgeDetection", -1);
}

void BLGameApplication::BorderFogPass() {
    if (!BeginPostTechnique(*this, "BorderFog"))
        return;
    SetPostTexture(*this, "DepthTex", DepthTextureOf(*this));
    // The second pass only while the fog is on.
    DrawPostPasses(*this, "BorderFog", -1, m_pFog && m_pFog->m_iState != 0 ? 2 : 1);
}

void BLGameApplication::BloomPass() {
    IDirect3DDevice9* device = ZK.Device;
    if (!device)
        return;
    const int width = std::max(1, static_cast<int>(m_Viewport.Width) / 2);
    const int height = std::max(1, static_cast<int>(m_Viewport.Height) / 2);
    // By reference, because the address of the array element itself is registered below. A texture
    // that already exists is kept, and one that could not be made is tried again on the next call.
    for (IDirect3DTexture9*& texture : m_BlurTextures) {
        if (texture)
            continue;
        if (FAILED(device->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                         D3DPOOL_DEFAULT, &texture, nullptr))) {
            texture = nullptr;
            continue;
        }
        // A device loss releases them; the next bloom pass makes them again.
        ZK.AddCustomD3DResource(reinterpret_cast<IUnknown**>(&texture));
    }
    if (!m_BlurTextures[0] || !m_BlurTextures[1])
        return;
    if (!BeginPostTechnique(*this, "Bloom"))
        return;

    // Fetched before the first SetRenderTexture, both as the source of the copy and as the target
    // to restore for the final pass.
    IDirect3DSurface9* frame = FrameSurface();
    IDirect3DSurface9* scene = nullptr;
    if (frame && SceneTexture(*this) &&
        SUCCEEDED(SceneTexture(*this)->GetSurfaceLevel(0, &scene))) {
        device->StretchRect(frame, nullptr, scene, nullptr, D3DTEXF_NONE);
        scene->Release();
    }
    ID3DXEffect* effect = m_pPostProcessEffect->D3DEffect;
    SetRenderTexture(m_BlurTextures[0]);
    SetPostTexture(*this, "BlurTex", SceneTexture(*this));
    // The first pass reads the full-size scene, so it gets the full texel size; the blur passes
    // read half-size textures and get the half one.
    effect->SetFloatArray("g_vFilterTexelSize", &m_vFullTexelSize.x, 2);
    DrawPostPasses(*this, "Bloom", 0);
    effect->SetFloatArray("g_vFilterTexelSize", &m_vHalfTexelSize.x, 2);
    // Four rounds of two draws. The two textures swap roles because a texture cannot be sampled
    // while it is the render target: pass 1 reads the first and writes the second, pass 2 goes
    // back.
    for (int i = 0; i < 4; ++i) {
        SetRenderTexture(m_BlurTextures[1]);
        SetPostTexture(*this, "BlurTex", m_BlurTextures[0]);
        DrawPostPasses(*this, "Bloom", 1);
        SetRenderTexture(m_BlurTextures[0]);
        SetPostTexture(*this, "BlurTex", m_BlurTextures[1]);
        DrawPostPasses(*this, "Bloom", 2);
    }
    if (frame) {
        // The last pass has to land in the frame, not in a blur texture; the reference taken by
        // FrameSurface is given up afterwards.
        device->SetRenderTarget(0, frame);
        frame->Release();
    }
    SetPostTexture(*this, "BlurTex", m_BlurTextures[1]);
    DrawPostPasses(*this, "Bloom", 3);
}

void BLGameApplication::DepthOfFieldPass() {
    if (!BeginPostTechnique(*this, "DepthOfField"))
        return;
    SetPostTexture(*this, "DepthTex", DepthTextureOf(*this));
    SetPostTexture(*this, "BlurTex", SceneTexture(*this));
    const D3DXVECTOR4 params(g_GameSettings.r_DOFNearBlur, g_GameSettings.r_DOFFocalPlane,
                             g_GameSettings.r_DOFFarBlur, 1.0f);
    m_pPostProcessEffect->D3DEffect->SetVector("g_vDOFParams", &params);
    DrawPostPasses(*this, "DepthOfField", -1);
}

void BLGameApplication::MotionBlurPass() {
    // Without a timer the frame counts as 0 seconds, which gives the full strength of 0.3.
    const float seconds = g_pBLTimer ? g_pBLTimer->m_fScaledFrameSeconds : 0.0f;
    const float strength = MotionBlurStrength(seconds);
    if (strength <= 0.0f)
        return;
    const D3DXMATRIX& current = ZK.ViewProjectionMatrix;
    // An identical matrix means the camera did not move, so there is nothing to blur, and the
    // stored matrix already equals the current one.
    if (std::memcmp(&current, &m_PrevViewProj, sizeof current) == 0)
        return;
    if (BeginPostTechnique(*this, "MotionBlur")) {
        ID3DXEffect* effect = m_pPostProcessEffect->D3DEffect;
        SetPostTexture(*this, "DepthTex", DepthTextureOf(*this));
        SetPostTexture(*this, "BlurTex", SceneTexture(*this));
        effect->SetMatrix("g_mPrevViewProj", &m_PrevViewProj);
        effect->SetFloat("g_fMotionBlurStrength", strength);
        DrawPostPasses(*this, "MotionBlur", -1);
    }
    // Stored after drawing, since the pass needs the older matrix; a failed BeginPostTechnique
    // still moves it forward.
    m_PrevViewProj = current;
}

void BLGameApplication::ReleasePostTargets() {
    for (IDirect3DTexture9*& texture : m_BlurTextures) {
        if (texture)
            texture->Release();
        // The null is what makes BloomPass create the texture again.
        texture = nullptr;
    }
}

void BLGameApplication::OnDeviceLost() {
    if (!g_pGameApp)
        return;
    if (g_pGameApp->m_pDepthTexture) {
        ZK.ParticleEngine.SetRefractionTexture(nullptr);
        ZK.DeleteResource(g_pGameApp->m_pDepthTexture);
        // DepthTextureOf returns null from here until a new depth texture is assigned.
        g_pGameApp->m_pDepthTexture = nullptr;
    }
}

void BLGameApplication::OnDeviceReset() {
    if (!g_pGameApp)
        return;
    if (g_pGameApp->m_pFog)
        g_pGameApp->m_pFog->Apply();
    g_pGameApp->ApplySettings(16);
    // Reads m_Viewport, which has to hold the new screen size by this point.
    g_pGameApp->ComputeTexelSizes();
}
