// Force-feedback effects: effect objects over a haptic port, the SDL haptic
// port (DirectInput effect parameters turned into SDL haptic effects) and the
// recording fake that tests use.
#include "Input/DInputCore.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

namespace {

using Platform::DInput::HapticPort;
using Platform::DInput::StoredEffect;

// The switch and the log behind the recording fake. One log serves every FakePort, so lines from
// several devices interleave in call order, and as each port numbers its effects from 0, "start 0
// 1" alone does not tell which device it came from.
struct FakeState {
    std::mutex lock;
    bool on = false;
    std::vector<std::string> log;
};

// Built on first use, which the language makes thread-safe, so nothing here depends on the order
// in which statics of different files are initialised.
FakeState& Fake() {
    static FakeState state;
    return state;
}

// Takes the lock itself. A caller must not already hold it, because std::mutex is not recursive.
void Record(const std::string& line) {
    std::lock_guard<std::mutex> guard(Fake().lock);
    Fake().log.push_back(line);
}

// Compares GUID values down the table, not addresses. The fallback lets Create log a type that is
// not listed.
const char* TypeName(const GUID& type) {
    struct Named {
        const GUID* guid;
        const char* name;
    };
    static const Named names[] = {
        {&GUID_ConstantForce, "constant"},
        {&GUID_RampForce, "ramp"},
        {&GUID_Square, "square"},
        {&GUID_Sine, "sine"},
        {&GUID_Triangle, "triangle"},
        {&GUID_SawtoothUp, "sawtoothup"},
        {&GUID_SawtoothDown, "sawtoothdown"},
        {&GUID_Spring, "spring"},
        {&GUID_Damper, "damper"},
        {&GUID_Inertia, "inertia"},
        {&GUID_Friction, "friction"},
    };
    for (const Named& n : names)
        if (*n.guid == type)
            return n.name;
    return "unknown";
}

// Records every call; plays whatever it is given.
class FakePort : public HapticPort {
public:
    // Ids count up from 0 and are not reused after Destroy, so an id in the log means one effect
    // of its port. The create line carries no id: a port's first create is id 0, its second id 1.
    int Create(const StoredEffect& effect) override {
        const int id = Next++;
        Record(std::string("create ") + TypeName(effect.Type));
        Effects[id] = false;
        return id;
    }
    // Leaves no line in the log; the result only tells whether the id exists.
    bool Update(int id, const StoredEffect&) override { return Effects.count(id) != 0; }
    // An unknown id fails before anything is logged, so the log holds successful starts only.
    // INFINITE iterations are logged as 4294967295.
    bool Run(int id, DWORD iterations) override {
        if (!Effects.count(id))
            return false;
        Record("start " + std::to_string(id) + " " + std::to_string(iterations));
        Effects[id] = true;
        return true;
    }
    bool Stop(int id) override {
        if (!Effects.count(id))
            return false;
        Record("stop " + std::to_string(id));
        Effects[id] = false;
        return true;
    }
    bool StopAll() override {
        Record("stopall");
        for (auto& [id, playing] : Effects)
            playing = false;
        return true;
    }
    // The count test comes first because operator[] would insert an entry for an unknown id, and
    // Run and Stop would then accept that id.
    bool Playing(int id) override { return Effects.count(id) && Effects[id]; }
    void Destroy(int id) override {
        Record("destroy " + std::to_string(id));
        Effects.erase(id);
    }

private:
    int Next = 0;
    // Effect id to playing flag. No time passes in the fake: a started effect counts as playing
    // until Stop, StopAll or Destroy, whatever its duration.
    std::map<int, bool> Effects;
};

// Maps -10000..10000 to -32767..32767, truncating: 5000 gives 16383. Values outside are clamped,
// so -20000 gives -32767. The product needs 64 bits, as 100000 * 32767 already exceeds a 32-bit
// LONG.
Sint16 Level(LONG value) {
    const long long scaled = static_cast<long long>(value) * 32767 / 10000;
    return static_cast<Sint16>(std::clamp<long long>(scaled, -32767, 32767));
}
// The unsigned counterpart of Level: 0..10000 becomes 0..65535, so 5000 gives 32767 and 20000 is
// capped at 65535.
Uint16 Magnitude(DWORD value) {
    const unsigned long long scaled = static_cast<unsigned long long>(value) * 65535 / 10000;
    return static_cast<Uint16>(std::min<unsigned long long>(scaled, 65535));
}
// INFINITE has to be caught before the division, which would turn it into 4294967 ms, a finite run
// of about 72 minutes. Other values round down: 999 microseconds become 0.
Uint32 Milliseconds(DWORD microseconds) {
    return microseconds == INFINITE ? SDL_HAPTIC_INFINITY : microseconds / 1000;
}
// For the SDL fields that are 16 bits wide. 70 seconds is capped at 65535 ms; a bare cast would
// wrap 70000 to 4464.
Uint16 ShortMilliseconds(DWORD microseconds) {
    return static_cast<Uint16>(std::min<DWORD>(microseconds / 1000, 65535));
}

// Reads the index-th T from the raw block. Copying with memcpy avoids treating the byte buffer as
// a T in place. When the block is too short, the result is a zeroed T: index 1 of a 24-byte
// condition needs 48 bytes.
template <typename T> T TypeSpecific(const StoredEffect& e, std::size_t index = 0) {
    T value{};
    if ((index + 1) * sizeof(T) <= e.TypeSpecific.size())
        std::memcpy(&value, e.TypeSpecific.data() + index * sizeof(T), sizeof(T));
    return value;
}

// DirectInput parameters in SDL's terms.
bool ToSdl(const StoredEffect& e, SDL_HapticEffect* out) {
    // Clears the whole union, so fields that no branch sets, such as the trigger button or the
    // envelope of an effect without one, reach SDL as zero.
    std::memset(out, 0, sizeof *out);
    SDL_HapticDirection direction{};
    direction.type = (e.Flags & DIEFF_POLAR) ? SDL_HAPTIC_POLAR : SDL_HAPTIC_CARTESIAN;
    // SDL has three direction slots while a stored effect may have six axes. Directions from the
    // fourth on are dropped, and unused slots stay 0.
    for (std::size_t i = 0; i < e.Directions.size() && i < 3; ++i)
        direction.dir[i] = e.Directions[i];
    const Uint32 length = Milliseconds(e.Duration);
    const Uint16 delay = ShortMilliseconds(e.StartDelay);
    // A generic lambda because SDL's constant, ramp and periodic effects are separate structs that
    // share these field names. Conditions have no envelope in SDL, so their branch does not call
    // it.
    auto envelope = [&e](auto& effect) {
        if (!e.HasEnvelope)
            return;
        effect.attack_length = ShortMilliseconds(e.Envelope.dwAttackTime);
        effect.attack_level = Magnitude(e.Envelope.dwAttackLevel);
        effect.fade_length = ShortMilliseconds(e.Envelope.dwFadeTime);
        effect.fade_level = Magnitude(e.Envelope.dwFadeLevel);
    };
    if (e.Type == GUID_ConstantForce) {
        out->type = SDL_HAPTIC_CONSTANT;
        out->constant.direction = direction;
        out->constant.length = length;
        out->constant.delay = delay;
        out->constant.level = Level(TypeSpecific<DICONSTANTFORCE>(e).lMagnitude);
        envelope(out->constant);
        return true;
    }
    if (e.Type == GUID_RampForce) {
        const DIRAMPFORCE ramp = TypeSpecific<DIRAMPFORCE>(e);
        out->type = SDL_HAPTIC_RAMP;
        out->ramp.direction = direction;
        out->ramp.length = length;
        out->ramp.delay = delay;
        out->ramp.start = Level(ramp.lStart);
        out->ramp.end = Level(ramp.lEnd);
        envelope(out->ramp);
        return true;
    }
    // The size picks out the five waveform types: constant and ramp forces have returned above,
    // conditions report 0 and unknown types -1.
    if (Platform::DInput::TypeSpecificSize(e.Type) == static_cast<int>(sizeof(DIPERIODIC))) {
        const DIPERIODIC periodic = TypeSpecific<DIPERIODIC>(e);
        // SDL has no square wave: a sine stands in.
        out->type = e.Type == GUID_Triangle       ? SDL_HAPTIC_TRIANGLE
                    : e.Type == GUID_SawtoothUp   ? SDL_HAPTIC_SAWTOOTHUP
                    : e.Type == GUID_SawtoothDown ? SDL_HAPTIC_SAWTOOTHDOWN
                                                  : SDL_HAPTIC_SINE;
        out->periodic.direction = direction;
        out->periodic.length = length;
        out->periodic.delay = delay;
        out->periodic.period = ShortMilliseconds(periodic.dwPeriod);
        // Capped while still unsigned. Cast first, a magnitude of 0x80000000 would turn into a
        // negative LONG and flip the wave.
        out->periodic.magnitude =
            Level(static_cast<LONG>(std::min<DWORD>(periodic.dwMagnitude, 10000)));
        out->periodic.offset = Level(periodic.lOffset);
        // Phase is in hundredths of a degree, so 45000 wraps to 9000, a quarter turn. The
        // remainder is at most 35999 and fits 16 bits.
        out->periodic.phase = static_cast<Uint16>(periodic.dwPhase % 36000);
        envelope(out->periodic);
        return true;
    }
    if (Platform::DInput::TypeSpecificSize(e.Type) == 0) {
        out->type = e.Type == GUID_Spring    ? SDL_HAPTIC_SPRING
                    : e.Type == GUID_Damper  ? SDL_HAPTIC_DAMPER
                    : e.Type == GUID_Inertia ? SDL_HAPTIC_INERTIA
                                             : SDL_HAPTIC_FRICTION;
        out->condition.direction = direction;
        out->condition.length = length;
        out->condition.delay = delay;
        // The block holds one condition for all axes or one per axis. With one, all three SDL axes
        // use it; with two, the axes take conditions 0, 1 and 1; with none, TypeSpecific yields
        // zeros.
        const std::size_t count = e.TypeSpecific.size() / sizeof(DICONDITION);
        for (std::size_t axis = 0; axis < 3; ++axis) {
            const DICONDITION c =
                TypeSpecific<DICONDITION>(e, count > 1 ? std::min(axis, count - 1) : 0);
            out->condition.right_sat[axis] = Magnitude(c.dwPositiveSaturation);
            out->condition.left_sat[axis] = Magnitude(c.dwNegativeSaturation);
            out->condition.right_coeff[axis] = Level(c.lPositiveCoefficient);
            out->condition.left_coeff[axis] = Level(c.lNegativeCoefficient);
            // The dead band is signed in DirectInput. A negative one is raised to 0 before the
            // cast, since -1 would become a huge DWORD and saturate to 65535. 2500 gives 16383.
            out->condition.deadband[axis] =
                Magnitude(static_cast<DWORD>(std::max<LONG>(c.lDeadBand, 0)));
            out->condition.center[axis] = Level(c.lOffset);
        }
        return true;
    }
    // Only types for which TypeSpecificSize returns -1 get here. SdlPort::Create passes that on as
    // -1, and CreateEffectObject as DIERR_UNSUPPORTED.
    return false;
}

// Owns the SDL handle from construction on and closes it when destroyed. Effects share the port
// through shared_ptr, so the handle stays open until the last of them is released.
class SdlPort : public HapticPort {
public:
    explicit SdlPort(SDL_Haptic* haptic) : Haptic(haptic) {}
    ~SdlPort() override { SDL_HapticClose(Haptic); }
    int Create(const StoredEffect& effect) override {
        SDL_HapticEffect sdl;
        if (!ToSdl(effect, &sdl))
            return -1;
        return SDL_HapticNewEffect(Haptic, &sdl);
    }
    bool Update(int id, const StoredEffect& effect) override {
        SDL_HapticEffect sdl;
        return ToSdl(effect, &sdl) && SDL_HapticUpdateEffect(Haptic, id, &sdl) == 0;
    }
    bool Run(int id, DWORD iterations) override {
        return SDL_HapticRunEffect(Haptic, id,
                                   iterations == INFINITE ? SDL_HAPTIC_INFINITY : iterations) == 0;
    }
    bool Stop(int id) override { return SDL_HapticStopEffect(Haptic, id) == 0; }
    bool StopAll() override { return SDL_HapticStopAll(Haptic) == 0; }
    // SDL answers 1 for playing, 0 for not playing and a negative value on error; comparing with 1
    // makes an error count as not playing.
    bool Playing(int id) override { return SDL_HapticGetEffectStatus(Haptic, id) == 1; }
    void Destroy(int id) override { SDL_HapticDestroyEffect(Haptic, id); }

private:
    SDL_Haptic* Haptic;
};

// A reference-counted effect bound to one id on its port. The count starts at 1, which belongs to
// whoever asked for the effect, and the last Release destroys both the port's effect and this
// object.
class Effect : public IDirectInputEffect {
public:
    Effect(std::shared_ptr<HapticPort> port, StoredEffect stored, int id)
        : Port(std::move(port)), Stored(std::move(stored)), Id(id) {}
    HRESULT QueryInterface(REFIID, void** object) override {
        if (object)
            *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++Refs; }
    ULONG Release() override {
        // The new count is kept in a local because the object may be gone by the return. Destroy
        // has to run before the delete, which takes Port and Id with it.
        const ULONG left = --Refs;
        if (left == 0) {
            Port->Destroy(Id);
            delete this;
        }
        return left;
    }
    HRESULT GetEffectGuid(GUID* guid) override {
        if (!guid)
            return E_POINTER;
        *guid = Stored.Type;
        return DI_OK;
    }
    HRESULT GetParameters(DIEFFECT* effect, DWORD) override {
        // The caller must set dwSize before the call, as for any DirectInput structure.
        if (!effect || effect->dwSize != sizeof(DIEFFECT))
            return DIERR_INVALIDPARAM;
        effect->dwFlags = Stored.Flags;
        effect->dwDuration = Stored.Duration;
        effect->dwSamplePeriod = Stored.SamplePeriod;
        effect->dwGain = Stored.Gain;
        effect->dwTriggerButton = Stored.TriggerButton;
        effect->dwTriggerRepeatInterval = Stored.TriggerRepeatInterval;
        effect->dwStartDelay = Stored.StartDelay;
        return DI_OK;
    }
    HRESULT SetParameters(LPCDIEFFECT effect, DWORD) override {
        // The new parameters are checked, then offered to the port, and replace Stored only once
        // both have succeeded. A failed call therefore leaves Stored matching what the port last
        // accepted. The effect type cannot change here.
        StoredEffect updated;
        if (!Platform::DInput::StoreEffect(Stored.Type, effect, &updated))
            return DIERR_INVALIDPARAM;
        if (!Port->Update(Id, updated))
            return DIERR_UNSUPPORTED;
        Stored = std::move(updated);
        return DI_OK;
    }
    HRESULT Start(DWORD iterations, DWORD flags) override {
        // Solo silences the whole port, this effect included, so it must come before Run.
        if (flags & DIES_SOLO)
            Port->StopAll();
        return Port->Run(Id, iterations) ? DI_OK : E_FAIL;
    }
    HRESULT Stop() override { return Port->Stop(Id) ? DI_OK : E_FAIL; }
    HRESULT GetEffectStatus(DWORD* flags) override {
        if (!flags)
            return E_POINTER;
        *flags = Port->Playing(Id) ? DIEGES_PLAYING : 0;
        return DI_OK;
    }
    // Nothing to transfer: the effect was already created on the port before this object existed.
    HRESULT Download() override { return DI_OK; }
    // Stops the effect but keeps its id, so a later Start still works.
    HRESULT Unload() override { return Port->Stop(Id) ? DI_OK : E_FAIL; }

private:
    std::shared_ptr<HapticPort> Port;
    StoredEffect Stored;
    int Id;
    std::atomic<ULONG> Refs{1};
};

} // namespace

