#pragma once

// The game's camera over a level in a test: above and behind a point (towards
// -z), looking down at it on a 1024 x 768 screen, and the cursor put on the
// screen point of a world point. The engine's view and viewport come back when
// it goes.

#include "Core/Engine/ZK_Engine.h"
#include "Core/State/ZK_Viewport.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Util.h"
#include "Presentation/Input/BL_Input.h"

class LookDownCamera {
public:
    LookDownCamera() = default;
    LookDownCamera(const LookDownCamera&) = delete;
    LookDownCamera& operator=(const LookDownCamera&) = delete;
    ~LookDownCamera() {
        Zelkor::ZK.ViewMatrix = SavedView;
        Zelkor::ZK.CameraMatrix = SavedCamera;
        Zelkor::ZK.CurrentViewport = SavedViewport;
    }

    // The eye `height` above the point and `back` behind it.
    void LookAt(const D3DXVECTOR3& at, float height, float back) {
        g_GameSettings.r_ScreenWidth = 1024;
        g_GameSettings.r_ScreenHeight = 768;
        Viewport.CenterX = 512.0f;
        Viewport.CenterY = 384.0f;
        Viewport.HalfWidth = 512.0f;
        Viewport.HalfHeight = 384.0f;
        Zelkor::ZK.CurrentViewport = &Viewport;
        Eye = at + D3DXVECTOR3(0.0f, height, -back);
        const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
        D3DXMatrixLookAtLH(&Zelkor::ZK.ViewMatrix, &Eye, &at, &up);
        Zelkor::ZK.CameraMatrix = Zelkor::ZK.ViewMatrix;
    }

    // The cursor on that world point, whose ray meets the ground at the given
    // height; whether the point is on the screen.
    bool PointAt(const D3DXVECTOR3& world, float ground) {
        D3DXVECTOR2 screen;
        BL_Util::WorldToScreen(world, nullptr, screen);
        const float t = (Eye.y - ground) / (Eye.y - world.y);
        g_pBLInput->m_vMousePosition = D3DXVECTOR3(screen.x, screen.y, 0.0f);
        g_pBLInput->m_vGroundPoint = Eye + (world - Eye) * t;
        return screen.x >= 0.0f && screen.x < 1024.0f && screen.y >= 0.0f && screen.y < 768.0f;
    }

private:
    D3DXVECTOR3 Eye{0.0f, 0.0f, 0.0f};
    Zelkor::ZKViewport Viewport;
    D3DXMATRIX SavedView = Zelkor::ZK.ViewMatrix, SavedCamera = Zelkor::ZK.CameraMatrix;
    Zelkor::ZKViewport* SavedViewport = Zelkor::ZK.CurrentViewport;
};
