// The frame: Render draws every pass of the game in its fixed order and
// presents; RenderMethod and RenderShadowMapCasters are the callbacks the
// engine calls while it draws; the highlight, hidden-unit, shader-detail and
// clear-colour rules are kept as small functions of their own.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Foundation/Data/BL_SceneLoader.h"
#include "App/Shell/BL_GameApplication.h"
#include "App/Shell/BL_MissionShown.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Core/Scene/ZK_RenderElement.h"
#include "Graphics/ZK_Graphics.h"
#include "HDR/ZK_HDR.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Obstacles.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Missions/BL_Mission.h"
#include "Models/Formats/ZK_EntityX.h"
#include "Models/Formats/ZK_ObjectX.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Materials/ZK_MaterialEffect.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Terrain/Shadows/ZK_ShadowMapEngine.h"
#include "Terrain/ZK_Terrain.h"
#include "UI/Frame/BL_GameUI.h"
#include "UI/HUD/BL_CheckPointList.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Types/BL_BuildingUnit.h"
#include "Presentation/Camera/BL_Camera.h"
#include "Editor/BL_Editor.h"
#include "Simulation/Core/BL_Squad.h"
#include "Simulation/Match/BL_Player.h"
#include "World/Environment/BL_Light.h"
#include "World/Objects/BL_StaticTerrainDecal.h"
#include "World/Effects/BL_Animator.h"
#include "World/Effects/BL_SpaceWarpFX.h"
#include "World/Effects/BL_TracerBullet.h"
#include "World/Environment/BL_Fog.h"
#include "World/Environment/BL_Sky.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Environment/BL_Water.h"
#include "World/Objects/BL_Character.h"
#include "World/Objects/BL_ChrEntity.h"
#include "World/Objects/BL_Entity.h"
#include "World/Objects/BL_Object.h"
#include "Presentation/Overlay/BL_Selection.h"

using Zelkor::ZK;

