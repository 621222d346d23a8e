// Stand-in: the sound manager, never running; only what the application calls.
// No sound is loaded, so ambient sounds find none.
#pragma once

#include "App/Base/BL_Singleton.h"
#include "D3DX/Math/D3DX9Math.h"

class BLSoundManager : public BLSingleton {
public:
    BLSoundManager() { Attach(s_pInstance, this); }
    ~BLSoundManager() override { Detach(s_pInstance, this); }
    void StartSoundEngine() {}
    void LoadSounds() {}
    bool IsRunning() const { return m_bRunning; }
    void SetActive(bool active) { m_bActive = active; }
    void Update() {}
    void UpdateMusic() {}
    void PlayMusic(const char*, float, bool) {}
    void InitListener(const D3DXVECTOR3&, const D3DXVECTOR3&, const D3DXVECTOR3&) {}
    void ReleaseAllProxies() {}
    void SetAmbientWeights(float) {}
    // The loaded sound of a file name; none are loaded yet.
    void* FindSoundFile(const char*) { return nullptr; }

    bool m_bRunning = false;
    bool m_bActive = true;
    static inline BLSoundManager* s_pInstance = nullptr;
};

inline BLSoundManager*& g_pBLSoundManager = BLSoundManager::s_pInstance;
