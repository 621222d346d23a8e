// The free camera's flight and its editor help text.
#include "Presentation/Camera/BL_FPSCamera.h"

#include <cmath>

#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Base/BL_GameState.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Presentation/Camera/BL_CameraPath.h"
#include "Presentation/Input/BL_Input.h"

using Zelkor::ZK;

namespace {

// Flies the camera from the mouse and the held keys, and draws the editor's help text in one
// screen column. A frame first turns the rotation angles, then builds a matrix from them and uses
// its rows as axes for the up vector, the movement and the target, so movement follows the heading
// of the same frame. While a path plays, the input part is skipped and the base class alone
// updates the camera.
constexpr float RadToDeg = 180.0f / 3.14159265358979f;
constexpr float DegToRad = 3.14159265358979f / 180.0f;
constexpr std::uint32_t Red = 0xFFFF0000u, White = 0xFFFFFFFFu;

// The code indexes m_KeyDown without a range check, so callers must pass a valid one. Without an
// input object no key counts as held.
bool KeyHeld(int code) {
    return g_pBLInput && g_pBLInput->m_KeyDown[code];
}

// Lines of help text in one column of the screen.
struct HelpColumn {
    long X;
    // The text goes through "%s", so a percent sign in it is printed as it stands.
    void Line(long y, std::uint32_t color, const char* text) const {
        ZK.Graphics.SetTextForeground(color);
        ZK.Graphics.printf(X, y, "%s", text);
    }
    // The format must hold exactly one floating-point conversion, since one double is passed.
    void Value(long y, std::uint32_t color, const char* format, float value) const {
        ZK.Graphics.SetTextForeground(color);
        ZK.Graphics.printf(X, y, format, double(value));
    }
};

} // namespace

BLFPSCamera::BLFPSCamera(const std::string& name) : BLCamera(name) {
    m_strType = "FPS_Shooter";
    m_iMovementKind = 2;
    m_fAngleSpeed = 0.15f;
}

void BLFPSCamera::Reset() {
    ApplyShadowSettings();
    m_iNormalMode = 1;
    m_pCamera->SetMode(1);
    m_pCamera->SetNearClip(1.0f);
    m_pCamera->SetFarClip(32768.0f);
    m_pCamera->SetUpVector(D3DXVECTOR3(0, 1, 0));
    m_pCamera->SetPosition(D3DXVECTOR3(1000, 600, 1000));
    m_pCamera->SetTarget(D3DXVECTOR3(0, 0, 0));
    // Half a turn is added to the yaw as it stands after the calls above. UpdateCamera puts the
    // target at minus the third matrix row, so that row points away from the view.
    m_pCamera->Rotation.y += 180.0f;
    m_pCamera->SetActive();
}

