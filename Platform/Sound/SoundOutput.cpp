// The shared OpenAL output: opening the device kind the control panel asks for,
// the EFX reverb slot, the stream pumps and their service thread, and the
// loopback rendering that tests listen to.
#include "Sound/SoundOutputInternal.h"
#include "Sound/SoundControl.h"

#include <chrono>
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace Platform::Sound {

namespace {

// The lock guards the other fields. The output is held weakly, so its lifetime belongs to those
// who acquired it, and it closes when the last of them lets go.
struct State {
    std::mutex lock;
    OutputKind kind = OutputKind::Default;
    std::weak_ptr<Output> open;
    std::map<int, std::function<void()>> pumps;
    int nextPump = 1;
    bool serviceRunning = false;
    float masterGain = 1.0f;
};

// Never destroyed: the service thread may still run while the process exits,
// and the exit handlers must not free the lock and the output it reads.
State& Shared() {
    static State* const state = new State;
    return *state;
}

// Copies the callbacks under the lock and calls them after releasing it, because the mutex isn't
// recursive and a pump that calls AddPump or RemovePump would deadlock. A pump removed meanwhile
// can still run in the current round.
void RunPumps() {
    std::vector<std::function<void()>> pumps;
    {
        std::lock_guard<std::mutex> guard(Shared().lock);
        for (auto& [id, pump] : Shared().pumps)
            pumps.push_back(pump);
    }
    for (auto& pump : pumps)
        pump();
}

// Real devices play on their own clock: streams are topped up every 10 ms
// while the output is open; the thread ends by itself after it closes.
void ServiceLoop() {
    for (;;) {
        {
            // The expiry test and the clearing of serviceRunning share one lock with
            // AcquireOutput. A new output is therefore either seen by this thread or starts
            // another; split apart, it could end up with none.
            std::lock_guard<std::mutex> guard(Shared().lock);
            if (Shared().open.expired()) {
                Shared().serviceRunning = false;
                return;
            }
        }
        RunPumps();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Runs with the shared lock held by AcquireOutput, so it reads masterGain directly; locking here
// would deadlock. Null means no output.
std::shared_ptr<Output> Open(OutputKind kind) {
    if (kind == OutputKind::None)
        return nullptr;
    auto output = std::make_shared<Output>();
    if (kind == OutputKind::Loopback) {
        output->Loopback = true;
        output->Device = alcLoopbackOpenDeviceSOFT(nullptr);
        if (!output->Device)
            return nullptr;
        // Key and value pairs ended by 0. Stereo floats must match what RenderOutput hands its
        // caller: two floats per frame.
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                     ALC_STEREO_SOFT,
                                     ALC_FORMAT_TYPE_SOFT,
                                     ALC_FLOAT_SOFT,
                                     ALC_FREQUENCY,
                                     44100,
                                     ALC_HRTF_SOFT,
                                     ALC_FALSE,
                                     0};
        output->Context = alcCreateContext(output->Device, attributes);
    } else {
        output->Device = alcOpenDevice(nullptr);
        if (!output->Device)
            return nullptr;
        output->Context = alcCreateContext(output->Device, nullptr);
    }
    if (!output->Context)
        return nullptr; // the destructor closes the device
    // The al* calls below act on the current context, so this has to come first.
    output->MakeCurrent();
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    alListenerf(AL_GAIN, Shared().masterGain);
    output->Efx = alcIsExtensionPresent(output->Device, "ALC_EXT_EFX") == ALC_TRUE;
    if (output->Efx) {
        // Clears any older error, so the check below speaks only for the two generate calls. On
        // failure the output still works, without reverb.
        alGetError();
        alGenAuxiliaryEffectSlots(1, &output->ReverbSlot);
        alGenEffects(1, &output->ReverbEffect);
        if (alGetError() != AL_NO_ERROR)
            output->Efx = false;
    }
    return output;
}

} // namespace

// Order matters: the effect objects need their context current, and a device can't be closed while
// it still has a context. The ids are tested rather than Efx, so a slot left from a failed setup
// is freed too.
Output::~Output() {
    if (Context) {
        MakeCurrent();
        if (ReverbSlot)
            alDeleteAuxiliaryEffectSlots(1, &ReverbSlot);
        if (ReverbEffect)
            alDeleteEffects(1, &ReverbEffect);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(Context);
    }
    if (Device)
        alcCloseDevice(Device);
}

void Output::MakeCurrent() const {
    if (alcGetCurrentContext() != Context)
        alcMakeContextCurrent(Context);
}

std::shared_ptr<Output> AcquireOutput() {
    State& s = Shared();
    std::lock_guard<std::mutex> held(s.lock);
    if (auto open = s.open.lock()) {
        open->MakeCurrent();
        return open;
    }
    auto output = Open(s.kind);
    s.open = output;
    // A loopback output needs no thread, since RenderOutput runs the pumps itself. The flag stops
    // a second thread when the old one hasn't yet noticed a close.
    if (output && !output->Loopback && !s.serviceRunning) {
        s.serviceRunning = true;
        std::thread(ServiceLoop).detach();
    }
    return output;
}

int AddPump(std::function<void()> pump) {
    std::lock_guard<std::mutex> guard(Shared().lock);
    int id = Shared().nextPump++;
    Shared().pumps[id] = std::move(pump);
    return id;
}

void RemovePump(int id) {
    std::lock_guard<std::mutex> guard(Shared().lock);
    Shared().pumps.erase(id);
}

// Gain is 10^(dB/20) and the input is in hundredths, hence 2000: -2000 gives 0.1 and -600 about
// 0.5. The floor is forced to exact silence, where the formula would leave 0.00001.
float GainFromHundredthsDb(long volume) {
    if (volume <= -10000)
        return 0.0f;
    if (volume >= 0)
        return 1.0f;
    return std::pow(10.0f, static_cast<float>(volume) / 2000.0f);
}

void SetOutputKind(OutputKind kind) {
    std::lock_guard<std::mutex> guard(Shared().lock);
    Shared().kind = kind;
}

OutputKind GetOutputKind() {
    std::lock_guard<std::mutex> guard(Shared().lock);
    return Shared().kind;
}

void SetMasterGain(float gain) {
    std::lock_guard<std::mutex> guard(Shared().lock);
    // Clamps before storing: 1.5 becomes 1 and NaN becomes 0. With no output open the value just
    // waits for Open to apply it.
    Shared().masterGain = std::isnan(gain) ? 0.0f : std::min(1.0f, std::max(0.0f, gain));
    if (auto open = Shared().open.lock()) {
        open->MakeCurrent();
        alListenerf(AL_GAIN, Shared().masterGain);
    }
}

float GetMasterGain() {
    std::lock_guard<std::mutex> guard(Shared().lock);
    return Shared().masterGain;
}

bool OutputOpen() {
    std::lock_guard<std::mutex> guard(Shared().lock);
    return !Shared().open.expired();
}

bool RenderOutput(float* stereo, int frames) {
    // The strong reference keeps the output open through the loop, while the lock is dropped
    // because RunPumps takes it again.
    std::shared_ptr<Output> output;
    {
        std::lock_guard<std::mutex> guard(Shared().lock);
        output = Shared().open.lock();
    }
    if (!output || !output->Loopback || !stereo || frames < 0)
        return false;
    // Small steps, so that a stream never runs dry between two top-ups.
    constexpr int Step = 512;
    while (frames > 0) {
        RunPumps();
        // 1200 frames go out as 512, 512 and 176, with the pumps run before each.
        int n = frames < Step ? frames : Step;
        output->MakeCurrent();
        alcRenderSamplesSOFT(output->Device, stereo, n);
        stereo += 2 * n;
        frames -= n;
    }
    return true;
}

} // namespace Platform::Sound
