/*
 * Shares a limited number of engine sounds among looping proxies and runs the fades of the loops
 * that world objects own. A proxy picks its file when made and joins the manager at once, but
 * stays silent until a manager update gives it an engine sound. BLUnitSound works from the owner's
 * side: it asks for a proxy once its fade rises above 0, feeds it position and volume, and lets it
 * go at 0. The manager's lists and counts follow a proxy's m_bDone and m_pSound, so Remove must
 * run before either is changed from outside.
 */
#include "Presentation/Sound/BL_SoundProxy.h"

#include <algorithm>
#include <cmath>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Math/ZK_BoundingBox.h"
#include "Core/Scene/ZK_Camera.h"
#include "World/Effects/SE_PositionedObject.h"
#include "Presentation/Sound/BL_SoundManager.h"
#include "Presentation/Sound/BL_UnitSound.h"

SESoundProxyInt::SESoundProxyInt(SESoundProxyManager* manager, const BLSoundKey& key, float volume)
    : m_pManager(manager) {
    // Without a manager, in the main menu or without a loaded file the proxy is done from the
    // start: its owner can still use it, but it never gets a sound.
    if (!manager || manager->ProxiesInMainMenu()) {
        m_bDone = true;
    } else {
        m_pFile = manager->ChooseProxyFile(key);
        if (!m_pFile || !m_pFile->m_pFile)
            m_bDone = true;
    }
    m_fVolume = volume;
    // Comes last, since Add chooses the list by m_bDone and the file slot by m_pFile.
    if (manager)
        manager->Add(this);
}

SESoundProxyInt::~SESoundProxyInt() {
    // Remove reads m_pSound to lower the playing counts, and ReleaseSound leaves those counts
    // alone, so this order matters.
    if (m_pManager)
        m_pManager->Remove(this);
    ReleaseSound();
}

void SESoundProxyInt::ReleaseSound() {
    if (!m_pSound)
        return;
    m_pSound->Stop();
    // Not alive any more: the engine's next update deletes it.
    m_pSound->Alive = 0;
    m_pSound = nullptr;
}

void SESoundProxyInt::SetVolume(float volume) {
    if (m_pManager && m_pManager->ProxiesPaused())
        return;
    // Kept unscaled, so UpdateVolumes can apply a changed scale later: 0.5 at scale 0.8 plays at
    // 0.4, and at scale 1 at 0.5 again.
    m_fVolume = volume;
    if (m_pSound && m_pManager)
        m_pSound->SetVolume(volume * m_pManager->ProxyVolumeScale());
}

void SESoundProxyInt::SetPosition(const D3DXVECTOR3& position) {
    m_vPosition = position;
    if (m_pSound)
        m_pSound->SetPosition(position);
}

void SESoundProxyManager::Add(SESoundProxyInt* proxy) {
    if (proxy->m_bDone) {
        m_Done.push_back(proxy);
        return;
    }
    m_Active.push_back(proxy);
    m_Files.try_emplace(proxy->m_pFile);
}

void SESoundProxyManager::Remove(SESoundProxyInt* proxy) {
    if (proxy->m_bDone) {
        m_Done.remove(proxy);
        return;
    }
    if (proxy->m_pSound) {
        auto slot = m_Files.find(proxy->m_pFile);
        if (slot != m_Files.end())
            --slot->second.playing;
        --m_iPlaying;
    }
    m_Active.remove(proxy);
}

