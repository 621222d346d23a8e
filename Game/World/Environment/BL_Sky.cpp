// The sky's element, its dome and horizon models, lens flare and clouds, the
// turning sun, and the sky's drawing (dome, horizon rings, fog over the dome).
#include "World/Environment/BL_Sky.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Core/Base/ZK_Resource.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_LensFlare.h"
#include "Core/Scene/ZK_Camera.h"
#include "D3DX/Mesh/D3DX9Mesh.h"
#include "Core/Scene/ZK_Light.h"
#include "Models/Formats/ZK_ObjectX.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "World/Environment/BL_EnvironmentResource.h"
#include "World/Environment/BL_Fog.h"
#include "World/Environment/BL_Light.h"
#include "World/Environment/BL_Terrain.h"

using Zelkor::ZK;

namespace {

// The flare images of a level that names none: texture, distance, scale.
struct DefaultFlare {
    // The order here is distance, then scale; the add helper in CreateLensFlare takes scale first.
    const char* texture;
    float distance, scale;
};
constexpr DefaultFlare DefaultFlares[] = {{"flare1.tga", -0.25f, 2.0f}, {"flare2.tga", 0.0f, 1.5f},
                                          {"flare3.tga", 0.25f, 2.0f},  {"flare4.tga", 0.5f, 2.0f},
                                          {"flare5.tga", 0.75f, 2.0f},  {"flare6.tga", 1.0f, 2.0f},
                                          {"flare7.tga", 1.25f, 1.25f}};

// Null without a scene, without a sun in it, or when the sun has no engine light; callers then
// leave the sun alone.
Zelkor::ZKLight* SunLight() {
    auto* sun = g_pWorldScene ? g_pWorldScene->SunLight() : nullptr;
    return sun ? sun->m_pLight : nullptr;
}

void DeleteTexture(Zelkor::ZKTexture*& texture) {
    BLReleaseEngineResource(texture);
}

// A texture loaded from the current folder; none without a device.
Zelkor::ZKTexture* LoadTexture(const std::string& name) {
    // The name is relative, so callers change to the right folder first. An empty name gives null
    // without asking the engine.
    return ZK.Device && !name.empty() ? ZK.LoadTexture(name.c_str(), 0) : nullptr;
}

Zelkor::ZKMaterial* FirstMaterial(Zelkor::ZKObjectX* object) {
    return object && !object->m_Materials.empty() ? object->m_Materials.front() : nullptr;
}

} // namespace

// The dome's own texture is not in ReleaseTextures, since the dome holds it, and the effect
// pointer is only borrowed from the dome's material.
BLSky::~BLSky() {
    ReleaseTextures();
    BLReleaseEngineResource(m_pLensFlare);
    BLReleaseEngineResource(m_pDome);
    BLReleaseEngineResource(m_pHorizon);
}

void BLSky::LoadSkyDome() {
    // Loads at most once, so repeated calls from SetDomeTexture are cheap. Without a device the
    // dome stays null and a later call tries again.
    if (m_pDome || !ZK.Device)
        return;
    m_pDome = ZK.LoadX(g_GameSettings.MakeRootPath("Media/ZKO/Sky_Dom/Sky_Dom_01.X").c_str(), 0);
    Zelkor::ZKMaterial* material = FirstMaterial(m_pDome);
    // The parameter handles belong to this effect and have to be fetched anew whenever it is set.
    m_pDomeEffect = material ? material->Effect : nullptr;
    GetEffectHandles();
}

void BLSky::LoadHorizon() {
    if (m_pHorizon || !ZK.Device)
        return;
    m_pHorizon = ZK.LoadX(g_GameSettings.MakeRootPath("Media/ZKO/Sky_Dom/Horizont.X").c_str(), 0);
    if (Zelkor::ZKMaterial* material = FirstMaterial(m_pHorizon)) {
        const BOOL lighting = TRUE;
        // The value is passed by address with its size, and a BOOL has the four bytes of the DWORD
        // type named here.
        material->AddCustomEffectParam("g_bLighting", sizeof lighting, &lighting, D3DXEDT_DWORD);
    }
}