namespace {

// The game time a drawn frame covers: a logic step's times the steps it ran
// (one, as a player plays). What ages as the frame is drawn (particles, the
// fading and growing ground decals) ages by it: aged by one step's alone, an
// effect lasted as many times longer in game time, and at ten or forty steps a
// frame the fires, smoke and scorch marks of a battle filled the screen.
float FrameSpan(float stepTime) {
    const int steps =
        g_pBLTimer && !g_pBLTimer->m_bHeld ? std::max(1, g_pBLTimer->m_iStepsPerFrame) : 1;
    return stepTime * static_cast<float>(steps);
}

// The terrain draws with its own effect, which shares no parameter pool with
// the world effect: the fog-of-war map, the clouds and the terrain size are
// handed to it directly.
void SetGroundEffectParams(const BLSky* sky) {
    ID3DXEffect* effect =
        g_pBLTerrain && g_pBLTerrain->m_pEffect ? g_pBLTerrain->m_pEffect->D3DEffect : nullptr;
    if (!effect)
        return;
    auto texture = [effect](const char* name, const Zelkor::ZKTexture* value) {
        if (D3DXHANDLE handle = effect->GetParameterByName(nullptr, name); handle && value)
            effect->SetTexture(handle, value->BaseTexture());
    };
    texture("g_texTerrainFoWMap", g_pBLTerrain->m_pFogOfWarTexture);
    const float size = float(g_pBLTerrain->WorldScale() * g_pBLTerrain->GridWidth());
    if (D3DXHANDLE handle = effect->GetParameterByName(nullptr, "g_fTerrainSize"))
        effect->SetFloat(handle, size);
    if (!sky)
        return;
    texture("g_texCloudsMap", sky->m_pCloudsTexture);
    const D3DXVECTOR4 clouds(sky->m_vCloudsOffset.x, sky->m_vCloudsOffset.y, sky->m_vCloudsScale.x,
                             sky->m_vCloudsScale.y);
    if (D3DXHANDLE handle = effect->GetParameterByName(nullptr, "g_vCloudsTexOffset"))
        effect->SetVector(handle, &clouds);
}

constexpr int UIStateIntroScroll = 28;
constexpr int UIStateFinalScroll = 29;

// The frame's step marks for the tests' trace.
void Trace(const char* step) {
    if (BLGameApplication::s_pPassTrace || BLGameApplication::s_pPassTimes)
        BLGameApplication::NotePass(step);
}

D3DXVECTOR3 CameraPosition() {
    return ZK.CurrentCamera ? *ZK.CurrentCamera->GetPosition() : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

float RealTimeStep() {
    return g_pBLTimer ? g_pBLTimer->m_fFrameTicks : 0.0f;
}

void SetUnitEffectValue(BLGameApplication& app, const char* handle, const void* data, UINT bytes) {
    if (app.m_pUnitEffect && handle)
        app.m_pUnitEffect->SetParameterValue(handle, data, bytes);
}

void SetWorldEffectValue(BLGameApplication& app, const char* handle, const void* data, UINT bytes) {
    if (app.m_pWorldEffect && handle)
        app.m_pWorldEffect->SetParameterValue(handle, data, bytes);
}

// The objects the scene drawing leaves out: the logic core's two markers and
// the terrain's height plane.
bool IsSceneMarkerObject(const BLObject* object) {
    return (g_pBLAI &&
            (object == g_pBLAI->m_pTriggerMarker || object == g_pBLAI->m_pSpawnMarker)) ||
           (g_pBLTerrain && object == g_pBLTerrain->m_pHeightPlane);
}

// One draw of an engine element with the depth bit in its render flags.
void DrawForDepth(Zelkor::ZKRenderElement* element) {
    if (!element)
        return;
    const std::uint32_t flags = element->GetFlags();
    element->SetFlags(BLGameApplication::DepthRenderFlag, 0);
    element->Render();
    element->Flags = flags;
}

Zelkor::ZKRenderElement* UnitModelElement(const BLUnit* unit) {
    return unit && unit->m_pModel ? unit->m_pModel->m_pEntity : nullptr;
}

// A value the unit's model draws with goes to the units' shared effect (by
// its handle there) and, by name, to each effect of the model's own
// materials: a model need not use the shared one (those of level60 draw with
// the world's). A handle is one effect's own and means nothing to another.
void SetModelEffectValue(BLGameApplication& app, const BLUnit* unit, const char* unitHandle,
                         const char* name, const void* data, UINT bytes) {
    SetUnitEffectValue(app, unitHandle, data, bytes);
    if (!unit->m_pModel || !unit->m_pModel->m_pEntity || !unit->m_pModel->m_pEntity->Object)
        return;
    const Zelkor::ZKMaterialEffect* last = app.m_pUnitEffect;
    for (Zelkor::ZKMaterial* material : unit->m_pModel->m_pEntity->Object->m_Materials)
        if (material && material->Effect && material->Effect != last) {
            last = material->Effect;
            if (ID3DXEffect* effect = material->Effect->D3DEffect)
                if (D3DXHANDLE handle = effect->GetParameterByName(nullptr, name))
                    effect->SetValue(handle, data, bytes);
        }
}

// Sets the unit's highlight colour and answers its blink.
float ApplyHighlight(BLGameApplication& app, BLUnit* unit, float blinkSlow, float blinkFast) {
    const BLGameApplication::Highlight highlight = BLGameApplication::HighlightFor(
        BLGameApplication::HighlightInputOf(*unit), blinkSlow, blinkFast);
    if (highlight.SetColor)
        SetModelEffectValue(app, unit, app.m_EffectParams.SelectionBlinkColor,
                            "g_vSelectionBlinkColor", &highlight.Color, sizeof(D3DXVECTOR4));
    // The HUD sets the mark again every frame its portrait is under the mouse.
    // A selected unit keeps its selection colour but loses the mark too, or it
    // would outlive the hover and keep its health bar shown on the next one.
    unit->m_bHighlight = false;
    return highlight.Blink;
}

// Draws the unit with its blink. The blink is one value of an effect, which
// gathered copies of a model share: a blinking unit is drawn on its own, the
// value set for it and cleared after, so that no other unit takes it.
template <typename Draw>
void DrawBlinking(BLGameApplication& app, BLUnit* unit, float blink, Draw draw) {
    if (!(blink > 0.0f)) {
        draw();
        return;
    }
    const char* handle = app.m_EffectParams.SelectionBlink;
    const bool gathering = BLChrEntity::s_bGatherInstances;
    BLChrEntity::s_bGatherInstances = false;
    SetModelEffectValue(app, unit, handle, "g_fSelectionBlink", &blink, sizeof blink);
    draw();
    const float none = 0.0f;
    SetModelEffectValue(app, unit, handle, "g_fSelectionBlink", &none, sizeof none);
    BLChrEntity::s_bGatherInstances = gathering;
}

void DrawUnit(BLGameApplication& app, BLUnit* unit, float blinkSlow, float blinkFast) {
    BLGameApplication::s_pCurrentUnit = unit;
    const float blink = ApplyHighlight(app, unit, blinkSlow, blinkFast);
    DrawBlinking(app, unit, blink, [&] { unit->Render(0, app.m_fFrameTime); });
    if (unit->m_bAlive)
        unit->DrawDebug();
}

// A see-through unit: tinted by its visibility, on its normal textures.
void DrawFadingUnit(BLGameApplication& app, BLUnit* unit, float blinkSlow, float blinkFast) {
    BLGameApplication::s_pCurrentUnit = unit;
    const float blink = ApplyHighlight(app, unit, blinkSlow, blinkFast);
    BLChrEntity* model = unit->m_pModel;
    BLCharacter* character = model ? model->m_pCharacter : nullptr;
    if (!character)
        return;
    character->SetMaterialsColor(256.0f, 256.0f, 256.0f, unit->m_fAlpha * 256.0f);
    character->ShowDamagedTextures(false);
    DrawBlinking(app, unit, blink, [&] { model->Render(0); });
    character->SetMaterialsColor(256.0f, 256.0f, 256.0f, 256.0f);
}

// The units' models drawn between the two calls go into the engine's
// instance batches: the models of one kind, material and textures are drawn
// together when the pass ends, one call each instead of one a unit. Every
// unit still decides for itself whether and how it is drawn; only the calls
// are joined.
class GatheredModels {
public:
    GatheredModels() { BLChrEntity::s_bGatherInstances = true; }
    ~GatheredModels() { Draw(); }
    GatheredModels(const GatheredModels&) = delete;
    GatheredModels& operator=(const GatheredModels&) = delete;
    void Draw() {
        if (!BLChrEntity::s_bGatherInstances)
            return;
        BLChrEntity::s_bGatherInstances = false;
        BLGameApplication::s_pCurrentUnit = nullptr;
        Zelkor::ZKObjectX::RenderInstanced();
    }
};

// Pass 0 reaches every live unit each frame, also where the frame draws
// none of them (no device, a loading screen, a movie) or filters it out:
// the units' shots deal the damage. The units the frame did not give pass 0
// get it at the end, with drawing skipped.
class UndrawnUnitsPass {
public:
    explicit UndrawnUnitsPass(BLGameApplication& app) : m_App(app) { ++BLUnit::s_iRenderSerial; }
    ~UndrawnUnitsPass() {
        if (!m_App.m_bInitialized || !m_App.m_bWorldActive)
            return;
        BLUnit::s_bSkipDrawing = true;
        for (BLUnit* unit : m_App.m_Units) {
            if (unit && unit->m_bAlive && !unit->m_bMarkedForDeletion &&
                unit->m_iRenderSerial != BLUnit::s_iRenderSerial)
                unit->Render(0, m_App.m_fFrameTime);
        }
        BLUnit::s_bSkipDrawing = false;
    }
    UndrawnUnitsPass(const UndrawnUnitsPass&) = delete;
    UndrawnUnitsPass& operator=(const UndrawnUnitsPass&) = delete;

private:
    BLGameApplication& m_App;
};

} // namespace

std::uint32_t BLGameApplication::FogClearColor(std::int32_t stored) {
    const auto colour = static_cast<std::uint32_t>(stored);
    return (colour >> 8) | (colour << 24);
}

BLEntity* BLGameApplication::s_pCurrentEntity = nullptr;
BLUnit* BLGameApplication::s_pCurrentUnit = nullptr;

BLGameApplication::HighlightInput BLGameApplication::HighlightInputOf(const BLUnit& unit) {
    HighlightInput in;
    in.Alive = unit.m_bAlive;
    in.Selected = unit.GetSelectionFlag() != 0;
    in.Ownership = unit.GetOwnership();
    in.BlinkMark = unit.m_bHighlight;
    in.SecondBlinkMark = unit.m_bScriptBlink;
    const BLUnit* underMouse = g_pBLSelection ? g_pBLSelection->m_pUnitUnderCursor : nullptr;
    in.UnderMouse = underMouse && underMouse == &unit;
    const BLSquad* squad = unit.GetSquad();
    in.InSquad = squad != nullptr;
    in.SquadMemberUnderMouse = squad && underMouse &&
                               std::find(squad->m_Members.begin(), squad->m_Members.end(),
                                         underMouse) != squad->m_Members.end();
    in.ManaRegenSpeed = unit.m_fManaRegenSpeed;
    return in;
}

BLGameApplication::Highlight BLGameApplication::HighlightFor(const HighlightInput& in,
                                                             float blinkSlow, float blinkFast) {
    Highlight out;
    if (!in.Alive) {
        out.Blink = 0.0f;
    } else if (in.Selected && (in.Ownership == BLOwnership::OtherCounted ||
                               in.Ownership == BLOwnership::OtherUncounted)) {
        out = {blinkSlow, true, D3DXVECTOR4(1.0f, 0.0f, 0.0f, 0.0f)};
    } else if (in.Selected) {
        out = {blinkSlow, true, D3DXVECTOR4(0.0f, 1.0f, 0.0f, 0.0f)};
    } else if (in.BlinkMark || in.SecondBlinkMark || in.UnderMouse) {
        out = {blinkFast, true, D3DXVECTOR4(0.5f, 0.5f, 0.0f, 0.0f)};
    } else if (in.InSquad && in.SquadMemberUnderMouse) {
        out = {blinkFast, true, D3DXVECTOR4(0.5f, 0.5f, 0.0f, 0.0f)};
    } else if (in.InSquad) {
        out.Blink = 0.0f;
    } else if (in.ManaRegenSpeed < 0.0f) {
        out = {blinkFast, true, D3DXVECTOR4(0.5f, 0.5f, 0.7f, 0.0f)};
    } else {
        out.Blink = 0.0f;
    }
    return out;
}

bool BLGameApplication::DrawnBehindObjects(const HiddenUnitInput& in) {
    const float dx = in.UnitX - in.CameraX;
    const float dz = in.UnitZ - in.CameraZ;
    return in.Ownership == BLOwnership::LocalCounted && dx * dx + dz * dz <= 100000000.0f &&
           !in.Building && in.Alive && !in.Hidden && in.Visibility >= 1.0f;
}

BLGameApplication::ShaderFlags BLGameApplication::ShaderFlagsFor(int shadowQuality, bool hasObject,
                                                                 bool shadowReceiver,
                                                                 float cameraDistance,
                                                                 float lodDistance,
                                                                 float largestHalfExtent) {
    ShaderFlags flags;
    flags.ShadowMapping = shadowQuality <= 0 ? false : (hasObject ? shadowReceiver : true);
    flags.NormalMapping = true;
    if (hasObject && cameraDistance > lodDistance + largestHalfExtent) {
        flags.ShadowMapping = false;
        flags.NormalMapping = false;
    }
    return flags;
}

void BLGameApplication::CountFrame(float frameTime) {
    m_fFrameTimeSum += frameTime;
    if (m_fFrameTimeSum > 60.0f) {
        m_iFramesPerSecond = m_iFrameCount;
        m_fFrameTimeSum = 0.0f;
        m_iFrameCount = 0;
    } else {
        ++m_iFrameCount;
    }
}

bool BLGameApplication::FrameRateLog::Count(float seconds, float* rate) {
    if (!(seconds > 0.0f))
        seconds = 0.0f;
    Seconds += seconds;
    ++Frames;
    if (Seconds < PeriodSeconds)
        return false;
    *rate = static_cast<float>(Frames) / Seconds;
    Seconds = 0.0f;
    Frames = 0;
    return true;
}

Zelkor::ZKMaterial* BLGameApplication::s_pStagesMaterial = nullptr;

void BLGameApplication::Render() {
    const UndrawnUnitsPass undrawn(*this);
    if (!m_bInitialized || !m_bRenderWorld || !ZK.Device)
        return;
    // A material freed last frame may come back at the same address: the
    // remembered stages hold for one frame only.
    s_pStagesMaterial = nullptr;
    if (m_bLoadingScreenShown) {
        if (g_pBLGameUI)
            g_pBLGameUI->DrawLoadingScreen(0, true);
        Trace("LoadingScreen");
        return;
    }
    const BLGameSettings& settings = g_GameSettings;
    const bool timing = settings.e_GatherTimeStats != 0;
    if (timing)
        StartRenderTiming();
    ZK.NewFrame();
    Trace("NewFrame");

    if (m_pMovie) {
        RenderMovieFrame();
        Trace("Movie");
    } else if (g_pBLGameUI && (g_pBLGameUI->GetState() == UIStateIntroScroll ||
                               g_pBLGameUI->GetState() == UIStateFinalScroll)) {
        ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        // The scroll advances and draws in the interface's update.
        g_pBLGameUI->Update(RealTimeStep());
        g_pBLGameUI->Render(RealTimeStep());
        Trace("Scroll");
    } else {
        RenderWorld(timing);
    }
    ZK.RenderFrame();
    ZK.Flip();
    Trace("Present");
}

void BLGameApplication::RenderWorld(bool timing) {
    const BLGameSettings& settings = g_GameSettings;
    IDirect3DDevice9* device = ZK.Device;

    // Sun and fog of war (every second frame).
    if (const auto* sun = static_cast<const BLLight*>(m_pSunLight); sun && sun->m_pLight)
        sun->m_pLight->SetActive(true);
    m_iFogOfWarFrame ^= 1;
    if (g_pBLTerrain && m_iFogOfWarFrame == 0)
        g_pBLTerrain->UpdateFogOfWar();
    Trace("FogOfWar");

    if (m_pWater)
        m_pWater->RenderReflection();
    Trace("Reflection");
    m_Viewport.SetActive();

    // Under a sky dome the colour is cleared to black, not left as it was: where
    // the dome does not reach (above it, past its rim) the last frame's
    // pictures and texts would stay on the screen.
    const bool dome = m_pSky && !m_pSky->m_strTextureName.empty() && settings.r_WireFrame != 1;
    const std::uint32_t colour =
        dome ? 0u : FogClearColor(m_pFog ? m_pFog->m_iColor : BLFog::DefaultColor);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour, 1.0f, 0);
    Trace("ClearColour");

