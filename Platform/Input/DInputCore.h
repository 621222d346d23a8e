// What the DirectInput stand-in's files share: the haptic port a device with
// force feedback plays its effects through (SDL haptic or the recording fake),
// and the effect object made on it.
#pragma once

#include "Input/DInputControl.h"

#include <memory>

struct _SDL_Joystick;

namespace Platform::DInput {

class HapticPort {
public:
    virtual ~HapticPort() = default;
    // Returns an effect id, or -1 when the device cannot play the effect.
    virtual int Create(const StoredEffect& effect) = 0;
    virtual bool Update(int id, const StoredEffect& effect) = 0;
    virtual bool Run(int id, DWORD iterations) = 0;
    virtual bool Stop(int id) = 0;
    virtual bool StopAll() = 0;
    virtual bool Playing(int id) = 0;
    virtual void Destroy(int id) = 0;
};

// The fake port while SetFakeHaptic is on, else SDL's haptic device of the
// joystick where it has one; null otherwise.
std::shared_ptr<HapticPort> OpenHaptic(_SDL_Joystick* joystick);

// Copies an effect description into the stored form; false when a size or a
// pointer does not hold.
bool StoreEffect(REFGUID type, LPCDIEFFECT effect, StoredEffect* stored);
// An effect object on a port.
HRESULT CreateEffectObject(const std::shared_ptr<HapticPort>& port, const StoredEffect& effect,
                           IDirectInputEffect** created);

} // namespace Platform::DInput
