// The look of one kind of unit, loaded once and shared by every body of that
// kind: its animated model from "Media/CHR", the minimap marker's texture and
// colours, the ground decal's colours and the damaged texture variants a badly
// hurt unit shows. The application keeps every character in m_Characters; the
// character entities (BL_ChrEntity.h) instance its model.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Foundation/Base/BL_BaseObject.h"

namespace Zelkor {
class ZKObjectX;
class ZKTexture;
} // namespace Zelkor

class BLCharacter : public BLBaseObject {
public:
    // One material slot whose texture has a damaged variant.
    struct DamagedTexture {
        Zelkor::ZKTexture** m_ppSlot = nullptr;
        Zelkor::ZKTexture* m_pNormal = nullptr;
        Zelkor::ZKTexture* m_pDamaged = nullptr; // one reference, held by this record
    };

    BLCharacter() = default;
    ~BLCharacter() override;
    BLCharacter(const BLCharacter&) = delete;
    BLCharacter& operator=(const BLCharacter&) = delete;

    // The "Character" element of the unit templates. Save writes "LoadFromX"
    // where Load reads "FileFormat", so a saved character reads back as the
    // old, refused format.
    TXMLNode* Save(TXMLNode* parent) override;
    void Load(TXMLNode* node) override;

    // Loads "<name>.x" from "Media/CHR", then the marker texture and the
    // damaged variants; true when the model loaded.
    bool LoadFromFile(const std::string& name);
    void LoadMarkerTexture();
    void LoadDamagedTextures();
    // Puts the damaged (true) or the normal (false) textures into the model's
    // slots; nothing when that set is already in place.
    void ShowDamagedTextures(bool show);
    void SetMaterialsColor(float red, float green, float blue, float alpha);

    std::int32_t m_nFormat = 1; // 1: an .x model; 2: the old format, refused
    std::string m_Name;
    Zelkor::ZKObjectX* m_pModel = nullptr;
    Zelkor::ZKTexture* m_pMarkerTexture = nullptr;
    std::uint32_t m_MarkerNormalColor = 0xFFFF0000;
    std::uint32_t m_MarkerSelectedColor = 0xFF00FF00;
    std::string m_MarkerTextureName = "chrmarker.png";
    // Never loaded here; the character entity copies the second one.
    Zelkor::ZKTexture* m_pDecalTexture = nullptr;
    Zelkor::ZKTexture* m_pSecondDecalTexture = nullptr;
    std::uint32_t m_DecalNormalColor = 0xFFFF0000;
    std::uint32_t m_DecalSelectedColor = 0xFF00FF00;
    std::uint32_t m_DecalNotSelColor = 0xFFFFFF00;
    std::string m_DecalTextureName = "CHRdecal.tga";
    std::string m_LightingDecalTextureName; // empty: no lighting decal
    std::vector<DamagedTexture> m_DamagedTextures;
    std::int32_t m_bDamagedShown = 0;
};