// A missing effect or parameter leaves its handle null, and Render skips the values whose handle
// is null.
void BLSky::GetEffectHandles() {
    ID3DXEffect* effect = m_pDomeEffect ? m_pDomeEffect->D3DEffect : nullptr;
    m_hFogRange = effect ? effect->GetParameterByName(nullptr, "g_vFogRange") : nullptr;
    m_hGlobalLight = effect ? effect->GetParameterByName(nullptr, "g_fGlobalDotLighting") : nullptr;
    m_hSkyRotationSpeed =
        effect ? effect->GetParameterByName(nullptr, "g_fSkyRotationSpeed") : nullptr;
}

void BLSky::SetDomeTexture(const std::string& name) {
    LoadSkyDome();
    Zelkor::ZKMaterial* material = FirstMaterial(m_pDome);
    if (!material)
        return;
    // The old texture is given back before the new one is loaded. If that load fails, the stage is
    // set to null and the dome has no texture.
    m_pDome->DeleteTexture(material->StageTextures[0]);
    ZK.FileSystem.ChangeDir(g_GameSettings.MakeRootPath("Media/Textures"));
    Zelkor::ZKTexture* texture = LoadTexture(name);
    material->SetTexture(0, texture);
    if (texture) // the dome holds the reference and gives it back with DeleteTexture
        m_pDome->m_Textures.push_back(texture);
}

void BLSky::Render(bool mirrored) {
    const Zelkor::ZKCamera* camera = ZK.CurrentCamera;
    if (m_pDome && camera) {
        const D3DXVECTOR3 eye = camera->Position;
        D3DXMATRIX world;
        // The dome is centred on the camera and lowered by the drop, so the viewer never gets
        // nearer to it. Only the diagonal is multiplied afterwards, which scales the mesh by 100
        // and keeps the translation in world units.
        D3DXMatrixTranslation(&world, eye.x, eye.y - m_fDomeDrop, eye.z);
        world._11 *= 100.0f, world._22 *= 100.0f, world._33 *= 100.0f;
        if (ID3DXEffect* effect = m_pDomeEffect ? m_pDomeEffect->D3DEffect : nullptr) {
            // Two floats are read from x onwards: the fog's start and end.
            if (m_hFogRange)
                effect->SetFloatArray(m_hFogRange, &m_vFogRange.x, 2);
            if (m_hGlobalLight)
                effect->SetFloat(m_hGlobalLight, m_fGlobalLight);
            if (m_hSkyRotationSpeed)
                effect->SetFloat(m_hSkyRotationSpeed, m_fSkyRotationSpeed);
        }
        m_pDome->Transform(world, false, false);
        m_pDome->Render();
    }
    // The rings go between the two dome passes, so the fog pass that follows covers them as well
    // as the dome. It reuses the world matrix set above and is left out when drawing mirrored.
    RenderHorizon();
    if (!mirrored && m_pDome && camera) {
        ZK.SetTechniqueOverrideName("RenderFog");
        m_pDome->Render();
        // The override is a setting of the engine, so it must be cleared or later models would be
        // drawn with the fog technique.
        ZK.SetTechniqueOverrideName(nullptr);
    }
}