namespace Platform::DInput {

// Takes effect at the next OpenHaptic; ports that are already open stay what they are.
void SetFakeHaptic(bool on) {
    std::lock_guard<std::mutex> guard(Fake().lock);
    Fake().on = on;
}

std::vector<std::string> FakeHapticLog() {
    std::lock_guard<std::mutex> guard(Fake().lock);
    return Fake().log;
}

void ClearFakeHapticLog() {
    std::lock_guard<std::mutex> guard(Fake().lock);
    Fake().log.clear();
}

std::shared_ptr<HapticPort> OpenHaptic(_SDL_Joystick* joystick) {
    {
        // The inner scope releases the lock before the SDL calls. The fake is tried before the
        // joystick is looked at, so it is handed out even for a null one.
        std::lock_guard<std::mutex> guard(Fake().lock);
        if (Fake().on)
            return std::make_shared<FakePort>();
    }
    if (!joystick || SDL_JoystickIsHaptic(joystick) != SDL_TRUE)
        return nullptr;
    SDL_Haptic* haptic = SDL_HapticOpenFromJoystick(joystick);
    return haptic ? std::make_shared<SdlPort>(haptic) : nullptr;
}

bool StoreEffect(REFGUID type, LPCDIEFFECT effect, StoredEffect* stored) {
    // Everything is built in a local and moved out at the end, so a refused description leaves
    // *stored untouched. The limit of six axes matches what the effect-file reader accepts.
    if (!effect || !stored || effect->dwSize != sizeof(DIEFFECT) || effect->cAxes > 6)
        return false;
    if (effect->cAxes && (!effect->rgdwAxes || !effect->rglDirection))
        return false;
    const int needed = TypeSpecificSize(type);
    const DWORD typeSize = effect->cbTypeSpecificParams;
    if (needed < 0 || (typeSize && !effect->lpvTypeSpecificParams))
        return false;
    // For two axes a condition block must be 24 bytes, shared, or 48, one per axis. Other types
    // need exactly their own structure's size.
    if (needed == 0
            ? (typeSize != sizeof(DICONDITION) && typeSize != sizeof(DICONDITION) * effect->cAxes)
            : typeSize != static_cast<DWORD>(needed))
        return false;
    StoredEffect e;
    e.Type = type;
    e.Flags = effect->dwFlags;
    e.Duration = effect->dwDuration;
    e.SamplePeriod = effect->dwSamplePeriod;
    e.Gain = effect->dwGain;
    e.TriggerButton = effect->dwTriggerButton;
    e.TriggerRepeatInterval = effect->dwTriggerRepeatInterval;
    e.StartDelay = effect->dwStartDelay;
    e.Axes.assign(effect->rgdwAxes, effect->rgdwAxes + effect->cAxes);
    e.Directions.assign(effect->rglDirection, effect->rglDirection + effect->cAxes);
    if (effect->lpEnvelope) {
        if (effect->lpEnvelope->dwSize != sizeof(DIENVELOPE))
            return false;
        e.HasEnvelope = true;
        e.Envelope = *effect->lpEnvelope;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(effect->lpvTypeSpecificParams);
    e.TypeSpecific.assign(bytes, bytes + typeSize);
    *stored = std::move(e);
    return true;
}

HRESULT CreateEffectObject(const std::shared_ptr<HapticPort>& port, const StoredEffect& effect,
                           IDirectInputEffect** created) {
    // On success the caller owns the one reference and must Release it. From here on, a failure
    // leaves *created null.
    if (!created)
        return E_POINTER;
    *created = nullptr;
    if (!port)
        return DIERR_UNSUPPORTED;
    const int id = port->Create(effect);
    if (id < 0)
        return DIERR_UNSUPPORTED;
    *created = new Effect(port, effect, id);
    return DI_OK;
}

} // namespace Platform::DInput