    if (m_bHDRActive)
        ZK.HDR.BeginFrame();
    m_SceneLights.Transform();
    if (m_pSky)
        m_pSky->Render(false);
    Trace("Sky");

    if (settings.r_ShadowQuality > 0) {
        if (ZK.ShadowMapEngine.GetRenderTarget())
            ZK.ShadowMapEngine.RenderShadowMap();
        Trace("ShadowMap");
    }

    SetSharedEffectParams();
    SetGroundEffectParams(m_pSky);
    if (settings.r_WireFrame == 1)
        ZK.SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    if (g_pBLTerrain && g_pBLTerrain->m_pTerrain)
        g_pBLTerrain->m_pTerrain->Update();
    Trace("SharedParams");

    // Static scene objects: every placed entity draws itself (mesh hierarchies
    // collected and drawn together), except the mission markers' and the
    // terrain's height plane.
    const float zero = 0.0f;
    const D3DXVECTOR4 noPointer(0.0f, 0.0f, 0.0f, 0.0f);
    // By name: the handles above are the units' effect's.
    SetWorldEffectValue(*this, "g_fSelectionBlink", &zero, sizeof zero);
    SetWorldEffectValue(*this, "g_vPointer", &noPointer, sizeof noPointer);
    if (m_LateEntities.capacity() == 0)
        m_LateEntities.reserve(256);
    m_LateEntities.clear();
    if (!m_SceneObjects.empty()) {
        Zelkor::ZKObjectX::SetRenderFlags(1);
        for (BLObject* object : m_SceneObjects) {
            // The editor shows the markers and the height plane too.
            if (m_iEditorMode != 1 && IsSceneMarkerObject(object))
                continue;
            for (BLEntity* entity : object->m_Entities) {
                s_pCurrentEntity = entity;
                Zelkor::ZKObjectX::SetUserData(entity);
                entity->Render(0);
                // The depth draw's bit is the engine's no-cull bit, so the depth
                // pass tests no view: only what the picture drew goes in. An
                // entity skipped now (out of view, past the fog, its terrain
                // patches hidden) still carries its last transform's mark.
                if (HasLateListMark(entity->m_pEntity) && entity->m_pEntity->Visible == 1)
                    m_LateEntities.push_back(entity);
            }
        }
        // The collected meshes are drawn now, each with the entity it was
        // collected for (the user data), not with the last one visited.
        s_pCurrentEntity = nullptr;
        Zelkor::ZKObjectX::DeferredRender();
        Zelkor::ZKObjectX::SetRenderFlags(0);
        Zelkor::ZKObjectX::SetUserData(nullptr);
    }
    Trace("Objects");

