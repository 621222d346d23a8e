// The strategic camera: it looks down at a target point on the ground from a
// horizontal distance (the footprint) and two angles; scrolled by the screen
// edges, the arrow keys and the pad, zoomed by the wheel, turned with Shift or
// the middle button, kept inside a rectangle of the map and above the ground
// and water, shaken by big explosions. Every change eases over a few frames.
#pragma once

#include "Presentation/Camera/BL_Camera.h"

class SEPositionedObject;

class BLStrategicCamera : public BLCamera {
public:
    explicit BLStrategicCamera(const std::string& name = std::string());

    TXMLNode* Save(TXMLNode* parent) override;
    void Load(TXMLNode* node) override;
    void Reset() override;
    void MoveBy(const D3DXVECTOR3& offset) override { m_vWantedTarget += offset; }
    void FlyTo(const D3DXVECTOR3& point, float speed) override;
    void JumpTo(const D3DXVECTOR3& point) override;
    void SetFlying(bool flying) override { m_bFlying = flying; }
    bool IsFlying() const override { return m_bFlying; }
    void SetLocked(int locked) override { m_iLocked = locked; }
    int IsLocked() const override { return m_iLocked; }
    void SetTarget(const D3DXVECTOR3& point) override;
    void UpdateCamera(float frameTicks) override;
    void DrawDebugInfo() override;
    void MoveLeft(float ticks) override { MoveBy(m_vLeft * Scroll(ticks)); }
    void MoveRight(float ticks) override { MoveBy(m_vRight * Scroll(ticks)); }
    void MoveForward(float ticks) override { MoveBy(m_vForward * Scroll(ticks)); }
    void MoveBackward(float ticks) override { MoveBy(m_vBackward * Scroll(ticks)); }
    void Shake(float strength, float seconds) override;

    void Zoom(float amount, float ticks);
    void PitchUp(float ticks);
    void PitchDown(float ticks);
    void Place();
    // A unit dies or leaves the level: no strategic camera of the
    // application follows it any more.
    static void StopFollowing(const SEPositionedObject* unit);

    D3DXVECTOR3 m_vLeft{-1, 0, 0}, m_vRight{1, 0, 0}, m_vForward{0, 0, 1}, m_vBackward{0, 0, -1};
    float m_fRightBound = 0.0f, m_fBottomBound = 0.0f;
    float m_fEdgeMargin = 5.0f;
    float m_fPitch = 45.0f;
    float m_fCosPitch = 0.0f, m_fSinPitch = 0.0f;
    float m_fFootprint = 2932.0f;
    float m_fWantedFootprint = 0.0f;
    float m_fZoomMin = 4112.0f, m_fZoomMax = 6556.0f;
    float m_fDistance = -1.0f;
    float m_fFollowRate = 0.1f;
    float m_fShakeStrength = 0.0f, m_fShakeTime = 0.0f;
    float m_fYaw = 0.0f, m_fWantedYaw = 0.0f;
    float m_fWantedPitch = 45.0f;
    float MinX = 0.0f, MaxX = 0.0f, MinY = 0.0f, MaxY = 0.0f;
    bool m_bFlying = false;
    D3DXVECTOR3 m_vFlyDestination{0, 0, 0}, m_vFlyDirection{0, 0, 0};
    int m_iLocked = 0;
    float m_fFlySpeed = 100.0f;
    D3DXVECTOR3 m_vCurrentTarget{0, 0, 0}, m_vWantedTarget{0, 0, 0};
    SEPositionedObject* m_pFollowedUnit = nullptr; // its position is the wanted target
    float m_fYawAtLoad = 0.0f, m_fPitchAtLoad = 0.0f, m_fFootprintAtLoad = 0.0f;
    bool m_bMiddleDrag = false; // the middle button was held last frame

private:
    float Scroll(float ticks) const;
    void UpdateDirections();
    // The ground under a point: the terrain, or the water when higher.
    static float GroundHeight(float x, float z);
    // Steps 4 to 8 of a frame: the player's edges, wheel, middle-button turn
    // and the easing of zoom, yaw and pitch. True when something changed.
    bool PlayerControl(float ticks);
};
