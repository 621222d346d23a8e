// The strategic camera's placement, easing, limits and shake.
#include "Presentation/Camera/BL_StrategicCamera.h"

#include <cmath>

#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Base/BL_GameState.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "World/Effects/SE_PositionedObject.h"
#include "World/Environment/BL_Terrain.h"
#include "Presentation/Input/BL_Gamepad.h"
#include "Presentation/Input/BL_Input.h"
#include "Presentation/Overlay/BL_Selection.h"

using Zelkor::ZK;

namespace {

// Keeps a wanted and a current value for target, footprint, yaw and pitch, and eases the current
// ones towards the wanted ones as frames pass. Input, flights and a followed unit change the
// wanted values; Place then computes the engine camera's position from the current ones.
// UpdateCamera runs this in order: input or flight, target easing, shake or placement, map limits.
// The cosine and sine of the pitch are cached and must change together with it, as must the four
// scroll directions with the yaw.
constexpr float DegToRad = 3.14159265358979f / 180.0f;
// 10 and 170 degrees in radians.
constexpr float MinFOV = 0.1745329f, MaxFOV = 2.967f;

// Directions of the shake, multiplied by its strength. UpdateCamera wraps its index at 16, which
// must stay the length of this table.
const D3DXVECTOR3 ShakeOffsets[16] = {
    {1, 0, 0},        {0, 1, 0},        {-1, 0, 0},       {0.5f, 0, 0.5f},
    {0.5f, 0.5f, 0},  {0, -1, 0},       {0, 0, -0.5f},    {0, 0, 1},
    {0.5f, -0.5f, 0}, {0, -0.5f, 0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, -0.5f},
    {0, 0, 1},        {0, 0.5f, -0.5f}, {0.5f, 0, 0.5f},  {0, 0, 0},
};
// One cycle through the offsets shared by every camera.
int g_ShakeIndex = 0;

// Without a game state the camera behaves as in the game, not as in the editor.
bool InGameMode() {
    return !g_pGameState || g_pGameState->EditorMode() == 0;
}

namespace BLStrategicCameraFile {

// The result is above zero, since UpdateCamera divides by it to turn ticks into seconds.
float TicksPerSecond() {
    return g_pBLTimer && g_pBLTimer->m_fTicksPerSecond > 0.0f ? g_pBLTimer->m_fTicksPerSecond
                                                              : 60.0f;
}

} // namespace BLStrategicCameraFile

bool KeyHeld(int code) {
    return g_pBLInput && g_pBLInput->m_KeyDown[code];
}

// value eases towards wanted by gap x ticks x 0.2, never past it, and
// straight to it within snap. True when it changed.
bool Ease(float& value, float wanted, float ticks, float snap) {
    // With a gap of 10 and one tick the value moves by 2, then by 1.6, and so on. From 5 ticks on
    // the step would reach or pass the goal, so the value lands on it. The snap ends an approach
    // that would otherwise get ever slower.
    const float gap = wanted - value;
    if (gap == 0.0f)
        return false;
    const float step = gap * ticks * 0.2f;
    if (std::fabs(gap) <= snap || std::fabs(step) >= std::fabs(gap))
        value = wanted;
    else
        value += step;
    return true;
}

} // namespace

BLStrategicCamera::BLStrategicCamera(const std::string& name) : BLCamera(name) {
    m_strType = "RTS_Strategic";
    m_iMovementKind = 1;
    m_iNormalMode = 1;
    m_fAngleSpeed = 0.05f;
    m_fWorldSize = 32768.0f;
    // Screen size serves as the edge limits until UpdateCamera finds usable mouse bounds.
    m_fRightBound = float(g_GameSettings.r_ScreenWidth - 1);
    m_fBottomBound = float(g_GameSettings.r_ScreenHeight - 1);
    m_fCosPitch = std::cos(m_fPitch * DegToRad);
    m_fSinPitch = std::sin(m_fPitch * DegToRad);
    if (m_pCamera) {
        m_pCamera->SetMode(1);
        m_pCamera->SetUpVector(D3DXVECTOR3(0, 1, 0));
        m_pCamera->SetNearClip(1.0f);
        m_pCamera->SetFarClip(65000.0f);
    }
}

float BLStrategicCamera::Scroll(float ticks) const {
    return ticks * m_fScrollSpeed * g_GameSettings.g_ScrollSpeed;
}