    const float t = g_pBLTimer ? g_pBLTimer->m_fGameTime : 0.0f;
    const float blinkSlow = std::sin(5.0f * t) * 0.2f + 0.2f;
    const float blinkFast = std::sin(20.0f * t) * 0.2f + 0.2f;

    // Units: buildings now, the rest after the units behind objects.
    if (m_LateBuildings.capacity() == 0)
        m_LateBuildings.reserve(32);
    m_LateBuildings.clear();
    m_UnitArray.clear();
    m_DrawnDeadUnits.clear();
    m_SecondPassUnits.clear();
    {
        GatheredModels buildings;
        for (BLUnit* unit : m_Units) {
            if (!unit->IsStructureClass()) {
                m_SecondPassUnits.push_back(unit);
                continue;
            }
            if (unit->GetOwnership() != BLOwnership::Outside)
                DrawUnit(*this, unit, blinkSlow, blinkFast);
            // A building the fog hides is drawn into the depth pass as the
            // player remembers it.
            auto* building = dynamic_cast<BLBuildingUnit*>(unit);
            if (building && HasLateListMark(UnitModelElement(unit)) && unit->IsSoundSuppressed())
                m_LateBuildings.push_back(building);
        }
    }
    Trace("Buildings");

    if (settings.g_OccludedUnitsRender == 1 && m_iEditorMode == 0 && !settings.IsMainMenu) {
        ZK.SetTechniqueOverrideName("RenderInvisible");
        const D3DXVECTOR3 camera = CameraPosition();
        const int side = IsLocalSideZero() ? 0 : 1;
        GatheredModels hidden;
        std::vector<const BLUnit*> coloured;
        for (auto it = GetSideUnitsBegin(side); it != GetSideUnitsEnd(side); ++it) {
            BLUnit* unit = *it;
            const D3DXVECTOR3 position = unit->GetPosition();
            HiddenUnitInput in;
            in.Ownership = unit->GetOwnership();
            in.UnitX = position.x;
            in.UnitZ = position.z;
            in.CameraX = camera.x;
            in.CameraZ = camera.z;
            in.Building = unit->IsStructureClass();
            in.Alive = unit->m_bAlive;
            in.Hidden = unit->m_bHidden;
            in.Visibility = unit->m_fAlpha;
            if (!DrawnBehindObjects(in))
                continue;
            // The silhouette's colour, on the effects the model draws with
            // (gathered, they draw when the pass ends: it is cleared after).
            const D3DXVECTOR4 pointer(0.0f, 1.0f, 0.0f, 0.7f);
            SetModelEffectValue(*this, unit, m_EffectParams.Pointer, "g_vPointer", &pointer,
                                sizeof pointer);
            coloured.push_back(unit);
            BLGameApplication::s_pCurrentUnit = unit;
            unit->Render(3, m_fFrameTime);
            ++m_iHiddenUnitsDrawn;
        }
        hidden.Draw();
        for (const BLUnit* unit : coloured)
            SetModelEffectValue(*this, unit, m_EffectParams.Pointer, "g_vPointer", &noPointer,
                                sizeof noPointer);
        ZK.SetTechniqueOverrideName(nullptr);
        Trace("HiddenUnits");
    }