void BLFPSCamera::UpdateCamera(float t) {
    if (!m_pPlayingPath && g_pBLInput) {
        const float g = m_fAngleSpeed * t;
        const int cx = g_GameSettings.r_ScreenWidth / 2, cy = g_GameSettings.r_ScreenHeight / 2;
        D3DXVECTOR3& rotation = m_pCamera->Rotation;
        // The offset from the screen centre is the turn: with the cursor 10 pixels right of it and
        // t = 1, yaw grows by 10 x 0.15 = 1.5.
        rotation.y -= (float(cx) - g_pBLInput->m_vMousePosition.x) * g;
        rotation.x += (float(cy) - g_pBLInput->m_vMousePosition.y) * g;
        if (KeyHeld(16)) // Q
            rotation.z -= 4.0f * g;
        if (KeyHeld(18)) // E
            rotation.z += 4.0f * g;
        // Back to the centre, so that the next offset holds just the new movement; otherwise a
        // resting mouse would keep turning the view.
        ZK.Input.Mouse.SetMousePosition(cx, cy);

        D3DXMATRIX m;
        ZK.MatrixRotate(&m, rotation);
        D3DXVECTOR3 r0(m._11, m._12, m._13), r1(m._21, m._22, m._23), r2(m._31, m._32, m._33);
        // Unit length keeps the speed equal along the three axes and puts the target one unit
        // ahead.
        D3DXVec3Normalize(&r0, &r0);
        D3DXVec3Normalize(&r1, &r1);
        D3DXVec3Normalize(&r2, &r2);
        m_pCamera->SetUpVector(r1);
        const float d = g_pBLInput->m_fWheelDelta;
        if (d != 0.0f) {
            // The wheel counts in hundredths of a degree, the field of view in radians: a delta of
            // 120 at t = 1 adds 1.2 degrees, about 0.021.
            const float fov = m_pCamera->FieldOfView + d * 0.01f * t * DegToRad;
            // Held between 10 and 170 degrees.
            m_pCamera->SetFieldOfView(std::fmax(0.1745329f, std::fmin(fov, 2.967f)));
        }
        float step = t * m_fScrollSpeed;
        if (KeyHeld(BLKey::LeftShift))
            step *= 2.0f;
        // The keys change a copy, so several held keys add up and opposite ones cancel before the
        // camera is moved once.
        D3DXVECTOR3 position = m_pCamera->Position;
        if (KeyHeld(17)) // W
            position -= r2 * step;
        if (KeyHeld(31)) // S
            position += r2 * step;
        if (KeyHeld(30)) // A
            position += r0 * step;
        if (KeyHeld(32)) // D
            position -= r0 * step;
        if (KeyHeld(19)) // R
            position += r1 * step;
        if (KeyHeld(33)) // F
            position -= r1 * step;
        m_pCamera->SetPosition(position);
        m_pCamera->SetTarget(position - r2);
    }
    BLCamera::UpdateCamera(t);
}

void BLFPSCamera::DrawHelp() {
    if (!g_pGameState || g_pGameState->EditorMode() != 3)
        return;
    const HelpColumn text{g_GameSettings.r_ScreenWidth - 400};
    text.Line(40, Red, "Camera Edit Mode");
    text.Line(60, Red, "HotKeys:");
    const char* keys[] = {"Camera Move               - W/S/A/D",
                          "Camera Roll               - Q/E",
                          "Camera Up/Down            - R/F",
                          "Camera Speed Up/Down      - Z/X",
                          "Delay Time Up/Down        - Ctrl + Z/Ctrl + X",
                          "Use/Don't use Splines     - C"};
    // These rows end at y = 120, and the fixed ones below start at 140; a longer list needs both
    // the count and those positions changed.
    for (int i = 0; i < 6; ++i)
        text.Line(70 + 10 * i, White, keys[i]);
    text.Line(140, White, "Place Path Point          - SPACE");
    text.Line(150, White,
              m_pPlayingPath ? "Stop Animation            - ENTER"
                             : "Start Animation           - ENTER");
    text.Line(160, White, "Clear Path                - BSpace");
    text.Line(180, White, "Save Path                 - Ctrl + S");
    text.Line(190, White, "Load Path                 - Ctrl + L");
    int y = 190 + 20;
    text.Line(y, Red, "Info:");
    const D3DXVECTOR3& p = m_pCamera->Position;
    const D3DXVECTOR3& r = m_pCamera->Rotation;
    // Values and formats are matched by index. Yaw is rotation.y and pitch is rotation.x, hence
    // the swapped order.
    const float values[] = {p.x, p.y, p.z, r.y, r.x, r.z, m_pCamera->FieldOfView * RadToDeg};
    const char* formats[] = {"Camera Position X = %.5f", "Camera Position Y = %.5f",
                             "Camera Position Z = %.5f", "Camera Yaw        = %.5f",
                             "Camera Pitch      = %.5f", "Camera Roll       = %.5f",
                             "Camera FOV        = %.5f"};
    // y grows before it is used: the values stand at 220 to 280, and the spline line follows at
    // 290.
    for (int i = 0; i < 7; ++i)
        text.Value(y += 10, White, formats[i], values[i]);
    ZK.Graphics.SetTextForeground(White);
    ZK.Graphics.printf(text.X, y + 10, "Use splines       = %d",
                       int(g_pWorldScene->GetCameraPath().m_bUseSplines));
}
