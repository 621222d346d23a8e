// The idle sound's fade in and out with the view, and its proxy's lifetime.
#include "World/Objects/SE_AttachedIdleSound.h"

#include <algorithm>

#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "World/Environment/BL_Terrain.h"
#include "Presentation/Sound/BL_SoundManager.h"
#include "Presentation/Sound/BL_SoundProxy.h"

using Zelkor::ZK;

SEAttachedIdleSound::SEAttachedIdleSound(const std::string& name, const D3DXVECTOR3& position)
    : m_vPosition(position), m_strName(name) {}

SEAttachedIdleSound::~SEAttachedIdleSound() {
    ReleaseProxy();
}

// Gives back this object's count on the proxy. The null pointer lets Update make a new one when
// the place comes into view again.
void SEAttachedIdleSound::ReleaseProxy() {
    if (m_pProxy)
        m_pProxy->Release();
    m_pProxy = nullptr;
}

void SEAttachedIdleSound::SetPosition(const D3DXVECTOR3& position) {
    if (position == m_vPosition)
        return;
    if (m_pProxy)
        m_pProxy->SetPosition(position);
    m_vPosition = position;
}

// With frames of 0.25 seconds, the first in view raises the volume to 0.25, and the second creates
// the proxy at 0.25 and then sets 0.5. Unrevealed ground holds back only the proxy; the volume
// climbs meanwhile.
void SEAttachedIdleSound::Update(float frameTime) {
    if (m_strName.empty() || m_bReported)
        return;
    const Zelkor::ZKCamera* camera = ZK.CurrentCamera;
    if (camera && camera->Frustum.ContainsPoint(m_vPosition)) {
        // The proxy comes one frame after the volume first rises, so the sound
        // starts at that frame's volume rather than at silence.
        if (m_fVolume != 0.0f && !m_pProxy &&
            (!g_pBLTerrain || g_pBLTerrain->IsPointRevealed(m_vPosition, true))) {
            BLSoundKey key;
            if (g_pBLSoundManager && g_pBLSoundManager->FindNamedSound(m_strName.c_str(), key)) {
                m_pProxy = g_pBLSoundManager->CreateSoundProxy(m_vPosition, key, m_fVolume);
            } else {
                // Ends all later updates of this object, so a missing sound, or a missing sound
                // manager, is logged once and not each frame.
                m_bReported = true;
                BL_Util::GetSoundLog().Error(
                    "SEAttachedIdleSound::Update no sound file with name %s loaded",
                    m_strName.c_str());
                return;
            }
        }
        if (m_fVolume < 1.0f)
            m_fVolume = std::min(1.0f, m_fVolume + frameTime);
    } else if (m_fVolume > 0.0f) {
        m_fVolume -= frameTime;
        // Stops at exactly 0, which the comparison below needs in order to release the proxy.
        if (m_fVolume < 0.0f)
            m_fVolume = 0.0f;
    }
    if (m_fVolume == 0.0f)
        ReleaseProxy();
    if (m_pProxy)
        m_pProxy->SetVolume(m_fVolume);
}