// Without a terrain the ground lies at 0; water counts where the scene reports it above that
// ground.
float BLStrategicCamera::GroundHeight(float x, float z) {
    float ground = g_pBLTerrain ? g_pBLTerrain->GetHeight(x, z) : 0.0f;
    float water = 0.0f;
    if (g_pWorldScene && g_pWorldScene->WaterHeightAt(D3DXVECTOR3(x, 0.0f, z), &water) &&
        water > ground)
        ground = water;
    return ground;
}

// Must run after a change of yaw, or scrolling would follow the old heading. Yaw 0 gives forward
// (0, 0, 1) and left (-1, 0, 0); yaw 90 gives forward (1, 0, 0) and left (0, 0, 1). All four are
// horizontal unit vectors, so scrolling leaves the height alone.
void BLStrategicCamera::UpdateDirections() {
    const float yaw = m_fYaw * DegToRad;
    m_vForward = D3DXVECTOR3(std::sin(yaw), 0.0f, std::cos(yaw));
    m_vBackward = -m_vForward;
    m_vLeft = D3DXVECTOR3(-std::cos(yaw), 0.0f, std::sin(yaw));
    m_vRight = -m_vLeft;
}

TXMLNode* BLStrategicCamera::Save(TXMLNode* parent) {
    TXMLNode* element = BLCamera::Save(parent);
    // The current values are written, so a save in the middle of easing keeps the view as it is
    // then, not the one it is heading for.
    element->AddChildFloat("Footprint", m_fFootprint);
    element->AddChildFloat("AngleVertical", m_fPitch);
    element->AddChildFloat("AngleHorizontal", m_fYaw);
    element->AddChildFloat("MinZoomFactor", m_fZoomMin);
    element->AddChildFloat("MaxZoomFactor", m_fZoomMax);
    element->AddChildFloat("MinX", MinX);
    element->AddChildFloat("MinY", MinY);
    element->AddChildFloat("MaxX", MaxX);
    element->AddChildFloat("MaxY", MaxY);
    return element;
}

// A null node changes nothing, and a missing child keeps the value the camera already has. The
// current values are set equal to the wanted ones, so the loaded view appears at once without
// easing.
void BLStrategicCamera::Load(TXMLNode* node) {
    if (!node)
        return;
    BLCamera::Load(node);
    m_fWantedFootprint = node->GetChildFloat("Footprint", m_fWantedFootprint);
    m_fPitch = node->GetChildFloat("AngleVertical", m_fPitch);
    m_fYaw = node->GetChildFloat("AngleHorizontal", m_fYaw);
    m_fZoomMin = node->GetChildFloat("MinZoomFactor", m_fZoomMin);
    m_fZoomMax = node->GetChildFloat("MaxZoomFactor", m_fZoomMax);
    MinX = node->GetChildFloat("MinX", MinX);
    MinY = node->GetChildFloat("MinY", MinY);
    MaxX = node->GetChildFloat("MaxX", MaxX);
    MaxY = node->GetChildFloat("MaxY", MaxY);
    // A file's angles and distances are taken only where the placement can
    // use them: a pitch of 90 degrees would divide by a zero cosine.
    auto finiteOr = [](float value, float fallback) {
        return std::isfinite(value) ? value : fallback;
    };
    m_fWantedFootprint = finiteOr(m_fWantedFootprint, 2932.0f);
    m_fPitch = std::fmax(-89.0f, std::fmin(finiteOr(m_fPitch, 45.0f), 89.0f));
    m_fYaw = finiteOr(m_fYaw, 0.0f);
    // Comes after the limits are read, because SetTarget clamps against them.
    SetTarget(
        node->GetChildVector3("Target", m_vWantedTarget.x, m_vWantedTarget.y, m_vWantedTarget.z));
    // Recomputed from the clamped pitch, before Place divides by the cosine.
    m_fCosPitch = std::cos(m_fPitch * DegToRad);
    m_fSinPitch = std::sin(m_fPitch * DegToRad);
    m_vCurrentTarget = m_vWantedTarget;
    UpdateDirections();
    m_fWantedYaw = m_fYaw;
    m_fWantedPitch = m_fPitch;
    m_fFootprint = m_fWantedFootprint;
    m_fYawAtLoad = m_fWantedYaw;
    m_fPitchAtLoad = m_fWantedPitch;
    m_fFootprintAtLoad = m_fWantedFootprint;
    MinX = std::fmax(MinX, 0.0f);
    MinY = std::fmax(MinY, 0.0f);
    if (g_pBLTerrain) {
        // The terrain's side length limits both axes, with the width used for depth too.
        const float size = float(g_pBLTerrain->WorldScale()) * float(g_pBLTerrain->GridWidth());
        MaxX = std::fmin(MaxX, size);
        MaxY = std::fmin(MaxY, size);
    }
    Place();
}

