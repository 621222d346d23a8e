// The camera base: its engine camera, its scene element, path playback and
// the shadow map's light that follows what the camera looks at.
#include "Presentation/Camera/BL_Camera.h"

#include <cmath>

#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Base/BL_GameState.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Core/Scene/ZK_Light.h"
#include "Presentation/Camera/BL_CameraPath.h"
#include "World/Environment/BL_Light.h"
#include "World/Environment/BL_Terrain.h"
#include "Presentation/Input/BL_Gamepad.h"
#include "Presentation/Input/BL_Input.h"
#include "Presentation/Overlay/BL_Selection.h"

using Zelkor::ZK;

namespace {

constexpr float RadToDeg = 180.0f / 3.14159265358979f;

bool InGameMode() {
    return !g_pGameState || g_pGameState->EditorMode() == 0;
}

float ScreenWidth() {
    return float(g_GameSettings.r_ScreenWidth);
}
float ScreenHeight() {
    return float(g_GameSettings.r_ScreenHeight);
}

} // namespace

// ---- BLShadow -----------------------------------------------------------------------------

void BLShadow::Render() {
    ZK.ShadowMapEngine.RenderShadowMap();
}

// Without a sun, its engine light or an engine camera, the shadow keeps its last light and field
// of view.
void BLShadow::Update(const BLCamera& camera) {
    const auto* sun = g_pWorldScene ? g_pWorldScene->SunLight() : nullptr;
    const Zelkor::ZKCamera* view = camera.m_pCamera;
    if (!sun || !sun->m_pLight || !view)
        return;
    // The light's direction runs from the sun to the ground, so its negative leads back to the
    // sun: direction (0.6, -0.8, 0) gives the offset (-12000, 16000, 0).
    const D3DXVECTOR3 offset = -sun->m_pLight->Direction * 20000.0f;
    const D3DXVECTOR3 focus = camera.m_iMovementKind == 1 ? view->Target : view->Position;
    D3DXVECTOR3 light(focus.x + offset.x, 0.0f, focus.z + offset.z);
    // The ground is sampled under the light and serves the target as well, so the two differ in
    // height by exactly offset.y and the line between them keeps the sun's angle.
    const float ground = g_pBLTerrain ? g_pBLTerrain->GetHeight(light.x, light.z) : 0.0f;
    light.y = offset.y + ground;
    // A light straight above its target would leave the light's view without a direction.
    if (light.x == focus.x && light.z == focus.z)
        light.z += 10.0f;
    const D3DXVECTOR3 target(focus.x, ground, focus.z);
    ZK.ShadowMapEngine.SetLightPosition(light);
    ZK.ShadowMapEngine.SetLightTarget(target);

    if (camera.m_pPlayingPath) {
        m_fShadowFOV = 10000.0f;
        return;
    }
    D3DXVECTOR3 bottom;
    // The distance from the target to the ground at the middle of the screen's bottom edge serves
    // as a radius, so 1500 units give a field of 3000. When no ground point is found, the last
    // value stays.
    if (BL_Util::ScreenToGroundPlane(int(ScreenWidth() * 0.5f), int(ScreenHeight()), 60000.0f,
                                     bottom)) {
        const D3DXVECTOR3 d = bottom - target;
        m_fShadowFOV = 2.0f * D3DXVec3Length(&d);
    }
}

// Hands the engine the field of view that Update stored; Update itself sends only the light's
// position and target.
void BLShadow::Apply() {
    ZK.ShadowMapEngine.SetLightRange(100.0f, 30000.0f);
    ZK.ShadowMapEngine.SetFOV(m_fShadowFOV);
    ZK.ShadowMapEngine.SetZBias(0.0000675f);
    ZK.ShadowMapEngine.SplitCount = 1;
}

// ---- BLCamera -----------------------------------------------------------------------------

BLCamera::BLCamera(const std::string& name) : m_strName(name) {
    m_pCamera =
        static_cast<Zelkor::ZKCamera*>(ZK.CreateResource(name.c_str(), Zelkor::ZK_RESOURCE_CAMERA));
    // The height check keeps a missing screen size from dividing by zero; 1024 by 768 gives 1.33.
    if (m_pCamera && ScreenHeight() > 0.0f)
        m_pCamera->SetAspectRatio(ScreenWidth() / ScreenHeight());
    m_pShadow = new BLShadow;
}

BLCamera::~BLCamera() {
    delete m_pShadow;
    if (m_pCamera) {
        // The engine's current camera is cleared first, or it would point at a deleted resource.
        if (ZK.CurrentCamera == m_pCamera)
            ZK.CurrentCamera = nullptr;
        ZK.DeleteResource(m_pCamera);
    }
}

TXMLNode* BLCamera::Save(TXMLNode* parent) {
    TXMLNode* element = parent->AddChildAttribute("Camera", "Name", m_strName);
    element->SetAttribute("Type", m_strType);
    const Zelkor::ZKCamera& c = *m_pCamera;
    element->AddChildVector3("Position", c.Position);
    element->AddChildVector3("Target", c.Target);
    element->AddChildVector3("Up", c.UpVector);
    element->AddChildFloat("NearClip", c.NearClip);
    element->AddChildFloat("FarClip", c.FarClip);
    element->AddChildFloat("FieldOfView", c.FieldOfView);
    element->AddChildInt("Mode", c.Mode);
    element->AddChildInt("Flags", c.Loop);
    element->AddChildFloat("ScrollSpeed", m_fScrollSpeed);
    element->AddChildFloat("DollySpeed", m_fDollySpeed);
    return element;
}

