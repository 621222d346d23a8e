// The looping idle sound of a placed entity (a mill's creak, a fire's crackle):
// it fades in over one second while its place is in view and revealed, fades
// out over one second after leaving the view, and holds a sound proxy only
// while it is audible.
#pragma once

#include <string>

#include "D3DX/Math/D3DX9Math.h"

class SESoundProxy;

class SEAttachedIdleSound {
public:
    SEAttachedIdleSound(const std::string& name, const D3DXVECTOR3& position);
    ~SEAttachedIdleSound();
    SEAttachedIdleSound(const SEAttachedIdleSound&) = delete;
    SEAttachedIdleSound& operator=(const SEAttachedIdleSound&) = delete;

    void SetPosition(const D3DXVECTOR3& position);
    void Update(float frameTime);

    float m_fVolume = 0.0f; // 0..1
    D3DXVECTOR3 m_vPosition{0.0f, 0.0f, 0.0f};
    std::string m_strName;
    SESoundProxy* m_pProxy = nullptr; // counted; null while silent
    bool m_bReported = false;         // the missing sound was reported

private:
    void ReleaseProxy();
};