void BLStrategicCamera::Reset() {
    ApplyShadowSettings();
    if (g_pBLTerrain)
        m_fWorldSize = float(g_pBLTerrain->WorldScale()) * float(g_pBLTerrain->GridWidth());
    // Starts from where the engine camera looks now, clamped to the map; the copy below prevents a
    // glide there.
    SetTarget(m_pCamera->Target);
    m_vCurrentTarget = m_vWantedTarget;
    Place();
}

// Puts a point on or beyond a limit one unit inside it: with MinX = 0, x = -50 becomes 1. MinY and
// MaxY limit z, and the height is left as given. MoveBy and JumpTo write the wanted target without
// this clamp.
void BLStrategicCamera::SetTarget(const D3DXVECTOR3& point) {
    m_vWantedTarget = point;
    if (m_vWantedTarget.x <= MinX)
        m_vWantedTarget.x = MinX + 1.0f;
    if (m_vWantedTarget.x >= MaxX)
        m_vWantedTarget.x = MaxX - 1.0f;
    if (m_vWantedTarget.z <= MinY)
        m_vWantedTarget.z = MinY + 1.0f;
    if (m_vWantedTarget.z >= MaxY)
        m_vWantedTarget.z = MaxY - 1.0f;
}

void BLStrategicCamera::JumpTo(const D3DXVECTOR3& point) {
    const D3DXVECTOR3& target = m_pCamera->Target;
    // The wanted target is shifted by the way from the camera's target to the point, so a lead it
    // had is kept: wanted 110, target 100 and point 500 give 510.
    m_vWantedTarget.x += point.x - target.x;
    m_vWantedTarget.z += point.z - target.z;
    m_vWantedTarget.y =
        g_pBLTerrain ? g_pBLTerrain->GetHeight(m_vWantedTarget.x, m_vWantedTarget.z) : 0.0f;
    m_vCurrentTarget = m_vWantedTarget;
    Place();
}

void BLStrategicCamera::FlyTo(const D3DXVECTOR3& point, float speed) {
    // The lock is set for an immediate jump too and keeps the player's control off until SetLocked
    // clears it.
    m_iLocked = 1;
    if (speed == 0.0f) {
        JumpTo(point);
        return;
    }
    const D3DXVECTOR3& target = m_pCamera->Target;
    m_fFlySpeed = speed;
    // The flight is horizontal: the destination takes the target's height, and the direction has
    // no y part, so the speed is ground distance per tick.
    m_vFlyDestination = D3DXVECTOR3(point.x, target.y, point.z);
    D3DXVECTOR3 direction(point.x - target.x, 0.0f, point.z - target.z);
    D3DXVec3Normalize(&m_vFlyDirection, &direction);
    m_bFlying = true;
}

void BLStrategicCamera::Zoom(float amount, float ticks) {
    m_fWantedFootprint += m_fDollySpeed * amount * ticks;
    // This clamps the wanted footprint alone; Place still uses the current one, and PlayerControl
    // closes the gap over the next frames.
    m_fWantedFootprint = std::fmax(m_fZoomMin, std::fmin(m_fWantedFootprint, m_fZoomMax));
    Place();
}

void BLStrategicCamera::PitchUp(float ticks) {
    // At the initial angle speed of 0.05 this is 0.4 degrees per tick. A larger pitch lifts the
    // camera and looks down more steeply.
    m_fWantedPitch = std::fmin(m_fWantedPitch + m_fAngleSpeed * ticks * 8.0f, m_fMaxPitch);
}

void BLStrategicCamera::PitchDown(float ticks) {
    m_fWantedPitch = std::fmax(m_fWantedPitch - m_fAngleSpeed * ticks * 8.0f, m_fMinPitch);
}

void BLStrategicCamera::Shake(float strength, float seconds) {
    // A new shake replaces the strength and time of a running one; they do not add up.
    m_fShakeStrength = strength;
    m_fShakeTime = seconds;
    BLCamera::Shake(strength, seconds);
}

