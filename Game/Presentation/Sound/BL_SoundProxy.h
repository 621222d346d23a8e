// Looping positional sounds that belong to objects of the world (idle loops,
// engine and work loops). The owner holds a counted proxy; the proxy manager
// decides each frame which proxies hold an engine sound, within a channel
// budget of two thirds of the engine's channels and three per sound file.
#pragma once

#include <list>
#include <map>

#include "D3DX/Math/D3DX9Math.h"
#include "Services/Sound/ZK_Sound.h"

struct BLSoundFileRef;
struct BLSoundKey;
class SESoundProxyManager;

class SERefCount {
public:
    virtual ~SERefCount() = default;
    void AddRef() { ++m_iRefCount; }
    // Deletes the object when the last reference goes.
    void Release() {
        if (--m_iRefCount <= 0)
            delete this;
    }
    int m_iRefCount = 1;
};

class SESoundProxy : public SERefCount {
public:
    virtual void SetVolume(float volume) = 0;
    virtual float GetVolume() const = 0;
    virtual void SetPosition(const D3DXVECTOR3& position) = 0;
    virtual D3DXVECTOR3 GetPosition() const = 0;
    virtual bool IsPlaying() const = 0;
};

class SESoundProxyInt : public SESoundProxy {
public:
    SESoundProxyInt(SESoundProxyManager* manager, const BLSoundKey& key, float volume);
    ~SESoundProxyInt() override;

    void SetVolume(float volume) override;
    float GetVolume() const override { return m_fVolume; }
    void SetPosition(const D3DXVECTOR3& position) override;
    D3DXVECTOR3 GetPosition() const override { return m_vPosition; }
    bool IsPlaying() const override { return m_pSound != nullptr; }
    // Stops and gives back the held engine sound, if any.
    void ReleaseSound();

    BLSoundFileRef* m_pFile = nullptr;
    float m_fVolume = 0.0f;
    Zelkor::ZKSound* m_pSound = nullptr;
    D3DXVECTOR3 m_vPosition{0, 0, 0};
    bool m_bDone = false;
    float m_fSavedVolume = 1.0f;
    SESoundProxyManager* m_pManager = nullptr;
};

class SESoundProxyManager {
public:
    static constexpr int FileLimit = 3;
    struct FileSlot {
        int limit = FileLimit;
        int playing = 0;
    };

    virtual ~SESoundProxyManager() = default;

    void Add(SESoundProxyInt* proxy);
    void Remove(SESoundProxyInt* proxy);
    void Update();
    void Pause(bool pause);
    void ReleaseAll();
    void UpdateVolumes();

    // What the proxies need from the sound manager above them.
    virtual bool ProxiesInMainMenu() const = 0;
    virtual bool ProxiesPaused() const = 0;
    virtual float ProxyVolumeScale() const = 0; // active x sound volume
    virtual bool ProxySoundOn() const = 0;
    // The file of a key's chosen entry, or null.
    virtual BLSoundFileRef* ChooseProxyFile(const BLSoundKey& key) = 0;
    virtual Zelkor::ZKSound* CreateProxySound(BLSoundFileRef* file, const D3DXVECTOR3& position,
                                              float volume) = 0;
    virtual int ChannelCount() const = 0;
    virtual bool HasFreeChannel() const = 0;

    std::map<BLSoundFileRef*, FileSlot> m_Files;
    std::list<SESoundProxyInt*> m_Active;
    std::list<SESoundProxyInt*> m_Done;
    int m_iPlaying = 0;
};
