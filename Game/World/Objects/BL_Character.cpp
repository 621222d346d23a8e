// Characters: the "Character" element, the model from "Media/CHR" at the
// objects' texture quality, the minimap marker texture, and the damaged
// variants ("<file>_d<ext>" below the engine's texture folder) swapped into
// the model's material slots.
#include "World/Objects/BL_Character.h"

#include <cstdio>

#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "Models/Formats/ZK_ObjectX.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"

using Zelkor::ZK;

namespace {

constexpr char OldFormatText[] = "Trying to load old character format !!!";

// Colours travel as signed 32-bit integers in the element.
std::uint32_t ReadColor(TXMLNode* node, const char* name, std::uint32_t fallback) {
    return static_cast<std::uint32_t>(node->GetChildInt(name, static_cast<int>(fallback)));
}

void WriteColor(TXMLNode* node, const char* name, std::uint32_t color) {
    node->AddChildInt(name, static_cast<int>(color));
}

// A character name is a plain file name in "Media/CHR": nothing that could
// reach another folder.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name.find_first_of("/\\:") == std::string::npos && name != "." &&
           name != "..";
}

// "tank.dds" from "Textures\tank.dds" gives "tank_d.dds".
std::string DamagedName(const std::string& texture) {
    const std::size_t slash = texture.find_last_of("/\\");
    const std::string file = slash == std::string::npos ? texture : texture.substr(slash + 1);
    const std::size_t dot = file.rfind('.');
    const std::string stem = dot == std::string::npos ? file : file.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : file.substr(dot);
    char name[1024];
    std::snprintf(name, sizeof name, "%s_d%s", stem.c_str(), extension.c_str());
    return name;
}

// Whether LoadTexture(name, true) would find the texture without reporting a
// missing file: already loaded, or present below the texture folder.
bool TextureAvailable(const std::string& name) {
    if (ZK.FindResource(name.c_str(), Zelkor::ZK_RESOURCE_TEXTURE))
        return true;
    const std::string folder = ZK.TextureFolder ? ZK.TextureFolder : "";
    return ZK.FileSystem.FileExists(folder + name);
}

} // namespace

BLCharacter::~BLCharacter() {
    // The model may be shared: it must not keep pointers to textures that go
    // with this character.
    ShowDamagedTextures(false);
    ZK.DeleteResource(m_pModel);
    m_pModel = nullptr;
    for (DamagedTexture& record : m_DamagedTextures)
        ZK.DeleteResource(record.m_pDamaged);
    m_DamagedTextures.clear();
}

void BLCharacter::Load(TXMLNode* node) {
    if (!node)
        return;
    m_Name = node->GetAttribute("Name", "");
    m_MarkerTextureName = node->GetChildAttribute("MinimapMarkerTexture", "file", "chrmarker.tga");
    m_MarkerNormalColor = ReadColor(node, "MarkerNormalColor", 0xFFFF0000);
    m_MarkerSelectedColor = ReadColor(node, "MarkerSelectedColor", 0xFF00FF00);
    m_DecalTextureName = node->GetChildAttribute("DecalTexture", "file", "CHRdecal.tga");
    m_DecalNormalColor = ReadColor(node, "DecalNormalColor", 0xFFFF0000);
    m_DecalSelectedColor = ReadColor(node, "DecalSelectedColor", 0xFF00FF00);
    m_DecalNotSelColor = ReadColor(node, "DecalNotSelColor", 0xFFFFFF00);
    m_LightingDecalTextureName = node->GetChildAttribute("LightingDecalTexture", "file", "");
    m_nFormat = node->GetChildInt("FileFormat", 0) != 0 ? 1 : 2;
}

TXMLNode* BLCharacter::Save(TXMLNode* parent) {
    if (!parent)
        return nullptr;
    TXMLNode* node = parent->AddChild("Character");
    node->SetAttribute("Name", m_Name);
    node->AddChildAttribute("MinimapMarkerTexture", "file", m_MarkerTextureName);
    WriteColor(node, "MarkerNormalColor", m_MarkerNormalColor);
    WriteColor(node, "MarkerSelectedColor", m_MarkerSelectedColor);
    node->AddChildAttribute("DecalTexture", "file", m_DecalTextureName);
    WriteColor(node, "DecalNormalColor", m_DecalNormalColor);
    WriteColor(node, "DecalSelectedColor", m_DecalSelectedColor);
    WriteColor(node, "DecalNotSelColor", m_DecalNotSelColor);
    node->AddChildAttribute("LightingDecalTexture", "file", m_LightingDecalTextureName);
    node->AddChildInt("LoadFromX", m_nFormat == 1 ? 1 : 0);
    return node;
}

bool BLCharacter::LoadFromFile(const std::string& name) {
    // Absolute paths, and the current folder left alone: other loaders
    // still open names relative to it.
    const std::string folder = g_GameSettings.MakeRootPath("Media/CHR/");
    if (m_nFormat == 2) {
        BL_Util::LogMessage(OldFormatText);
        ZK.FatalError(OldFormatText, "Error");
        return false;
    }
    if (!IsPlainName(name))
        return false;
    ZK.SetTextureLOD(2 - g_GameSettings.r_ObjectsTextureQuality);
    Zelkor::ZKObjectX* model = ZK.LoadX((folder + name + ".x").c_str(), 0);
    ZK.SetTextureLOD(0);
    if (!model)
        return false;
    ZK.DeleteResource(m_pModel); // a second load keeps one model
    m_pModel = model;
    m_Name = name;
    LoadMarkerTexture();
    if (m_nFormat == 1)
        LoadDamagedTextures();
    return true;
}

void BLCharacter::LoadMarkerTexture() {
    ZK.SetTextureFormat(16);
    const std::string folder = g_GameSettings.MakeRootPath("Media/Textures/Interface/HUD/Minimap/");
    // A missing marker is not worth a report: the unit just has no marker.
    const std::string path = folder + m_MarkerTextureName;
    if (ZK.FindResource(path.c_str(), Zelkor::ZK_RESOURCE_TEXTURE) ||
        ZK.FileSystem.FileExists(path))
        m_pMarkerTexture = ZK.LoadTexture(path.c_str(), false);
}

void BLCharacter::LoadDamagedTextures() {
    if (!m_pModel)
        return;
    m_DamagedTextures.reserve(m_DamagedTextures.size() + 4 * m_pModel->m_Materials.size());
    for (Zelkor::ZKMaterial* material : m_pModel->m_Materials) {
        if (!material)
            continue;
        for (Zelkor::ZKTexture*& slot : material->StageTextures) {
            if (!slot)
                continue;
            // Probed first: a missing variant is normal and must not be
            // reported as a missing texture.
            const std::string variant = DamagedName(slot->Name);
            if (!TextureAvailable(variant))
                continue;
            if (Zelkor::ZKTexture* damaged = ZK.LoadTexture(variant.c_str(), true))
                m_DamagedTextures.push_back({&slot, slot, damaged});
        }
    }
}

void BLCharacter::ShowDamagedTextures(bool show) {
    if (static_cast<bool>(m_bDamagedShown) == show || m_DamagedTextures.empty())
        return;
    for (const DamagedTexture& record : m_DamagedTextures)
        *record.m_ppSlot = show ? record.m_pDamaged : record.m_pNormal;
    m_bDamagedShown = show;
}

void BLCharacter::SetMaterialsColor(float red, float green, float blue, float alpha) {
    if (!m_pModel)
        return;
    for (Zelkor::ZKMaterial* material : m_pModel->m_Materials) {
        material->SetColor(red, green, blue);
        material->SetAlpha(alpha);
    }
}