void BLStrategicCamera::Place() {
    // Footprint times the tangent of the pitch: at 45 degrees a footprint of 2932 gives a height
    // of 2932. The cosine must not be zero.
    const float height = m_fFootprint / m_fCosPitch * m_fSinPitch;
    D3DXVECTOR3 position;
    position.y = m_vCurrentTarget.y + height;
    // Above the ceiling, camera and target sink by the same amount, which keeps the angle: at
    // 500300 both go down by 300.
    if (position.y > 500000.0f) {
        const float excess = position.y - 500000.0f;
        position.y -= excess;
        m_vCurrentTarget.y -= excess;
    }
    const float yaw = m_fYaw * DegToRad;
    // The camera stands one footprint behind the target, against the forward direction.
    position.x = m_vCurrentTarget.x - std::sin(yaw) * m_fFootprint;
    position.z = m_vCurrentTarget.z - std::cos(yaw) * m_fFootprint;
    const D3DXVECTOR3 toTarget = m_vCurrentTarget - position;
    // Measured before the ground clearance below can raise the camera.
    m_fDistance = D3DXVec3Length(&toTarget);
    // At least 200 above ground or water. Raising the camera here makes the view steeper than
    // m_fPitch says, without changing the stored pitch.
    position.y = std::fmax(position.y, GroundHeight(position.x, position.z) + 200.0f);
    m_pCamera->SetTarget(m_vCurrentTarget);
    m_pCamera->SetPosition(position);
}

// The result does not report scrolling: that moves the wanted target, and UpdateCamera sees it as
// a gap to the current one.
bool BLStrategicCamera::PlayerControl(float t) {
    const BLInput* input = g_pBLInput;
    const float x = input ? input->m_vMousePosition.x : 0.0f;
    const float y = input ? input->m_vMousePosition.y : 0.0f;
    const bool shift = input && input->m_bShift;
    const bool leftShift = KeyHeld(BLKey::LeftShift);
    const float m = m_fEdgeMargin;
    const float W = m_fRightBound, H = m_fBottomBound;
    bool pitchWentDown = false;
    bool changed = false;

    // Screen edges (only while a cursor position is known).
    if (input) {
        // The four edges are tested separately, so a cursor in a corner scrolls along both axes.
        if (x <= m) {
            if (shift)
                m_fWantedYaw += m_fAngleSpeed * t * 0.8f;
            else
                MoveLeft(t);
        }
        // In the game a cursor beyond the right bound still scrolls; in the editor it must lie
        // within it.
        if (x >= W - m && (InGameMode() || x <= W)) {
            if (shift)
                m_fWantedYaw -= m_fAngleSpeed * t * 0.8f;
            else
                MoveRight(t);
        }
        if (y <= m) {
            if (leftShift)
                PitchUp(t);
            else
                MoveForward(t);
        }
        if (y >= H - m) {
            if (leftShift) {
                PitchDown(t);
                // Remembered for the ground check at the end, which refuses a new pitch just when
                // the player is lowering the camera.
                pitchWentDown = true;
            } else {
                MoveBackward(t);
            }
        }
    }

    // Wheel.
    const float d = input ? input->m_fWheelDelta : 0.0f;
    // With left Shift, Ctrl or Alt held the wheel does not zoom. Zoom places the camera itself, so
    // changed stays as it is.
    if (d != 0.0f && !leftShift && !KeyHeld(BLKey::LeftCtrl) && !KeyHeld(BLKey::LeftAlt))
        Zoom(d, t);
    if (d != 0.0f && g_GameSettings.DebugKeysEnabled && InGameMode() && KeyHeld(BLKey::LeftCtrl)) {
        const float fov = m_pCamera->FieldOfView + d * 0.01f * t * DegToRad;
        m_pCamera->SetFieldOfView(std::fmax(MinFOV, std::fmin(fov, MaxFOV)));
        changed = true;
    }

    // Middle button: turn and pitch by the cursor's offset from the centre.
    if (input && ZK.Input.Mouse.GetMouseButton(2)) {
        const float cx = float(g_GameSettings.r_ScreenWidth) * 0.5f;
        const float cy = float(g_GameSettings.r_ScreenHeight) * 0.5f;
        // The first frame of a press just centres the cursor; using its offset then would make the
        // view jump by wherever the cursor happened to be.
        if (m_bMiddleDrag) {
            const float dx = cx - x, dy = cy - y;
            // An offset of 100 pixels at one tick and angle speed 0.05 turns by 100 x 0.2 x 0.05 x
            // 0.8 = 0.8 degrees. The same offset in y pitches by 8 degrees, through the factor 8
            // in PitchUp and PitchDown.
            m_fWantedYaw += dx * t * 0.2f * m_fAngleSpeed * 0.8f;
            if (dy > 0.0f)
                PitchUp(dy * t * 0.2f);
            else if (dy < 0.0f) {
                PitchDown(-dy * t * 0.2f);
                pitchWentDown = true;
            }
        }
        ZK.Input.Mouse.SetMousePosition(int(cx), int(cy));
        m_bMiddleDrag = true;
    } else {
        m_bMiddleDrag = false;
    }

    // Easing.
    changed |= Ease(m_fFootprint, m_fWantedFootprint, t, 1.0f);
    // Yaw and footprint are eased before the pitch, because its ground check computes the camera
    // position from both.
    if (Ease(m_fYaw, m_fWantedYaw, t, 0.001f)) {
        UpdateDirections();
        changed = true;
    }
    // Eased in a copy, so that the step can still be refused.
    float pitch = m_fPitch;
    if (Ease(pitch, m_fWantedPitch, t, 0.01f)) {
        // A lower pitch must keep the camera more than 200 above the ground.
        const float c = std::cos(pitch * DegToRad), s = std::sin(pitch * DegToRad);
        const float yaw = m_fYaw * DegToRad;
        // The same geometry as in Place, but with the new pitch.
        const float cameraY = m_vCurrentTarget.y + m_fFootprint / c * s;
        const float cameraX = m_vCurrentTarget.x - std::sin(yaw) * m_fFootprint;
        const float cameraZ = m_vCurrentTarget.z - std::cos(yaw) * m_fFootprint;
        const float ground = g_pBLTerrain ? g_pBLTerrain->GetHeight(cameraX, cameraZ) : 0.0f;
        // A pitch change that does not come from the player lowering the camera is accepted even
        // near the ground; Place then lifts the camera.
        if (cameraY - ground > 200.0f || !pitchWentDown) {
            m_fPitch = pitch;
            m_fCosPitch = c;
            m_fSinPitch = s;
            changed = true;
        } else {
            // Drops the rest of the wanted turn, or the easing would try the refused pitch again
            // in later frames.
            m_fWantedPitch = m_fPitch;
        }
    }
    return changed;
}

