// The scene as the application object holds it for the floors under it: the
// cameras, the environment objects, the scene's objects and characters, the
// placed particle systems, the viewport and the render targets and effects
// the world's drawing shares.
#pragma once

#include <list>
#include <string>
#include <vector>

#include "Core/Scene/ZK_Light.h"
#include "Core/State/ZK_Viewport.h"

class BLCamera;
class BLCameraPath;
class BLCharacter;
class BLFog;
class BLLight;
class BLObject;
struct BLPlacedParticleSystem;
class BLSky;
class BLWater;

namespace Zelkor {
class ZKMaterialEffect;
class ZKRenderElement;
class ZKTexture;
} // namespace Zelkor

class BLWorldScene {
public:
    virtual BLCameraPath& GetCameraPath() = 0;
    virtual void CopyBackBufferToSceneTexture() = 0;
    // The mirrored scene the water reflects, drawn into its reflection target.
    virtual void RenderReflectedScene() = 0;
    virtual void FindFreeId(BLPlacedParticleSystem* system, int id) = 0;
    virtual void CreateSpecularLookup(float exponent) = 0;
    // A scene object made from a model file (name or null, file), or null.
    virtual BLObject* LoadObject(const char* name, const std::string& file) = 0;
    // Whether an engine element carries the late-list mark (Transform sets it).
    static bool HasLateListMark(const Zelkor::ZKRenderElement* element);
    // The game's render method, for drawings made outside the frame.
    static void (*const RenderMethod)();

    Zelkor::ZKViewport m_Viewport;
    BLCamera* m_pCamera = nullptr;
    BLCamera* m_pFPSCamera = nullptr;
    std::vector<BLCamera*> m_Cameras;
    void* m_pSunLight = nullptr;
    BLWater* m_pWater = nullptr;
    BLFog* m_pFog = nullptr;
    BLSky* m_pSky = nullptr;
    std::list<BLObject*> m_SceneObjects;
    std::list<BLCharacter*> m_Characters;
    Zelkor::ZKLightList m_SceneLights;
    std::list<BLLight*> m_LightObjects;
    std::vector<BLPlacedParticleSystem*> m_PlacedParticleSystems;
    bool m_bHDRSupported = false;
    bool m_bWorldActive = true;
    bool m_bRenderWorld = true;
    bool m_bDrawUnits = true;
    Zelkor::ZKTexture* m_pSceneTarget = nullptr;
    Zelkor::ZKTexture* m_pDepthTexture = nullptr;
    Zelkor::ZKTexture** m_pSceneTextureSlot = nullptr;
    Zelkor::ZKMaterialEffect* m_pUnitEffect = nullptr;
    Zelkor::ZKMaterialEffect* m_pWorldEffect = nullptr;

protected:
    BLWorldScene() = default;
    ~BLWorldScene() = default;
};

// Set while the application object lives.
extern BLWorldScene* g_pWorldScene;
