// The game's sound front end over the engine's sound engine and music player:
// sound groups indexed from the file names under "Media/SoundFX/", weighted
// choice, positional, 2D and named sounds, voice lines, music with fades, the
// listener, the sound settings followed every frame and the looping proxies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Foundation/Base/BL_Singleton.h"
#include "D3DX/Math/D3DX9Math.h"
#include "Presentation/Sound/BL_OneTimeSoundManager.h"
#include "Presentation/Sound/BL_SoundProxy.h"

namespace Zelkor {
class ZKCamera;
}
struct BLSoundCue;

struct BLSoundKey {
    static constexpr int NoUnitType = 54;
    static constexpr int NoEffect = 17;
    static constexpr int NamedEffect = 5;
    static constexpr int NoEvent = 15;

    BLSoundKey() = default;
    BLSoundKey(int objectClass, int effectKind, std::uint8_t effect, int event, int variant = 0)
        : m_iObjectClass(objectClass), m_iEffectKind(effectKind), m_bEffect(effect),
          m_iEvent(event), m_iVariant(variant) {}

    // 54 x (54 x object class + effect kind) + event.
    long long Order() const;
    bool Matches(const BLSoundKey& other) const;
    // "unit: %dis_object: %dobject: %dtype: %d".
    std::string Describe() const;

    int m_iObjectClass = NoUnitType;
    int m_iEffectKind = NoEffect;
    std::uint8_t m_bEffect = 1;
    int m_iEvent = NoEvent;
    int m_iVariant = 0;
};

struct BLSoundFileRef {
    Zelkor::ZKSoundFile* m_pFile = nullptr;
    int m_iRefCount = 1;
};

struct BLSoundEntry {
    float m_fWeight = 1.0f;
    std::string m_strFileName;
    BLSoundFileRef* m_pFileRef = nullptr;
};

struct BLSoundGroup {
    BLSoundKey m_Key;
    std::vector<BLSoundEntry> m_Entries;
};

// The key a sound file's name gives; false when the name gives none.
bool ParseSoundFileName(const std::string& name, BLSoundKey& key);

class BLSoundManager : public BLSingleton,
                       public BLOneTimeSoundManager,
                       public SESoundProxyManager {
public:
    static constexpr float MinDistance = 2700.0f;
    static constexpr float MaxDistance = 10000.0f;

    BLSoundManager();
    ~BLSoundManager() override;

    void InitSoundEngine();
    void InitListener(const D3DXVECTOR3& position, const D3DXVECTOR3& front,
                      const D3DXVECTOR3& top);
    void LoadSounds();
    // Adds one loaded .wav of the current folder to the group its name gives.
    void CreateSound(const std::string& name);
    void AddReference(const std::string& target, const std::string& refName);
    // Groups in key order (after loading it is done by LoadSounds).
    void SortGroups();

    BLSoundGroup* FindSoundGroup(const BLSoundKey& key);
    BLSoundEntry* FindSoundFile(const char* name);
    void SetAmbientWeights(float weight);
    BLSoundEntry* ChooseSoundEntry(BLSoundGroup* group, const BLSoundKey& key);

    Zelkor::ZKSound* PlaySound3D(const D3DXVECTOR3& position, const BLSoundKey& key, float factor);
    Zelkor::ZKSound* CreateSound(const BLSoundKey& key, const D3DXVECTOR3& position,
                                 float minDistance, float maxDistance, float volume);
    Zelkor::ZKSound* Create3DSound(BLSoundFileRef* file, const D3DXVECTOR3& position,
                                   float minDistance, float maxDistance, float volume, bool loop);
    Zelkor::ZKSound* PlaySound2D(const BLSoundKey& key, float factor);
    Zelkor::ZKSound* PlaySoundByName(const char* name);
    bool FindNamedSound(const char* name, BLSoundKey& key);
    // A cue the match recorded: by its key, or by a name looked up now (a
    // name the table lacks plays nothing); null when nothing plays.
    Zelkor::ZKSound* PlayCue(const BLSoundCue& cue);
    bool IsAudible(const D3DXVECTOR3& position);
    // A looping positional sound owned by the caller (count 1).
    SESoundProxy* CreateSoundProxy(const D3DXVECTOR3& position, const BLSoundKey& key,
                                   float volume);

    void PlayMusic(const char* file, float volume, bool fade);
    void FadeMusicTo(float level);
    void UpdateMusic();
    void Update();

    // The application's calls.
    bool IsRunning() const { return m_bEngineReady != 0; }
    void SetActive(bool active) { m_bActive = active ? 1 : 0; }
    void ReleaseAllProxies() { ReleaseAll(); }
    // Frees the engine's 3D sounds once nothing may still hold one: the
    // proxies let go of theirs and the voice lines stop first.
    void FreeEngineSounds();
    void StartSoundEngine() { InitSoundEngine(); }

    // What the manager asks of the world; tests give their own answers.
    virtual bool MainMenuLoaded() const;
    virtual bool GamePaused() const;
    virtual bool SkippingCameraPath() const;
    virtual bool PointRevealed(const D3DXVECTOR3& position) const;
    virtual Zelkor::ZKCamera* ListenerCamera() const;
    // 0..32767, the C runtime's contract, from the manager's own sequence:
    // whether a sound starts hangs on a free channel, which the sound card
    // frees in its own time, so a draw from the game's sequence would make a
    // match play differently from run to run, and part network peers.
    virtual int Random();
    virtual float FrameSeconds() const; // the game's scaled frame time
    virtual void ReplayUnitEvents();

    // SESoundProxyManager.
    bool ProxiesInMainMenu() const override { return MainMenuLoaded(); }
    bool ProxiesPaused() const override { return GamePaused(); }
    float ProxyVolumeScale() const override { return float(m_bActive) * m_fSoundVolume; }
    bool ProxySoundOn() const override { return m_bSoundOn != 0; }
    BLSoundFileRef* ChooseProxyFile(const BLSoundKey& key) override;
    Zelkor::ZKSound* CreateProxySound(BLSoundFileRef* file, const D3DXVECTOR3& position,
                                      float volume) override;
    int ChannelCount() const override;
    bool HasFreeChannel() const override;

    // Applied music volume: level x track x active x music volume.
    float PlayerVolume() const;

    std::vector<BLSoundGroup*> m_Groups;
    std::int32_t m_iSoundEnabled = 0;
    float m_fSoundVolume = 1.0f;
    std::int32_t m_iMusicEnabled = 0;
    float m_fMusicVolume = 1.0f;
    float m_fTrackVolume = 1.0f;
    std::uint8_t m_bActive = 1;
    enum : unsigned { FadeDown = 1, FadeUp = 2, FadeSwitch = 4, FadeLoop = 8 };
    unsigned m_nFadeFlags = 0;
    float m_fFadeTimeLeft = 0.0f;
    float m_fFadeLevel = 1.0f;
    float m_fFadeDuration = 2.0f;
    std::string m_strPendingTrack;
    float m_fPendingVolume = 1.0f;
    float m_fFadeTarget = 1.0f;
    float m_fFadeStart = 1.0f;
    std::uint32_t m_nRandomState = 1;

    static inline BLSoundManager* s_pInstance = nullptr;

private:
    void AddEntry(const BLSoundKey& key, BLSoundEntry entry);
    void ReapplyVolumes();
    void StartFade(float from, float to);
};

inline BLSoundManager*& g_pBLSoundManager = BLSoundManager::s_pInstance;
