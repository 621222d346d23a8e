// The one OpenAL output of the process, shared by the DirectSound device, the
// music player and movie sound: a device and its context, opened on first use
// and closed when the last holder lets go, with an EFX reverb slot when the
// device offers EFX. Streams register a pump that keeps their queue filled: a
// service thread calls the pumps on a real device, RenderOutput on loopback.
#pragma once

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include <functional>
#include <memory>

namespace Platform::Sound {

class Output {
public:
    ~Output();
    // Makes this output's context the current one (cheap when it already is).
    void MakeCurrent() const;

    ALCdevice* Device = nullptr;
    ALCcontext* Context = nullptr;
    bool Loopback = false;
    bool Efx = false;
    ALuint ReverbSlot = 0; // auxiliary slot every source sends to (EFX only)
    ALuint ReverbEffect = 0;
};

// The open output, opening it when none is; null when no device can be opened.
std::shared_ptr<Output> AcquireOutput();

// A pump is called with no lock held, from the service thread or RenderOutput.
int AddPump(std::function<void()> pump);
void RemovePump(int id);

// Hundredths of a decibel (attenuation, -10000 silence) to an OpenAL gain.
float GainFromHundredthsDb(long volume);

} // namespace Platform::Sound
