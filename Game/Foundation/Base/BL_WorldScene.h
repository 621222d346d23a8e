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
#include "D3DX/Math/D3DX9Math.h"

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
class ZKCamera;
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

    // ---- What the floors ask of the scene ----
    // The camera the player looks through (null before a level) and the
    // first-person one; the editor's camera path switches between them.
    BLCamera* Camera() const { return m_pCamera; }
    void SetCamera(BLCamera* camera) { m_pCamera = camera; }
    BLCamera* FPSCamera() const { return m_pFPSCamera; }
    // The engine's view of the camera the player looks through (its eye,
    // target, near plane and frustum), null before a level: what the floors
    // under presentation may read for what they only show, never for what
    // the match decides.
    virtual const Zelkor::ZKCamera* ViewCamera() const = 0;
    // How far the player has turned (yaw) and zoomed (footprint) the view,
    // when he looks through the strategic camera (else false). The player
    // turns it as he gives orders: the tutorial's events wait on it, so it is
    // the match's input, read live.
    struct TurnAndZoom {
        float Yaw = 0.0f;
        float Footprint = 0.0f;
    };
    virtual bool StrategicView(TurnAndZoom& view) const = 0;
    // Every camera the level placed.
    const std::vector<BLCamera*>& Cameras() const { return m_Cameras; }
    // The level's environment objects, null while it has none.
    BLLight* SunLight() const { return static_cast<BLLight*>(m_pSunLight); }
    BLWater* Water() const { return m_pWater; }
    BLFog* Fog() const { return m_pFog; }
    BLSky* Sky() const { return m_pSky; }
    // Whether the level's fog is on, and how far it lets one see (0 without fog).
    virtual bool FogOn() const = 0;
    virtual float FogFarDistance() const = 0;
    // The water's surface height at a point, when water lies there.
    virtual bool WaterHeightAt(const D3DXVECTOR3& point, float* height) const = 0;
    // The world's viewport.
    Zelkor::ZKViewport& Viewport() { return m_Viewport; }
    const Zelkor::ZKViewport& Viewport() const { return m_Viewport; }
    // The scene's objects and characters as loaded, in loading order; a
    // loader adds to them.
    const std::list<BLObject*>& SceneObjects() const { return m_SceneObjects; }
    void AddSceneObject(BLObject* object) { m_SceneObjects.push_back(object); }
    const std::list<BLCharacter*>& Characters() const { return m_Characters; }
    void AddCharacter(BLCharacter* character) { m_Characters.push_back(character); }
    const std::vector<BLPlacedParticleSystem*>& PlacedParticleSystems() const {
        return m_PlacedParticleSystems;
    }
    // Takes a placed system off the list (the last one fills its place);
    // false when it was not there.
    bool RemovePlacedParticleSystem(BLPlacedParticleSystem* system);
    // The frame's switches: the world updated, the world drawn, units drawn.
    bool HDRSupported() const { return m_bHDRSupported; }
    bool WorldActive() const { return m_bWorldActive; }
    void SetWorldActive(bool active) { m_bWorldActive = active; }
    bool RendersWorld() const { return m_bRenderWorld; }
    void SetRenderWorld(bool render) { m_bRenderWorld = render; }
    bool DrawsUnits() const { return m_bDrawUnits; }
    void SetDrawUnits(bool draw) { m_bDrawUnits = draw; }
    // The render targets and effects the world's drawing shares (null until
    // the device made them). The scene-texture slot is where the frame copies
    // the back buffer for an effect that samples the scene.
    Zelkor::ZKTexture* SceneTarget() const { return m_pSceneTarget; }
    Zelkor::ZKTexture* DepthTexture() const { return m_pDepthTexture; }
    Zelkor::ZKTexture** SceneTextureSlot() const { return m_pSceneTextureSlot; }
    void SetSceneTextureSlot(Zelkor::ZKTexture** slot) { m_pSceneTextureSlot = slot; }
    Zelkor::ZKMaterialEffect* UnitEffect() const { return m_pUnitEffect; }
    Zelkor::ZKMaterialEffect* WorldEffect() const { return m_pWorldEffect; }

protected:
    // The application's own data: it and its tests reach these directly, the
    // floors through the calls above.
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

    BLWorldScene() = default;
    ~BLWorldScene() = default;
};

// Set while the application object lives.
extern BLWorldScene* g_pWorldScene;