    {
        GatheredModels units;
        for (BLUnit* unit : m_SecondPassUnits)
            if (unit->GetOwnership() != BLOwnership::Outside)
                DrawUnit(*this, unit, blinkSlow, blinkFast);
    }
    BLGameApplication::s_pCurrentUnit = nullptr;
    Trace("Units");
    BLUnit::UpdateSquadDecals();

    if (g_pBLTerrain)
        g_pBLTerrain->Render(0, m_fFrameTime, 1);
    Trace("Terrain");

    if (!m_FadingUnits.empty()) {
        const D3DXVECTOR4 pointer(0.5f, 0.5f, 0.5f, 1.0f);
        SetWorldEffectValue(*this, "g_vPointer", &pointer, sizeof pointer);
        for (BLUnit* unit : m_FadingUnits)
            DrawFadingUnit(*this, unit, blinkSlow, blinkFast);
        BLGameApplication::s_pCurrentUnit = nullptr;
        m_FadingUnits.clear();
    }
    Trace("FadingUnits");
    BLBuildingUnit::DrawRallyPoint();
    // The flying projectiles show where the player may see them.
    for (BLTracerBullet* projectile : m_Effects)
        projectile->UpdateVisibility();

    if (g_pBLTerrain)
        g_pBLTerrain->RenderDecals(FrameSpan(m_fFrameTime), false, true, true);
    Trace("Decals");

    if (settings.r_DepthRendering == 1)
        RenderDepthPass();

    if (m_pWater)
        m_pWater->RenderWaves();
    if (settings.r_DepthRendering == 1) {
        if (m_pWater)
            m_pWater->RenderDepth();
        BorderFogPass();
    }
    if (g_pBLAnimator)
        g_pBLAnimator->RenderFirstList();
    CopyBackBufferToSceneTexture();
    for (auto it = m_SpaceWarps.begin(); it != m_SpaceWarps.end();) {
        BLSpaceWarpFX* warp = *it;
        warp->RenderWarp(g_pBLTimer ? g_pBLTimer->m_fScaledFrameTicks : 0.0f);
        if (!warp->IsFinished()) {
            ++it;
            continue;
        }
        // The animator may still list it: it leaves there before it goes.
        if (g_pBLAnimator)
            g_pBLAnimator->RemoveObject(warp);
        delete warp;
        it = m_SpaceWarps.erase(it);
    }
    Trace("Effects");

    if (settings.r_WireFrame == 1)
        ZK.SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    if (BLPathFinder::Instance && BLPathFinder::Instance->m_bShowWalkableMap) {
        BLPathFinder::Instance->DrawWalkableMap();
        Trace("WalkableMap");
    }
    DrawActionAreas();

    ZK.ParticleEngine.Update(FrameSpan(m_fFrameTime));
    ZK.ParticleEngine.Render();
    CopyBackBufferToSceneTexture();
    if (g_pBLAnimator)
        g_pBLAnimator->RenderSecondList();
    if (g_pBLAI)
        g_pBLAI->DrawDamageIcons();
    Trace("Particles");