void BLSky::RenderHorizon() {
    Zelkor::ZKMaterial* material = FirstMaterial(m_pHorizon);
    if (!material || !g_pBLTerrain)
        return;
    // Half the terrain's width in world units, used as the rings' centre on x and z and as their
    // base size. A world scale of 100 and a grid width of 256 give 12800.
    const float half = float(g_pBLTerrain->WorldScale()) * float(g_pBLTerrain->GridWidth()) * 0.5f;
    const D3DXMATRIX saved = ZK.ProjectionMatrix;
    const float fade = 1.0f;
    material->AddCustomEffectParam("g_fAlphaFade", sizeof fade, &fade, D3DXEDT_FLOATS);
    // The global light dims the rings evenly: 0.5 gives 127.5 on all three channels.
    const float grey = m_fGlobalLight * 255.0f;
    material->SetColor(grey, grey, grey);
    // Runs from the last segment to the first, so segment 0 is drawn last. Segments without a
    // texture are skipped.
    for (int i = SegmentCount - 1; i >= 0; --i) {
        const Segment& segment = m_Segments[i];
        if (!segment.pTexture)
            continue;
        // The radius scale counts hundredths of the half width: with half 12800 and a scale of 1,
        // f is 128. The height is multiplied by f too, so a height of 0.5 puts the ring at y 64.
        const float f = half * segment.fRadiusScale * 0.01f;
        D3DXMATRIX world;
        D3DXMatrixTranslation(&world, half, segment.fHeight * f, half);
        world._11 *= f, world._22 *= f, world._33 *= f;
        // The rings lie far beyond the camera's far plane: a depth range of
        // their own keeps them in front of the dome and behind the ground.
        const float nearPlane = 1000.0f;
        // Grows with the ring: a radius scale of 1 with half 12800 gives 25600 + 20000 = 45600.
        const float farPlane = segment.fRadiusScale * half * 2.0f + 20000.0f;
        D3DXMATRIX projection = saved;
        // Just the two depth terms are replaced, so the field of view stays that of the camera. A
        // point at the near plane gets depth 0 and one at the far plane depth 1.
        projection._33 = farPlane / (farPlane - nearPlane);
        projection._43 = -nearPlane * farPlane / (farPlane - nearPlane);
        ZK.SetProjectionTransform(&projection);
        material->SetTexture(0, segment.pTexture);
        m_pHorizon->Transform(world, false, false);
        m_pHorizon->Render();
    }
    // The one material serves all rings, so it must not keep the last ring's texture, which
    // ReleaseTextures may give back later. The camera's projection is then restored for whatever
    // is drawn next.
    material->SetTexture(0, nullptr);
    ZK.SetProjectionTransform(&saved);
}

// Each pointer is null afterwards, so Load and the destructor can both call this. The names stay;
// Load clears them itself.
void BLSky::ReleaseTextures() {
    DeleteTexture(m_pCloudsTexture);
    for (Segment& segment : m_Segments)
        DeleteTexture(segment.pTexture);
}

void BLSky::CreateLensFlare(TXMLNode* flares) {
    // One flare per level: the previous level's goes first.
    BLReleaseEngineResource(m_pLensFlare);
    m_pLensFlare = static_cast<Zelkor::ZKLensFlare*>(
        ZK.CreateResource("LensFlare", Zelkor::ZK_RESOURCE_LENSFLARE));
    if (!m_pLensFlare)
        return;
    auto add = [this](const std::string& texture, float scale, float distance) {
        Zelkor::ZKLensFlareImage* image = m_pLensFlare->AddImage();
        if (!image)
            return;
        image->TextureName = texture;
        image->Scale = scale;
        image->Distance = distance;
    };
    // The defaults stand in only for a missing element. An empty one gives a flare without images,
    // and since Save always writes the element, a level saved without images does not gain the
    // defaults on reloading.
    if (flares) {
        for (TXMLNode* child : TXMLGetChildren(flares)) {
            const std::string texture = child->GetAttribute("FlareTexName", "");
            if (!texture.empty())
                add(texture, child->GetChildFloat("Scale", 1.0f),
                    child->GetChildFloat("Distance", 0.0f));
        }
    } else {
        for (const DefaultFlare& flare : DefaultFlares)
            add(flare.texture, flare.scale, flare.distance);
    }
    m_pLensFlare->Position = D3DXVECTOR3(0, 0, 0);
    if (ZK.Device) {
        // The default image names carry no path, so the folder has to be set before Create, and
        // the images have to be added by then.
        ZK.FileSystem.ChangeDir(g_GameSettings.MakeRootPath("Media\\Textures\\Flares"));
        m_pLensFlare->Create("LENSFLARE", 0);
    }
    m_pLensFlare->SetFadeSpeed(0.08f, 0.08f);
}

