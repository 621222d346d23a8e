// The sky around the battlefield: the level's "Sky" element (dome texture,
// fog range, the turning sun, lens flare images, clouds and horizon rings),
// the sun light's direction and colours driven each frame, and the cloud
// values the world effect reads. The dome and horizon models are drawn once
// the .x models load; until then their texture names are kept as read.
#pragma once

#include <string>

#include "App/Base/BL_BaseObject.h"
#include "D3DX/Math/D3DX9Math.h"

namespace Zelkor {
class ZKLensFlare;
class ZKTexture;
} // namespace Zelkor

class BLSky : public BLBaseObject {
public:
    static constexpr int SegmentCount = 3;

    struct Segment {
        float fRadiusScale = 1.0f;
        float fHeight = 0.0f;
        Zelkor::ZKTexture* pTexture = nullptr;
        std::string strTexture;
    };

    BLSky() = default;
    ~BLSky() override;
    BLSky(const BLSky&) = delete;
    BLSky& operator=(const BLSky&) = delete;

    TXMLNode* Save(TXMLNode* parent) override;
    void Load(TXMLNode* node) override;
    void Update();
    void ApplyColours();
    void ReleaseTextures();

    std::string m_strTextureName; // the dome's texture; empty: no dome
    float m_fDomeDrop = 1000.0f;
    Zelkor::ZKLensFlare* m_pLensFlare = nullptr;
    D3DXVECTOR3 m_vSunRotation{0.0f, 0.0f, 30.0f}; // degrees
    float m_fSunSpeed = 0.0f;                      // degrees per second
    float m_fSkyRotationSpeed = 0.0f;
    D3DXVECTOR3 m_vSunColor{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_vFogColor{0.0f, 0.0f, 0.0f}; // 0..1
    float m_fGlobalLight = 1.0f;
    D3DXVECTOR2 m_vFogRange{0.0f, 0.1f};
    int m_iSunDirty = 1;
    Zelkor::ZKTexture* m_pCloudsTexture = nullptr;
    std::string m_strCloudsMap = "white.dds";
    D3DXVECTOR2 m_vCloudsSpeed{0.0f, 0.0f};
    D3DXVECTOR2 m_vCloudsScale{1.0f, 1.0f};
    D3DXVECTOR2 m_vCloudsOffset{0.0f, 0.0f};
    Segment m_Segments[SegmentCount];

private:
    void CreateLensFlare(TXMLNode* flares);
};