void BLStrategicCamera::UpdateCamera(float t) {
    if (m_pPlayingPath) {
        BLCamera::UpdateCamera(t);
        return;
    }
    const RECT& bounds = ZK.Input.Mouse.GetBounds();
    // Empty bounds are ignored, and the last usable limits stay.
    if (bounds.right > bounds.left && bounds.bottom > bounds.top) {
        m_fRightBound = float(bounds.right - 1);
        m_fBottomBound = float(bounds.bottom - 1);
    }
    bool changed = false;
    if (m_bFlying) {
        const D3DXVECTOR3 step = m_vFlyDirection * t * m_fFlySpeed;
        const D3DXVECTOR3 next = m_pCamera->Target + step;
        // A positive dot product means that the next step would pass the destination: target 90,
        // step 20 and destination 100 leave 10 beyond, so the flight ends and the step is dropped.
        // The test uses the camera's target, which trails the wanted one that MoveBy shifts.
        const D3DXVECTOR3 beyond(next.x - m_vFlyDestination.x, 0.0f, next.z - m_vFlyDestination.z);
        if (D3DXVec3Dot(&beyond, &m_vFlyDirection) > 0.0f) {
            m_bFlying = false; // the lock stays for whoever started the flight
        } else {
            MoveBy(step);
            changed = true;
        }
    } else {
        const bool mainMenu = g_GameSettings.IsMainMenu && InGameMode();
        const bool framing = g_pBLSelection && g_pBLSelection->m_bFrameActive;
        // Behind the in-game menu the view stays as the player left it.
        const bool menu = g_pBLInput && g_pBLInput->IngameMenuOpen();
        if (!m_iLocked && !mainMenu && !framing && !menu)
            changed |= PlayerControl(t);
    }

    // A followed unit overwrites whatever scrolling or a flight did to the wanted target.
    // Otherwise the target is kept on the ground or water under it.
    if (m_pFollowedUnit)
        m_vWantedTarget = m_pFollowedUnit->GetPosition();
    else
        m_vWantedTarget.y = GroundHeight(m_vWantedTarget.x, m_vWantedTarget.z);

    const D3DXVECTOR3 gap = m_vWantedTarget - m_vCurrentTarget;
    const float distance = D3DXVec3Length(&gap);
    if (distance > 5.0f) {
        // At the initial rate of 0.1 a gap of 100 closes by 10 in one tick; from 10 ticks on the
        // target is reached at once. Gaps of 5 or less are closed directly below.
        const float move = m_fFollowRate * distance * t;
        if (move >= distance)
            m_vCurrentTarget = m_vWantedTarget;
        else
            m_vCurrentTarget += gap / distance * move;
        changed = true;
    } else if (distance > 0.0f) {
        m_vCurrentTarget = m_vWantedTarget;
        changed = true;
    }

    if (m_fShakeTime > 0.0f) {
        // Position and target get the same offset, so the picture shifts without turning.
        const D3DXVECTOR3 offset = ShakeOffsets[g_ShakeIndex] * m_fShakeStrength;
        g_ShakeIndex = (g_ShakeIndex + 1) % 16;
        m_pCamera->SetPosition(m_pCamera->Position + offset);
        m_pCamera->SetTarget(m_pCamera->Target + offset);
        // t is in ticks, the shake time in seconds: at 60 ticks per second one tick takes off
        // 1/60.
        m_fShakeTime -= t / BLStrategicCameraFile::TicksPerSecond();
        if (m_fShakeTime <= 0.0f) {
            m_fShakeTime = 0.0f;
            BLGamepad::SetVibration(XINPUT_VIBRATION{0, 0});
            // The offsets were added to the camera where it stood, so they pile up during the
            // shake. This placement removes them and catches up with movement made meanwhile.
            Place();
        }
    } else if (changed) {
        Place();
    }

    // The limits act on the wanted target after placement, so the camera eases back from the next
    // frame on. In the editor the target may leave the map.
    if (InGameMode()) {
        D3DXVECTOR3& w = m_vWantedTarget;
        if (w.x < MinX)
            w.x = MinX + 0.1f;
        else if (w.x >= MaxX)
            w.x = MaxX - 0.1f;
        // The near limit holds for the target minus the footprint, which is the camera's own z at
        // yaw 0: with MinY = 0 and a footprint of 3000, z = 2000 becomes 3000.1.
        if (w.z - m_fFootprint < MinY)
            w.z = MinY + 0.1f + m_fFootprint;
        else if (w.z >= MaxY)
            w.z = MaxY - 0.1f;
    }
    BLCamera::UpdateCamera(t);
}