// A null element still drops the textures and their names and takes over the sun and fog colours;
// the other values stay as they were.
void BLSky::Load(TXMLNode* node) {
    ReleaseTextures();
    // The textures went with the previous level, so must their names: a level
    // with fewer segments, or no clouds, would save them as its own.
    m_strCloudsMap = "white.dds";
    for (Segment& segment : m_Segments)
        segment.strTexture.clear();
    if (node) {
        m_strTextureName = node->GetAttribute("TextureName", "");
        // An empty name leaves the dome as it is, whether loaded or not.
        if (!m_strTextureName.empty())
            SetDomeTexture(m_strTextureName);
        m_vFogRange.x = node->GetChildFloat("FogStart", 0.0f);
        m_vFogRange.y = node->GetChildFloat("FogEnd", 0.0f);
        m_vSunRotation = node->GetChildVector3("SunRotation", 0, 0, 0);
        m_fSunSpeed = node->GetChildFloat("SunSpeed", 0.0f);
        m_fGlobalLight = node->GetChildFloat("GlobalLight", 1.0f);
        m_fSkyRotationSpeed = node->GetChildFloat("SkyRotationSpeed", 0.0f);
        CreateLensFlare(node->FindChild("Flares"));
        if (TXMLNode* clouds = node->FindChild("Clouds")) {
            ZK.FileSystem.ChangeDir(g_GameSettings.MakeRootPath("Media\\Textures\\Terrain"));
            ZK.Settings.MipLevels = -1;
            ZK.SetTextureFormat(0);
            m_strCloudsMap = clouds->GetChildAttribute("CloudsMap", "File", "white.dds");
            // The default above covers a missing attribute; this covers one that is present but
            // empty.
            if (m_strCloudsMap.empty())
                m_strCloudsMap = "white.dds";
            m_pCloudsTexture = LoadTexture(m_strCloudsMap);
            const D3DXVECTOR3 speed = clouds->GetChildVector3("CloudsSpeed", 0, 0, 0);
            const D3DXVECTOR3 scale = clouds->GetChildVector3("CloudsScale", 1, 1, 1);
            m_vCloudsSpeed = D3DXVECTOR2(speed.x, speed.y);
            m_vCloudsScale = D3DXVECTOR2(scale.x, scale.y);
            ZK.SetTextureLOD(0);
            // A map that fails to load is replaced by the white one, and its name with it. Without
            // a device nothing can load, so the level's own name is kept for Save.
            if (!m_pCloudsTexture && ZK.Device) {
                m_strCloudsMap = "white.dds";
                m_pCloudsTexture = LoadTexture(m_strCloudsMap);
            }
        }
        LoadHorizon();
        if (TXMLNode* horizon = node->FindChild("Horizont")) {
            ZK.FileSystem.ChangeDir(g_GameSettings.MakeRootPath("Media\\Textures"));
            int i = 0;
            for (TXMLNode* child : TXMLGetChildren(horizon)) {
                // Segments beyond the fixed array are ignored.
                if (i == SegmentCount)
                    break;
                Segment& segment = m_Segments[i++];
                // The name is kept even when its texture fails to load, so Save can still write
                // it.
                segment.strTexture = child->GetAttribute("TexName", "");
                segment.fRadiusScale = child->GetChildFloat("RadiusScale", 1.0f);
                segment.fHeight = child->GetChildFloat("Height", 0.0f);
                segment.pTexture = LoadTexture(segment.strTexture);
            }
        }
    }
    // ApplyColours later writes these copies back to the sun and the fog, so the scene's light and
    // fog must be loaded before the sky for their colours to survive.
    if (Zelkor::ZKLight* sun = SunLight())
        m_vSunColor = D3DXVECTOR3(sun->Color.r, sun->Color.g, sun->Color.b);
    const auto color =
        std::uint32_t(g_pWorldScene && g_pWorldScene->Fog() ? g_pWorldScene->Fog()->m_iColor : 0);
    // Unpacks red, green and blue from the top three bytes: 0x808080FF gives 128 / 255, about
    // 0.502, for each. The lowest byte is dropped, and a scene without fog gives black.
    m_vFogColor =
        D3DXVECTOR3(float((color >> 24) & 0xFF) / 255.0f, float((color >> 16) & 0xFF) / 255.0f,
                    float((color >> 8) & 0xFF) / 255.0f);
    // Makes the next Update place the sun even when its speed is zero.
    m_iSunDirty = 1;
}