// Starts at most one sound per call, for the waiting proxy whose file is least used. With 32
// channels the budget is (64 + 2) / 3 = 22 playing sounds.
void SESoundProxyManager::Update() {
    const int channels = ChannelCount();
    const int budget = (channels * 2 + 2) / 3; // the smallest whole number not below 2/3
    if (m_iPlaying >= budget)
        return;
    SESoundProxyInt* chosen = nullptr;
    float best = 0.0f;
    for (SESoundProxyInt* proxy : m_Active) {
        if (proxy->m_pSound || proxy->m_bDone)
            continue;
        const FileSlot& slot = m_Files[proxy->m_pFile];
        if (slot.playing >= slot.limit)
            continue;
        const float ratio = float(slot.playing) / float(slot.limit);
        // Equal ratios: the later proxy wins.
        if (!chosen || ratio <= best) {
            chosen = proxy;
            best = ratio;
        }
    }
    if (!chosen || !ProxySoundOn())
        return;
    // Asked before the creation, which may itself use up a channel. A failure with a channel free
    // retires the proxy for good; with none free it stays active and is tried again.
    const bool freeChannel = HasFreeChannel();
    chosen->m_pSound = CreateProxySound(chosen->m_pFile, chosen->m_vPosition,
                                        ProxyVolumeScale() * chosen->m_fVolume);
    if (chosen->m_pSound) {
        chosen->m_pSound->Play(false);
        if (!chosen->m_pSound->Playing) {
            // Created but no channel took it: try again later.
            chosen->m_pSound->Alive = 0;
            chosen->m_pSound = nullptr;
            return;
        }
        ++m_Files[chosen->m_pFile].playing;
        ++m_iPlaying;
    } else if (freeChannel) {
        chosen->m_bDone = true;
        m_Active.remove(chosen);
        m_Done.push_back(chosen);
    }
}

void SESoundProxyManager::Pause(bool pause) {
    for (SESoundProxyInt* proxy : m_Active) {
        if (!proxy->m_pSound)
            continue;
        // Muting goes through SetVolume, which ignores calls once ProxiesPaused is true, so
        // Pause(true) has to come before that. Resuming writes to the sound directly.
        if (pause) {
            proxy->m_fSavedVolume = proxy->m_fVolume;
            proxy->SetVolume(0.0f);
        } else {
            proxy->m_fVolume = proxy->m_fSavedVolume;
            proxy->m_pSound->SetVolume(proxy->m_fSavedVolume * ProxyVolumeScale());
        }
    }
}

void SESoundProxyManager::ReleaseAll() {
    while (!m_Active.empty()) {
        SESoundProxyInt* proxy = m_Active.front();
        // Taken out while m_bDone is still false and the sound still held, so the counts fall; Add
        // then files it as done. The owners keep their references.
        Remove(proxy);
        proxy->m_bDone = true;
        Add(proxy);
        proxy->ReleaseSound();
    }
}

void SESoundProxyManager::UpdateVolumes() {
    for (SESoundProxyInt* proxy : m_Active)
        proxy->SetVolume(proxy->GetVolume());
}

// ---- BLUnitSound ----

BLUnitSound::BLUnitSound(const BLSoundKey& key, SEPositionedObject* owner)
    : m_pOwner(owner), m_Key(key) {}

BLUnitSound::~BLUnitSound() {
    Release();
}

void BLUnitSound::Release() {
    if (m_pProxy)
        m_pProxy->Release();
    m_pProxy = nullptr;
}

void BLUnitSound::Update(float dt) {
    if (!m_pOwner)
        return;
    const Zelkor::ZKBoundingBox* box = m_pOwner->GetBoundingBox();
    const bool visible =
        box && Zelkor::ZK.CurrentCamera &&
        Zelkor::ZK.CurrentCamera->Frustum.ContainsBoundingBox(*box) != Zelkor::ZKFrustum::Outside;
    if (!visible && m_fVolume == 0.0f && !m_pProxy)
        return;
    // The fade moves by dt, so a full rise or fall takes one second: four steps of 0.25 go from 0
    // to 1.
    if (m_bActive && visible && !m_pOwner->IsSoundSuppressed() && m_pOwner->GetActiveState() != 0)
        m_fVolume = std::min(m_fVolume + dt, 1.0f);
    else
        m_fVolume = std::max(m_fVolume - dt, 0.0f);
    if (!m_pProxy) {
        if (m_fVolume > 0.0f)
            m_pProxy =
                g_pBLSoundManager
                    ? g_pBLSoundManager->CreateSoundProxy(m_pOwner->GetPosition(), m_Key, m_fVolume)
                    : nullptr;
    } else if (m_fVolume > 0.0f) {
        m_pProxy->SetPosition(m_pOwner->GetPosition());
        m_pProxy->SetVolume(m_fVolume);
    } else {
        Release();
    }
}