    if (settings.r_BloomEnable == 1)
        BloomPass();
    if (settings.r_DepthRendering == 1 && settings.r_DOFEnable == 1) {
        CopyBackBufferToSceneTexture();
        DepthOfFieldPass();
    }
    if (settings.r_DepthRendering == 1 && settings.r_MotionBlurEnable == 1) {
        CopyBackBufferToSceneTexture();
        MotionBlurPass();
    }
    // The editor shows the camera path it edits.
    if (m_iEditorMode == 3) {
        DrawCameraPath(nullptr);
        Trace("CameraPath");
    }
    Trace("Post");
    // After the post passes, which would blur and bloom them: the local
    // player's drag arrow and check-point list, and the editor's own drawing.
    if (g_pBLGameProcess && m_iEditorMode == 0) {
        g_pBLGameProcess->Render();
        if (g_pBLGameProcess->m_pLocalPlayer)
            BLCheckPointList::Draw(*g_pBLGameProcess->m_pLocalPlayer);
        Trace("GameProcess");
    }
    if (m_iEditorMode != 0 && g_pBLEditor) {
        g_pBLEditor->Update(m_fFrameTime);
        Trace("Editor");
    }
    if (m_bHDRActive)
        ZK.HDR.EndFrame();

    if (g_pBLSelection) {
        g_pBLSelection->Render();
        Trace("Selection");
    }
    // The mission's own drawing over the world (its countdowns go to the HUD
    // drawn next), never over the end-of-match statistics.
    if (g_pBLMission && IsMissionOverlayOn() &&
        !(g_pBLGameUI && g_pBLGameUI->m_pStatisticsWindow)) {
        BLMissionShown::Draw(*g_pBLMission);
    }
    // The interface draws over the finished world: its update paints the HUD.
    if (g_pBLGameUI) {
        g_pBLGameUI->Update(RealTimeStep());
        g_pBLGameUI->Render(RealTimeStep());
    }
    if (timing)
        DrawRenderTiming();
    ZK.SceneLights.Clear();
    if (timing)
        EndRenderTiming();
    Trace("Interface");

    if (m_bConsoleEnabled) {
        ZK.Console.Update(RealTimeStep());
        if (!m_bRenderWorld)
            return;
    }
    if (m_pCamera)
        m_pCamera->DrawHelp();
    DrawSelectionOverlay();
    if (settings.e_ShowDebugInfo != 0) {
        DrawEditorSelectionLabel();
        DrawEditorTexts();
        Trace("EditorTexts");
    }
    CountFrame(m_fFrameTime);
    float rate = 0.0f;
    if (g_pBLTimer && g_pBLTimer->m_fTicksPerSecond > 0.0f &&
        m_FrameRateLog.Count(g_pBLTimer->m_fFrameTicks / g_pBLTimer->m_fTicksPerSecond, &rate))
        BL_Util::GetMainLog().Message("Frame rate: %.1f frames a second over the last minute",
                                      rate);
}

void BLGameApplication::RenderDepthPass() {
    IDirect3DDevice9* device = ZK.Device;
    IDirect3DTexture9* depth = m_pDepthTexture ? m_pDepthTexture->D3DTexture : nullptr;
    IDirect3DSurface9* previous = nullptr;
    IDirect3DSurface9* surface = nullptr;
    device->GetRenderTarget(0, &previous);
    if (depth && SUCCEEDED(depth->GetSurfaceLevel(0, &surface))) {
        device->SetRenderTarget(0, surface);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        ZK.SetTechniqueOverrideName("RenderDepth");
        // The units' depth, as the units: one call a kind.
        Zelkor::ZKObjectX::SetRenderFlags(Zelkor::ZKObjectX::GatherInstancesFlag);
        for (BLUnit* unit : m_UnitArray) {
            s_pCurrentUnit = unit;
            DrawForDepth(UnitModelElement(unit));
        }
        for (BLUnit* unit : m_DrawnDeadUnits) {
            s_pCurrentUnit = unit;
            DrawForDepth(UnitModelElement(unit));
        }
        Zelkor::ZKObjectX::SetRenderFlags(0);
        s_pCurrentUnit = nullptr;
        Zelkor::ZKObjectX::RenderInstanced();
        for (BLBuildingUnit* building : m_LateBuildings)
            building->PlaceMarkerModel();
        for (BLEntity* entity : m_LateEntities) {
            s_pCurrentEntity = entity;
            DrawForDepth(entity->m_pEntity);
        }
        s_pCurrentEntity = nullptr;
        ZK.SetTechniqueOverrideName(nullptr);
        device->SetRenderTarget(0, previous);
    }
    Trace("DepthModels");
    if (g_GameSettings.r_EdgeDetection == 1)
        EdgeDetectionPass();
    if (surface) {
        device->SetRenderTarget(0, surface);
        ZK.SetTechniqueOverrideName("RenderDepth");
        ZK.SetTechniqueOverride(1);
        if (g_pBLTerrain && g_pBLTerrain->m_pTerrain)
            g_pBLTerrain->m_pTerrain->Transform(0);
        ZK.SetTechniqueOverride(0);
        ZK.SetTechniqueOverrideName(nullptr);
        device->SetRenderTarget(0, previous);
        surface->Release();
    }
    if (previous)
        previous->Release();
    Trace("DepthTerrain");
}

void BLGameApplication::DrawEditorTexts() {
    Zelkor::ZKGraphics& graphics = ZK.Graphics;
    const std::uint32_t previous = graphics.Color;
    if (g_pBLAI)
        graphics.SetColor(g_pBLAI->m_DebugColors[BLAI::EditorColor]);
    const long width = static_cast<long>(m_Viewport.Width);
    const long height = static_cast<long>(m_Viewport.Height);
    for (const EditorText& text : EditorTexts()) {
        const long x = text.FromRight ? width - text.X : text.X;
        const long y = text.FromBottom ? height - text.Y : text.Y;
        graphics.printf(x, y, "%s", text.Text.c_str());
    }
    graphics.SetColor(previous);
}