TXMLNode* BLSky::Save(TXMLNode* parent) {
    if (!parent)
        return nullptr;
    TXMLNode* node = parent->AddChild("Sky");
    const Zelkor::ZKMaterial* dome = FirstMaterial(m_pDome);
    // A loaded texture's own name wins over the stored one; the clouds and segments below follow
    // the same rule.
    node->SetAttribute("TextureName", dome && dome->StageTextures[0] ? dome->StageTextures[0]->Name
                                                                     : m_strTextureName);
    node->AddChildFloat("FogStart", m_vFogRange.x);
    node->AddChildFloat("FogEnd", m_vFogRange.y);
    node->AddChildVector3("SunRotation", m_vSunRotation);
    node->AddChildFloat("SunSpeed", m_fSunSpeed);
    node->AddChildFloat("GlobalLight", m_fGlobalLight);
    node->AddChildFloat("SkyRotationSpeed", m_fSkyRotationSpeed);
    TXMLNode* flares = node->AddChild("Flares");
    if (m_pLensFlare)
        for (const Zelkor::ZKLensFlareImage* image : m_pLensFlare->Images) {
            TXMLNode* flare = flares->AddChild("LensFlare");
            flare->SetAttribute("FlareTexName", image->TextureName);
            flare->AddChildFloat("Scale", image->Scale);
            flare->AddChildFloat("Distance", image->Distance);
        }
    TXMLNode* clouds = node->AddChild("Clouds");
    clouds->AddChildAttribute("CloudsMap", "File",
                              m_pCloudsTexture ? m_pCloudsTexture->Name : m_strCloudsMap);
    clouds->AddChildVector3("CloudsSpeed", D3DXVECTOR3(m_vCloudsSpeed.x, m_vCloudsSpeed.y, 0));
    clouds->AddChildVector3("CloudsScale", D3DXVECTOR3(m_vCloudsScale.x, m_vCloudsScale.y, 0));
    // Saving has a side effect: the sky's colours are written to the scene fog, the engine fog and
    // the sun.
    ApplyColours();
    TXMLNode* horizon = node->AddChild("Horizont");
    // All segments are written, empty ones included, so each returns to the same index on loading.
    for (const Segment& segment : m_Segments) {
        TXMLNode* child = horizon->AddChild("Segment");
        child->SetAttribute("TexName",
                            segment.pTexture ? segment.pTexture->Name : segment.strTexture);
        child->AddChildFloat("RadiusScale", segment.fRadiusScale);
        child->AddChildFloat("Height", segment.fHeight);
    }
    return node;
}

void BLSky::Update() {
    // Without a timer no time passes, but a pending sun change is still applied.
    const float dt = g_pBLTimer ? g_pBLTimer->m_fScaledFrameSeconds : 0.0f;
    if (m_fSunSpeed != 0.0f) {
        m_vSunRotation.z += m_fSunSpeed * dt;
        // Keeps the angle from growing without end: 370 becomes 10.
        if (m_vSunRotation.z > 360.0f)
            m_vSunRotation.z = std::fmod(m_vSunRotation.z, 360.0f);
        m_iSunDirty = 1;
    }
    if (m_iSunDirty) {
        D3DXMATRIX rotation;
        ZK.MatrixRotate(&rotation, m_vSunRotation);
        // The sun starts straight up and is turned by the rotation, so its position is a unit
        // vector that gives only a bearing, and its light points the opposite way. With no
        // rotation it shines straight down.
        D3DXVECTOR3 v(0, 1, 0);
        D3DXVec3TransformCoord(&v, &v, &rotation);
        if (Zelkor::ZKLight* sun = SunLight()) {
            sun->SetPosition(v);
            sun->SetDirection(-v);
        }
        ApplyColours();
        m_iSunDirty = 0;
    }
    if (m_vCloudsSpeed.x != 0.0f && m_vCloudsSpeed.y != 0.0f)
        m_vCloudsOffset += m_vCloudsSpeed * dt;
}

void BLSky::ApplyColours() {
    // Rounded, not truncated: a byte read as byte / 255 comes back as itself.
    auto byte = [](float value) {
        // Clamping comes first, since a value above 1 would spill into the neighbouring channel
        // when the bytes are packed.
        return std::uint32_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
    };
    const std::uint32_t red = byte(m_vFogColor.x), green = byte(m_vFogColor.y),
                        blue = byte(m_vFogColor.z);
    // The lowest byte repeats red, so a colour loaded as 0x808080FF becomes 0x80808080.
    const std::uint32_t color = red << 24 | green << 16 | blue << 8 | red;
    if (g_pWorldScene && g_pWorldScene->Fog())
        g_pWorldScene->Fog()->m_iColor = std::int32_t(color);
    // The engine fog gets the colour directly, so the sky's changes show without a call to the fog
    // object's Apply.
    ZK.Fog.SetColor(color);
    if (Zelkor::ZKLight* sun = SunLight())
        sun->SetColor(m_vSunColor.x, m_vSunColor.y, m_vSunColor.z);
}
