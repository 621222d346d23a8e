// The game's view of the world: a scene object that owns one engine camera of
// its name, keeps the movement parameters its subclasses use, plays camera
// paths and points the shadow map at what it looks at (BLShadow). The scene
// loader makes the strategic and free cameras (BL_StrategicCamera.h,
// BL_FPSCamera.h); the application keeps them in a list, one of them active.
#pragma once

#include <string>

#include "Foundation/Base/BL_BaseObject.h"
#include "D3DX/Math/D3DX9Math.h"

namespace Zelkor {
class ZKCamera;
}

class BLCamera;
class BLCameraPath;

// Where the shadow map looks: the light 20000 units against the sun from the
// camera's focus, and a field of view that covers what is on screen.
class BLShadow : public BLBaseObject {
public:
    void Render() override;
    void Update(const BLCamera& camera);
    void Apply();

    float m_fShadowFOV = 3000.0f;
};

class BLCamera : public BLBaseObject {
public:
    explicit BLCamera(const std::string& name = std::string());
    ~BLCamera() override;
    BLCamera(const BLCamera&) = delete;
    BLCamera& operator=(const BLCamera&) = delete;

    TXMLNode* Save(TXMLNode* parent) override;
    void Load(TXMLNode* node) override;

    virtual void Reset();
    virtual void MoveBy(const D3DXVECTOR3&) {}
    virtual void FlyTo(const D3DXVECTOR3&, float) {}
    virtual void JumpTo(const D3DXVECTOR3&) {}
    virtual void SetFlying(bool) {}
    virtual bool IsFlying() const { return false; }
    virtual void SetLocked(int) {}
    virtual int IsLocked() const { return 0; }
    virtual void SetTarget(const D3DXVECTOR3&) {}
    // The base part that every camera runs last: the shadow and the path.
    virtual void UpdateCamera(float frameTicks);
    virtual void DrawHelp() {}
    virtual void DrawDebugInfo() {}
    // Scrolling along the ground; only the strategic camera moves.
    virtual void MoveLeft(float) {}
    virtual void MoveRight(float) {}
    virtual void MoveForward(float) {}
    virtual void MoveBackward(float) {}
    // Shakes the view (the strategic camera) and the game pad (every camera).
    virtual void Shake(float strength, float seconds);
    virtual bool IsPathRunning() const { return m_pPlayingPath != nullptr; }

    void Activate();
    void ApplyShadowSettings();
    void SetFromMatrix(const D3DXMATRIX& matrix);
    void StartCameraPath(BLCameraPath* path);
    const std::string& GetName() const { return m_strName; }
    Zelkor::ZKCamera* GetEngineCamera() const { return m_pCamera; }

    std::string m_strType = "UNKNOWN";
    std::string m_strName;
    Zelkor::ZKCamera* m_pCamera = nullptr;
    int m_iMovementKind = 0; // 1 strategic (looks at a target), 2 free
    float m_fScrollSpeed = 40.0f;
    float m_fAngleSpeed = 3.5f;
    float m_fDollySpeed = 0.5f;
    float m_fMinPitch = 15.0f;
    float m_fMaxPitch = 60.0f;
    float m_fWorldSize = 0.0f;
    BLShadow* m_pShadow = nullptr;
    BLCameraPath* m_pPlayingPath = nullptr;
    int m_iNormalMode = 0;
    D3DXVECTOR3 m_vSavedPosition{0, 0, 0};
    D3DXVECTOR3 m_vSavedTarget{0, 0, 0};
    D3DXVECTOR3 m_vSavedUp{0, 1, 0};
    D3DXVECTOR3 m_vSavedRotation{0, 0, 0};
};