std::vector<BLGameApplication::EditorText> BLGameApplication::EditorTexts() const {
    std::vector<EditorText> texts;
    if (m_iEditorMode == 1) {
        texts.push_back({100, 40, true, true, "EDIT"});
        // The selected object's model and the selected unit's type.
        std::string line;
        if (g_pBLEditor && !g_pBLEditor->m_SelectedEntities.empty() &&
            g_pBLEditor->m_SelectedEntities.front())
            line = "ZKO: " + g_pBLEditor->m_SelectedEntities.front()->m_ObjectName;
        const BLPlayer* player = g_pBLGameProcess ? g_pBLGameProcess->m_pLocalPlayer : nullptr;
        const BLUnit* unit =
            player && !player->m_SelectedUnits.empty() ? player->m_SelectedUnits.front() : nullptr;
        if (unit) {
            if (!line.empty())
                line += " ";
            line += unit->m_pModel && unit->m_pModel->m_pCharacter ? "CHR/UNIT: " : "UNIT: ";
            line += unit->GetTypeName() ? unit->GetTypeName() : "";
        }
        if (!line.empty())
            texts.push_back({10, 120, false, false, line});
    } else if (m_iEditorMode == 2) {
        texts.push_back({100, 40, true, true, "EDIT DECALS"});
        const BLStaticTerrainDecal* decal = g_pBLEditor ? g_pBLEditor->m_pPlacedDecal : nullptr;
        char line[300];
        std::snprintf(line, sizeof line, "Decal: %s", decal ? decal->m_strTextureFile.c_str() : "");
        texts.push_back({10, 120, false, false, line});
    } else if (m_iEditorMode == 4 && BLPathFinder::Instance) {
        const BLObstacles* obstacles = g_pBLObstacles;
        texts.push_back({200, 40, true, true,
                         "EDIT WALK (" +
                             WalkBrushText(BLPathFinder::Instance->m_iPaintMode,
                                           obstacles ? obstacles->m_fPaintHeight : 0.0f,
                                           obstacles ? obstacles->m_fCoverAlpha : 0.0f) +
                             ")"});
    }
    if (m_bHDRActive) {
        static const char* const Glares[] = {"Disabled", "Camera", "Natural", "Cheap",
                                             "Cross",    "Snow",   "Sunny",   "Filter"};
        char line[64];
        const int glare = g_pBLSceneLoader ? g_pBLSceneLoader->m_iGlareType : 0;
        std::snprintf(line, sizeof line, "HDR GlareType: %s",
                      glare >= 0 && glare < 8 ? Glares[glare] : "?");
        texts.push_back({10, 0, false, false, line});
        std::snprintf(line, sizeof line, "HDR KeyValue : %.6f", ZK.HDR.MiddleGray);
        texts.push_back({10, 10, false, false, line});
        std::snprintf(line, sizeof line, "HDR Exposure : %.6f", ZK.HDR.ManualExposure);
        texts.push_back({10, 20, false, false, line});
    }
    return texts;
}

std::string BLGameApplication::WalkBrushText(int paintMode, float height, float cover) {
    char text[48];
    switch (paintMode) {
    case 0:
        return "NW";
    case 1:
        return "W";
    case 2:
        std::snprintf(text, sizeof text, "H = %.0f", height);
        return text;
    case 3:
        std::snprintf(text, sizeof text, "C  %i%%", static_cast<int>(cover * 100.0f));
        return text;
    default:
        return "?";
    }
}