// Every current value is passed as the default, so an element the node lacks leaves its setting
// alone. Position, Target and Up are not read here.
void BLCamera::Load(TXMLNode* node) {
    if (!node)
        return;
    m_strType = node->GetAttribute("Type", m_strType);
    m_strName = node->GetAttribute("Name", m_strName);
    Zelkor::ZKCamera& c = *m_pCamera;
    c.NearClip = node->GetChildFloat("NearClip", c.NearClip);
    c.FarClip = node->GetChildFloat("FarClip", c.FarClip);
    c.FieldOfView = node->GetChildFloat("FieldOfView", c.FieldOfView);
    c.Mode = node->GetChildInt("Mode", c.Mode);
    c.Loop = std::uint8_t(node->GetChildInt("Flags", c.Loop));
    m_fScrollSpeed = node->GetChildFloat("ScrollSpeed", m_fScrollSpeed);
    m_fDollySpeed = node->GetChildFloat("DollySpeed", m_fDollySpeed);
}

void BLCamera::Reset() {
    ApplyShadowSettings();
}

void BLCamera::ApplyShadowSettings() {
    m_pShadow->Apply();
}

void BLCamera::Activate() {
    if (m_pCamera)
        m_pCamera->SetActive();
    ApplyShadowSettings();
}

void BLCamera::SetFromMatrix(const D3DXMATRIX& m) {
    // The rows are right, up, forward and position, so the target is placed one forward vector
    // ahead of the position.
    const D3DXVECTOR3 right(m._11, m._12, m._13), up(m._21, m._22, m._23);
    const D3DXVECTOR3 forward(m._31, m._32, m._33), position(m._41, m._42, m._43);
    m_pCamera->SetPosition(position);
    m_pCamera->SetUpVector(up);
    m_pCamera->SetTarget(position + forward);
    // Rounding can push forward.y just past 1, where asin gives NaN, hence the clamp. A level
    // forward of (0, 0, 1) gives pitch 0 and yaw 180.
    const float pitch = std::asin(std::fmax(-1.0f, std::fmin(1.0f, forward.y))) * RadToDeg;
    const float yaw = std::atan2(forward.x, forward.z) * RadToDeg + 180.0f;
    const float roll = std::atan2(right.y, up.y) * RadToDeg;
    m_pCamera->SetRotation(D3DXVECTOR3(pitch, yaw, roll));
}

// Saves the view that UpdateCamera restores at the end, so it must not be called while a path
// plays: the view saved then would be one from mid-path. The path is borrowed, not deleted here,
// and goes on from wherever its playback stands.
void BLCamera::StartCameraPath(BLCameraPath* path) {
    m_vSavedPosition = m_pCamera->Position;
    m_vSavedTarget = m_pCamera->Target;
    m_vSavedUp = m_pCamera->UpVector;
    m_vSavedRotation = m_pCamera->Rotation;
    m_pPlayingPath = path;
    if (InGameMode()) {
        if (g_pBLInput)
            g_pBLInput->m_bEnabled = false;
        if (g_pBLSelection)
            g_pBLSelection->SetEnabled(false, false);
    }
}

// Both arguments are ignored here: the pad gets the same vibration for every shake.
void BLCamera::Shake(float, float) {
    BLGamepad::ShakeVibration(65535, 32767);
}

void BLCamera::UpdateCamera(float frameTicks) {
    // Runs before the path moves the camera, so the shadow follows the view set before this step.
    m_pShadow->Update(*this);
    if (!m_pPlayingPath)
        return;
    // Advance counts in seconds. Without a usable timer 60 ticks a second are assumed, which also
    // keeps the division from zero: 3 ticks make 0.05 s.
    const float ticksPerSecond =
        g_pBLTimer && g_pBLTimer->m_fTicksPerSecond > 0.0f ? g_pBLTimer->m_fTicksPerSecond : 60.0f;
    if (m_pPlayingPath->Advance(frameTicks / ticksPerSecond)) {
        const D3DXMATRIX& m = m_pPlayingPath->m_CurrentMatrix;
        m_pCamera->SetMode(1);
        m_pCamera->SetFieldOfView(m_pPlayingPath->m_fCurrentFOV);
        m_pCamera->SetUpVector(D3DXVECTOR3(m._21, m._22, m._23));
        const D3DXVECTOR3 position(m._41, m._42, m._43);
        m_pCamera->SetPosition(position);
        m_pCamera->SetTarget(position + D3DXVECTOR3(m._31, m._32, m._33));
        return;
    }
    // Advance returned false, so the path is over: the saved view and the normal mode come back,
    // and in game mode the player's control too.
    m_pCamera->SetPosition(m_vSavedPosition);
    m_pCamera->SetTarget(m_vSavedTarget);
    m_pCamera->SetUpVector(m_vSavedUp);
    m_pCamera->SetRotation(m_vSavedRotation);
    m_pCamera->SetMode(m_iNormalMode);
    if (InGameMode()) {
        if (g_pBLInput)
            g_pBLInput->m_bEnabled = true;
        if (g_pBLSelection)
            g_pBLSelection->SetEnabled(true, true);
    }
    // From here on IsPathRunning is false and an update stops after the shadow.
    m_pPlayingPath = nullptr;
}