void BLStrategicCamera::DrawDebugInfo() {
    // Without an input object zeros are shown.
    const float x = g_pBLInput ? g_pBLInput->m_vMousePosition.x : 0.0f;
    const float y = g_pBLInput ? g_pBLInput->m_vMousePosition.y : 0.0f;
    const float wheel = g_pBLInput ? g_pBLInput->m_fWheel : 0.0f;
    ZK.Graphics.SetTextForeground(0xFFFFFFFFu);
    ZK.Graphics.printf(10, g_GameSettings.r_ScreenHeight - 400,
                       "Mouse Pos: (%.0f ; %.0f) Wheel: %f", double(x), double(y), double(wheel));
}

// Must run before the next UpdateCamera once the unit is gone, since that calls GetPosition on the
// stored pointer. The unit itself is just compared here, not used.
void BLStrategicCamera::StopFollowing(const SEPositionedObject* unit) {
    if (!g_pWorldScene || !unit)
        return;
    for (BLCamera* camera : g_pWorldScene->Cameras())
        if (auto* strategic = dynamic_cast<BLStrategicCamera*>(camera))
            if (strategic->m_pFollowedUnit == unit)
                strategic->m_pFollowedUnit = nullptr;
    // The scene's current camera is checked separately, so it need not be in the list. The cast
    // gives null for other kinds of camera and for no camera.
    if (auto* strategic = dynamic_cast<BLStrategicCamera*>(g_pWorldScene->Camera()))
        if (strategic->m_pFollowedUnit == unit)
            strategic->m_pFollowedUnit = nullptr;
}