std::vector<BLGameApplication::CameraPathLine>
BLGameApplication::CameraPathLines(const BLCameraPath& path, const BLCameraPathPoint* selected) {
    std::vector<CameraPathLine> lines;
    // The box's corners: bit 0 picks x, bit 1 y, bit 2 z.
    static const int Edges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                     {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    const BLCameraPathPoint* previous = nullptr;
    for (const BLCameraPathPoint* point : path.m_Points) {
        if (!point)
            continue;
        D3DXVECTOR3 corners[8];
        for (int i = 0; i < 8; ++i) {
            const D3DXVECTOR3 local(i & 1 ? 40.0f : -40.0f, i & 2 ? 40.0f : -40.0f,
                                    i & 4 ? 70.0f : -70.0f);
            D3DXVec3TransformCoord(&corners[i], &local, &point->m_Matrix);
        }
        const std::uint32_t colour = point == selected ? CameraPathSelectedColor : CameraPathColor;
        for (const auto& edge : Edges)
            lines.push_back({corners[edge[0]], corners[edge[1]], colour});
        if (previous)
            lines.push_back(
                {D3DXVECTOR3(previous->m_Matrix._41, previous->m_Matrix._42,
                             previous->m_Matrix._43),
                 D3DXVECTOR3(point->m_Matrix._41, point->m_Matrix._42, point->m_Matrix._43),
                 CameraPathColor});
        previous = point;
    }
    return lines;
}

void BLGameApplication::DrawCameraPath(const BLCameraPathPoint* selected) {
    Zelkor::ZKGraphics& graphics = ZK.Graphics;
    const std::uint32_t previous = graphics.Color;
    for (const CameraPathLine& line : CameraPathLines(m_CameraPath, selected)) {
        graphics.SetColor(line.Color);
        graphics.Line3D(line.From, line.To);
    }
    graphics.SetColor(previous);
}

void (*const BLWorldScene::RenderMethod)() = &BLGameApplication::RenderMethod;

void BLGameApplication::RenderMethod() {
    // The engine leaves the texture stages to the installed method.
    Zelkor::ZKMaterial* material = ZK.CurrentMaterial;
    if (material != s_pStagesMaterial) {
        if (material)
            ZK.SelectTextureStages(material);
        s_pStagesMaterial = material;
    }
    if (!g_pGameApp || !material || !material->Effect)
        return;
    BLGameApplication& app = *g_pGameApp;
    // Whose material this is: the entity or unit being drawn, else the entity
    // a collected mesh was gathered for.
    BLEntity* entity = s_pCurrentEntity;
    BLUnit* unit = entity ? nullptr : s_pCurrentUnit;
    if (!entity && !unit)
        entity = static_cast<BLEntity*>(Zelkor::ZKObjectX::GetUserData());
    const bool hasObject = entity || unit;
    const bool receiver = entity ? entity->m_bShadowReceiver
                          : unit ? unit->m_bShadowReceiver
                                 : true;
    const Zelkor::ZKBoundingBox* box = entity && entity->m_pEntity
                                           ? entity->m_pEntity->GetBoundingBox()
                                       : unit ? unit->GetBoundingBox()
                                              : nullptr;
    float distance = 0.0f, halfExtent = 0.0f;
    if (box) {
        const D3DXVECTOR3 centre = (box->Min + box->Max) * 0.5f;
        const D3DXVECTOR3 half = (box->Max - box->Min) * 0.5f;
        const D3DXVECTOR3 offset = centre - CameraPosition();
        distance = D3DXVec3Length(&offset);
        halfExtent = std::max({std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)});
    } else if (unit) {
        const D3DXVECTOR3 offset = unit->GetPosition() - CameraPosition();
        distance = D3DXVec3Length(&offset);
    }
    const ShaderFlags flags = ShaderFlagsFor(g_GameSettings.r_ShadowQuality, hasObject, receiver,
                                             distance, g_GameSettings.r_ShaderLODDist, halfExtent);
    const BOOL shadow = flags.ShadowMapping ? TRUE : FALSE;
    const BOOL normal = flags.NormalMapping ? TRUE : FALSE;
    SetWorldEffectValue(app, app.m_EffectParams.ShadowMapping, &shadow, sizeof shadow);
    if (!flags.NormalMapping)
        SetWorldEffectValue(app, app.m_EffectParams.NormalMapping, &normal, sizeof normal);
}

bool BLGameApplication::IsMissionOverlayOn() const {
    if (IsNetGame() && !IsServer())
        return true;
    return m_bMissionLoaded;
}

void BLGameApplication::RenderReflectedScene() {
    if (!ZK.Device)
        return;
    // Through the engine's caches: a state set behind them is never sent again
    // by the next element that asks for the cached value (the interface's
    // quads would keep the depth test).
    ZK.SetRenderState(D3DRS_ZENABLE, TRUE);
    ZK.SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    m_SceneLights.Transform();
    if (m_pSky)
        m_pSky->Render(true);
    Trace("ReflectedSky");
    if (g_GameSettings.r_WaterQuality <= 0)
        return;
    ZK.SetRenderState(D3DRS_CLIPPLANEENABLE, D3DCLIPPLANE0);
    // The mirrored camera sees other patches than the frame's own.
    if (g_pBLTerrain)
        g_pBLTerrain->Render(1, m_fFrameTime, 1);
    ZK.SetTechniqueOverrideName("RenderSimple");
    {
        GatheredModels mirrored;
        for (BLUnit* unit : m_Units)
            if (unit->GetOwnership() != BLOwnership::Outside) {
                s_pCurrentUnit = unit;
                unit->Render(1, m_fFrameTime);
            }
    }
    s_pCurrentUnit = nullptr;
    // The scenery the water mirrors (a bridge, the trees on the bank).
    for (BLObject* object : m_SceneObjects) {
        if (IsSceneMarkerObject(object))
            continue;
        for (BLEntity* entity : object->m_Entities)
            if (entity->m_bNeedWaterMirror) {
                s_pCurrentEntity = entity;
                entity->Render(1);
            }
    }
    s_pCurrentEntity = nullptr;
    ZK.SetTechniqueOverrideName(nullptr);
    // The frame's own draws after the reflection must not be cut.
    ZK.SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
    Trace("ReflectedWorld");
}

void BLGameApplication::RenderShadowMapCasters(int) {
    ZK.SetTechniqueOverrideName("RenderShadowMap");
    s_pCurrentUnit = nullptr;
    s_pCurrentEntity = nullptr;
    if (g_pBLTerrain && g_pBLTerrain->m_pTerrain)
        g_pBLTerrain->m_pTerrain->Update();
    // Each caster receives shadows in the frame when its model carries the
    // late-list mark.
    if (g_pGameApp)
        for (BLObject* object : g_pGameApp->m_SceneObjects) {
            if (IsSceneMarkerObject(object))
                continue;
            for (BLEntity* entity : object->m_Entities)
                if (entity->m_bShadowCaster) {
                    entity->Render(2);
                    entity->m_bShadowReceiver = HasLateListMark(entity->m_pEntity);
                }
        }
    if (g_pGameApp) {
        GatheredModels casters;
        for (BLUnit* unit : g_pGameApp->m_Units)
            if (unit->m_bShadowCaster && unit->GetOwnership() != BLOwnership::Outside) {
                unit->Render(2, g_pGameApp->m_fFrameTime);
                unit->m_bShadowReceiver = HasLateListMark(UnitModelElement(unit));
            }
    }
    ZK.SetTechniqueOverrideName(nullptr);
}
