// The sky's element, its lens flare and clouds, and the turning sun.
#include "World/Environment/BL_Sky.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "App/Data/TXMLDoc.h"
#include "App/Shell/BL_GameApplication.h"
#include "App/Shell/BL_GameSettings.h"
#include "App/Support/BL_Timer.h"
#include "Core/Base/ZK_Resource.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_LensFlare.h"
#include "Core/Scene/ZK_Light.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "World/Environment/BL_EnvironmentResource.h"
#include "World/Environment/BL_Fog.h"
#include "World/Environment/BL_Light.h"

using Zelkor::ZK;

namespace {

// The flare images of a level that names none: texture, distance, scale.
struct DefaultFlare {
    const char* texture;
    float distance, scale;
};
constexpr DefaultFlare DefaultFlares[] = {{"flare1.tga", -0.25f, 2.0f}, {"flare2.tga", 0.0f, 1.5f},
                                          {"flare3.tga", 0.25f, 2.0f},  {"flare4.tga", 0.5f, 2.0f},
                                          {"flare5.tga", 0.75f, 2.0f},  {"flare6.tga", 1.0f, 2.0f},
                                          {"flare7.tga", 1.25f, 1.25f}};

Zelkor::ZKLight* SunLight() {
    auto* sun = g_pGameApp ? static_cast<BLLight*>(g_pGameApp->m_pSunLight) : nullptr;
    return sun ? sun->m_pLight : nullptr;
}

void DeleteTexture(Zelkor::ZKTexture*& texture) {
    BLReleaseEngineResource(texture);
}

// A texture loaded from the current folder; none without a device.
Zelkor::ZKTexture* LoadTexture(const std::string& name) {
    return ZK.Device && !name.empty() ? ZK.LoadTexture(name.c_str()) : nullptr;
}

} // namespace

BLSky::~BLSky() {
    ReleaseTextures();
    BLReleaseEngineResource(m_pLensFlare);
}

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
        ZK.FileSystem.ChangeDir(g_GameSettings.MakeRootPath("Media\\Textures\\Flares"));
        m_pLensFlare->Create("LENSFLARE", 0);
    }
    m_pLensFlare->SetFadeSpeed(0.08f, 0.08f);
}

void BLSky::Load(TXMLNode* node) {
    ReleaseTextures();
    if (node) {
        m_strTextureName = node->GetAttribute("TextureName", "");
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
            if (m_strCloudsMap.empty())
                m_strCloudsMap = "white.dds";
            m_pCloudsTexture = LoadTexture(m_strCloudsMap);
            const D3DXVECTOR3 speed = clouds->GetChildVector3("CloudsSpeed", 0, 0, 0);
            const D3DXVECTOR3 scale = clouds->GetChildVector3("CloudsScale", 1, 1, 1);
            m_vCloudsSpeed = D3DXVECTOR2(speed.x, speed.y);
            m_vCloudsScale = D3DXVECTOR2(scale.x, scale.y);
            ZK.SetTextureLOD(0);
            if (!m_pCloudsTexture && ZK.Device) {
                m_strCloudsMap = "white.dds";
                m_pCloudsTexture = LoadTexture(m_strCloudsMap);
            }
        }
        if (TXMLNode* horizon = node->FindChild("Horizont")) {
            ZK.FileSystem.ChangeDir(g_GameSettings.MakeRootPath("Media\\Textures"));
            int i = 0;
            for (TXMLNode* child : TXMLGetChildren(horizon)) {
                if (i == SegmentCount)
                    break;
                Segment& segment = m_Segments[i++];
                segment.strTexture = child->GetAttribute("TexName", "");
                segment.fRadiusScale = child->GetChildFloat("RadiusScale", 1.0f);
                segment.fHeight = child->GetChildFloat("Height", 0.0f);
                segment.pTexture = LoadTexture(segment.strTexture);
            }
        }
    }
    if (Zelkor::ZKLight* sun = SunLight())
        m_vSunColor = D3DXVECTOR3(sun->Color.r, sun->Color.g, sun->Color.b);
    const auto color =
        std::uint32_t(g_pGameApp && g_pGameApp->m_pFog ? g_pGameApp->m_pFog->m_iColor : 0);
    m_vFogColor =
        D3DXVECTOR3(float((color >> 24) & 0xFF) / 255.0f, float((color >> 16) & 0xFF) / 255.0f,
                    float((color >> 8) & 0xFF) / 255.0f);
    m_iSunDirty = 1;
}

TXMLNode* BLSky::Save(TXMLNode* parent) {
    if (!parent)
        return nullptr;
    TXMLNode* node = parent->AddChild("Sky");
    node->SetAttribute("TextureName", m_strTextureName);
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
    ApplyColours();
    TXMLNode* horizon = node->AddChild("Horizont");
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
    const float dt = g_pBLTimer ? g_pBLTimer->m_fScaledFrameSeconds : 0.0f;
    if (m_fSunSpeed != 0.0f) {
        m_vSunRotation.z += m_fSunSpeed * dt;
        if (m_vSunRotation.z > 360.0f)
            m_vSunRotation.z = std::fmod(m_vSunRotation.z, 360.0f);
        m_iSunDirty = 1;
    }
    if (m_iSunDirty) {
        D3DXMATRIX rotation;
        ZK.MatrixRotate(&rotation, m_vSunRotation);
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
        return std::uint32_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
    };
    const std::uint32_t red = byte(m_vFogColor.x), green = byte(m_vFogColor.y),
                        blue = byte(m_vFogColor.z);
    const std::uint32_t color = red << 24 | green << 16 | blue << 8 | red;
    if (g_pGameApp && g_pGameApp->m_pFog)
        g_pGameApp->m_pFog->m_iColor = std::int32_t(color);
    ZK.Fog.SetColor(color);
    if (Zelkor::ZKLight* sun = SunLight())
        sun->SetColor(m_vSunColor.x, m_vSunColor.y, m_vSunColor.z);
}
