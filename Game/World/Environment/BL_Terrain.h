// Stand-in: the terrain; keeps its scene element and its mission file's
// "VisibleAreas" element and writes them back unchanged, and makes the
// 128x128 fog-of-war texture "FogOfWar.tga" (all revealed).
#pragma once

#include "App/Base/BL_Singleton.h"
#include "App/Data/TXMLDoc.h"

namespace Zelkor {
class ZKTexture;
}

class BLTerrain : public BLSingleton {
public:
    static constexpr int FogOfWarSize = 128;

    BLTerrain();
    ~BLTerrain() override;
    virtual void UpdateDecals(int) {}
    virtual void Load(TXMLNode* node) { m_Element.Keep(node); }
    virtual TXMLNode* Save(TXMLNode* parent) { return m_Element.WriteTo(parent); }
    virtual void LoadVisibleAreas(TXMLNode* root) {
        m_VisibleAreas.Keep(root ? root->FindChild("VisibleAreas") : nullptr);
    }
    virtual void SaveVisibleAreas(TXMLNode* root) { m_VisibleAreas.WriteTo(root); }

    Zelkor::ZKTexture* m_pFogOfWarTexture = nullptr;
    TXMLKeptElement m_Element;
    TXMLKeptElement m_VisibleAreas;

    static inline BLTerrain* s_pInstance = nullptr;
};

inline BLTerrain*& g_pBLTerrain = BLTerrain::s_pInstance;
