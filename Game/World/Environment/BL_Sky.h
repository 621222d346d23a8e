// The sky around the battlefield: the level's "Sky" element (dome texture,
// fog range, the turning sun, lens flare images, clouds and horizon rings),
// the sun light's direction and colours driven each frame, and the cloud
// values the world effect reads. The dome follows the camera; the horizon
// rings stand around the terrain with a projection of their own.
#pragma once

#include <string>

#include "Foundation/Base/BL_BaseObject.h"
#include "D3DX/Math/D3DX9Math.h"

#include "Rendering/Materials/ZK_MaterialEffect.h"

namespace Zelkor {
class ZKLensFlare;
class ZKObjectX;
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
    using BLBaseObject::Render;
    // The dome, the horizon rings, and (not mirrored) the fog over the dome.
    virtual void Render(bool mirrored);
    // The dome model (kept once loaded) and its effect's parameters.
    void LoadSkyDome();
    void LoadHorizon();
    void GetEffectHandles();
    void ApplyColours();
    void ReleaseTextures();

    Zelkor::ZKObjectX* m_pDome = nullptr;
    std::string m_strTextureName; // the dome's texture as read; empty: no dome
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
    Zelkor::ZKMaterialEffect* m_pDomeEffect = nullptr; // the dome's, not owned
    Zelkor::ZKEffectHandle m_hFogRange = nullptr;
    Zelkor::ZKEffectHandle m_hGlobalLight = nullptr;
    Zelkor::ZKEffectHandle m_hSkyRotationSpeed = nullptr;
    Zelkor::ZKTexture* m_pCloudsTexture = nullptr;
    std::string m_strCloudsMap = "white.dds";
    D3DXVECTOR2 m_vCloudsSpeed{0.0f, 0.0f};
    D3DXVECTOR2 m_vCloudsScale{1.0f, 1.0f};
    D3DXVECTOR2 m_vCloudsOffset{0.0f, 0.0f};
    Zelkor::ZKObjectX* m_pHorizon = nullptr;
    Segment m_Segments[SegmentCount]; // drawn from the last to the first

    // Loads the dome when needed and gives its first material the texture.
    void SetDomeTexture(const std::string& name);

private:
    void CreateLensFlare(TXMLNode* flares);
    void RenderHorizon();
};
