// DirectSound on OpenAL Soft. A buffer keeps its bytes in memory for Lock and
// hands them to one AL buffer at Unlock; duplicates share those bytes and that
// AL buffer, each with a source of its own, made on first use. Volumes in
// hundredths of a decibel become gains. DirectSound's left-handed coordinates
// become OpenAL's right-handed ones by negating z. Deferred 3D settings wait in
// each object until the listener commits them. EAX 1.0 listener properties
// drive an EFX EAX-reverb effect in the output's auxiliary slot.
#include "Sound/DSound.h"
#include "Sound/SoundOutputInternal.h"

#include <AL/efx-presets.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace Platform::Sound {

namespace {

bool SameGuid(REFGUID a, REFGUID b) {
    return IsEqualGUID(a, b);
}

// The 26 EAX 1.0 environments in their numbering, as EFX presets.
const EFXEAXREVERBPROPERTIES EaxPresets[EAX_ENVIRONMENT_COUNT] = {
    EFX_REVERB_PRESET_GENERIC,    EFX_REVERB_PRESET_PADDEDCELL,
    EFX_REVERB_PRESET_ROOM,       EFX_REVERB_PRESET_BATHROOM,
    EFX_REVERB_PRESET_LIVINGROOM, EFX_REVERB_PRESET_STONEROOM,
    EFX_REVERB_PRESET_AUDITORIUM, EFX_REVERB_PRESET_CONCERTHALL,
    EFX_REVERB_PRESET_CAVE,       EFX_REVERB_PRESET_ARENA,
    EFX_REVERB_PRESET_HANGAR,     EFX_REVERB_PRESET_CARPETEDHALLWAY,
    EFX_REVERB_PRESET_HALLWAY,    EFX_REVERB_PRESET_STONECORRIDOR,
    EFX_REVERB_PRESET_ALLEY,      EFX_REVERB_PRESET_FOREST,
    EFX_REVERB_PRESET_CITY,       EFX_REVERB_PRESET_MOUNTAINS,
    EFX_REVERB_PRESET_QUARRY,     EFX_REVERB_PRESET_PLAIN,
    EFX_REVERB_PRESET_PARKINGLOT, EFX_REVERB_PRESET_SEWERPIPE,
    EFX_REVERB_PRESET_UNDERWATER, EFX_REVERB_PRESET_DRUGGED,
    EFX_REVERB_PRESET_DIZZY,      EFX_REVERB_PRESET_PSYCHOTIC,
};

// NaN becomes the lower bound, so a bad float from a caller still reaches OpenAL as a number in
// range: Clamp(-3, 0, 10) gives 0 and Clamp(NaN, 0.1, 20) gives 0.1.
float Clamp(float v, float lo, float hi) {
    return std::isnan(v) ? lo : std::min(hi, std::max(lo, v));
}

// The bytes and the AL buffer that a Buffer and its duplicates hold together through a shared_ptr.
// It dies with the last of them, and each Buffer deletes its source before letting go, so no
// source still holds the AL names deleted here. output must be set right after construction,
// because the destructor uses it without a check.
struct SampleData {
    std::shared_ptr<Output> output;
    std::vector<std::uint8_t> bytes;
    WAVEFORMATEX format{};
    // 0 until the first Upload that has at least one whole frame.
    ALuint buffer = 0;
    std::vector<ALuint> retired; // replaced while a source still held them
    ~SampleData() {
        // AL calls act on the context that is current, so the output's own has to be selected
        // before the deletes.
        output->MakeCurrent();
        if (buffer)
            alDeleteBuffers(1, &buffer);
        if (!retired.empty())
            alDeleteBuffers(static_cast<ALsizei>(retired.size()), retired.data());
    }
    ALenum AlFormat() const {
        if (format.wBitsPerSample == 8)
            return format.nChannels == 1 ? AL_FORMAT_MONO8 : AL_FORMAT_STEREO8;
        return format.nChannels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    }
    // Whole frames only: OpenAL refuses a partial last frame.
    void Upload() {
        output->MakeCurrent();
        // nBlockAlign cannot be 0 here, since CreateSoundBuffer checks it against the channels and
        // bits. With 4-byte frames, 1003 bytes give 1003 / 4 * 4 = 1000 to upload.
        ALsizei usable =
            static_cast<ALsizei>(bytes.size() / format.nBlockAlign * format.nBlockAlign);
        if (usable == 0)
            return;
        // Clears any older error, so the check after alBufferData sees that call's result alone.
        alGetError();
        // The same AL buffer can be refilled only while no source has it attached, playing or not.
        // Otherwise OpenAL refuses, a fresh buffer takes the new bytes, and the old name waits in
        // retired until the SampleData is destroyed.
        if (buffer) {
            alBufferData(buffer, AlFormat(), bytes.data(), usable,
                         static_cast<ALsizei>(format.nSamplesPerSec));
            if (alGetError() == AL_NO_ERROR)
                return;
            retired.push_back(buffer); // in use: the sources move over at their next Play
            buffer = 0;
        }
        alGenBuffers(1, &buffer);
        alBufferData(buffer, AlFormat(), bytes.data(), usable,
                     static_cast<ALsizei>(format.nSamplesPerSec));
    }
};

struct ListenerState {
    // Front is +z and top is +y, DirectSound's left-handed default. The three factors of 1 are
    // distance, rolloff and Doppler, in that order.
    DS3DLISTENER params{
        sizeof(DS3DLISTENER), {0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 1.0f, 1.0f, 1.0f};
};

struct EaxState {
    bool set = false;
    // Environment 0, then volume, decay time and damping. ApplyEax is called only from
    // Buffer::Set, so these values answer Get but are not sent to the effect until a listener
    // property is set.
    EAX_REVERBPROPERTIES properties{0, 0.5f, 1.49f, 0.5f};
};

class Device;

// A secondary buffer: sample data, its own source, 3D settings, EAX mix.
class Buffer final : public IDirectSoundBuffer, public IDirectSound3DBuffer, public IKsPropertySet {
public:
    Buffer(Device* device, std::shared_ptr<SampleData> data, DWORD flags);
    ~Buffer() override;

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override {
        // The decremented value is read once into a local, so only one thread can see 0, and
        // nothing touches the members after the delete.
        ULONG left = --refs;
        if (left == 0)
            delete this;
        return left;
    }

    // IDirectSoundBuffer
    HRESULT GetCaps(DSBCAPS* caps) override {
        if (!caps)
            return DSERR_INVALIDPARAM;
        *caps = {sizeof(DSBCAPS), flags, static_cast<DWORD>(data->bytes.size()), 0, 0};
        return DS_OK;
    }
    // Both cursors report the same place, the byte offset of this buffer's source. Before the
    // source exists they are 0.
    HRESULT GetCurrentPosition(DWORD* play, DWORD* write) override {
        DWORD position = 0;
        if (source) {
            data->output->MakeCurrent();
            ALint offset = 0;
            alGetSourcei(source, AL_BYTE_OFFSET, &offset);
            position = static_cast<DWORD>(std::max(offset, 0));
        }
        if (play)
            *play = position;
        if (write)
            *write = position;
        return DS_OK;
    }
    HRESULT GetFormat(WAVEFORMATEX* format, DWORD size, DWORD* written) override {
        if (written)
            *written = sizeof(WAVEFORMATEX);
        if (format) {
            if (size < sizeof(WAVEFORMATEX))
                return DSERR_INVALIDPARAM;
            *format = data->format;
        }
        return DS_OK;
    }
    HRESULT GetVolume(LONG* out) override {
        if (!out)
            return DSERR_INVALIDPARAM;
        if (!(flags & DSBCAPS_CTRLVOLUME))
            return DSERR_CONTROLUNAVAIL;
        *out = volume;
        return DS_OK;
    }
    HRESULT GetPan(LONG* out) override {
        if (!out)
            return DSERR_INVALIDPARAM;
        *out = pan;
        return DS_OK;
    }
    HRESULT GetFrequency(DWORD* out) override {
        if (!out)
            return DSERR_INVALIDPARAM;
        *out = frequency ? frequency : data->format.nSamplesPerSec;
        return DS_OK;
    }
    // A source paused by Stop, or one that ran to its end, reports 0; the looping bit appears only
    // together with the playing bit.
    HRESULT GetStatus(DWORD* status) override {
        if (!status)
            return DSERR_INVALIDPARAM;
        *status = 0;
        if (source) {
            data->output->MakeCurrent();
            ALint state = AL_STOPPED;
            alGetSourcei(source, AL_SOURCE_STATE, &state);
            if (state == AL_PLAYING)
                *status = DSBSTATUS_PLAYING | (looping ? DSBSTATUS_LOOPING : 0);
        }
        return DS_OK;
    }
    // Hands out pointers straight into the shared bytes. OpenAL hears nothing of what is written
    // there until Unlock uploads it. The vector keeps its size after creation, so the pointers
    // stay valid as long as the sample data lives.
    HRESULT Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2,
                 DWORD* bytes2, DWORD lockFlags) override {
        if (!part1 || !bytes1)
            return DSERR_INVALIDPARAM;
        DWORD size = static_cast<DWORD>(data->bytes.size());
        if (lockFlags & DSBLOCK_ENTIREBUFFER) {
            offset = 0;
            bytes = size;
        } else if (lockFlags & DSBLOCK_FROMWRITECURSOR) {
            // Replaces the caller's offset with the source's present position, since write and
            // play cursors are the same here.
            GetCurrentPosition(nullptr, &offset);
        }
        if (offset >= size || bytes > size || bytes == 0)
            return DSERR_INVALIDPARAM;
        // With 1000 bytes in the buffer, offset 900 and a length of 300, first is 100 bytes from
        // 900 and second is 200 bytes from 0.
        DWORD first = std::min(bytes, size - offset);
        *part1 = data->bytes.data() + offset;
        *bytes1 = first;
        DWORD second = bytes - first; // a lock past the end wraps to the start
        if (part2)
            *part2 = second ? data->bytes.data() : nullptr;
        if (bytes2)
            *bytes2 = second;
        if (second && !part2)
            *bytes1 = first;
        return DS_OK;
    }
    HRESULT Play(DWORD, DWORD, DWORD playFlags) override;
    HRESULT SetCurrentPosition(DWORD position) override {
        if (position >= data->bytes.size() && !data->bytes.empty())
            return DSERR_INVALIDPARAM;
        if (!EnsureSource())
            return DS_OK;
        // Cut down to the start of a frame: position 1003 with 4-byte frames becomes 1000. On a
        // source that is not playing, OpenAL keeps the offset for its next start.
        position -= position % data->format.nBlockAlign;
        alSourcei(source, AL_BYTE_OFFSET, static_cast<ALint>(position));
        return DS_OK;
    }
    HRESULT SetFormat(const WAVEFORMATEX*) override { return DSERR_INVALIDCALL; }
    HRESULT SetVolume(LONG value) override {
        if (!(flags & DSBCAPS_CTRLVOLUME))
            return DSERR_CONTROLUNAVAIL;
        if (value < DSBVOLUME_MIN || value > DSBVOLUME_MAX)
            return DSERR_INVALIDPARAM;
        // Stored even when there is no source yet; EnsureSource applies it when it makes one.
        volume = value;
        ApplyGain();
        return DS_OK;
    }
    HRESULT SetPan(LONG value) override {
        if (value < DSBPAN_LEFT || value > DSBPAN_RIGHT)
            return DSERR_INVALIDPARAM;
        // Pan is expressed as a position around the listener, so it is applied by Apply3D. A
        // buffer in an active 3D mode keeps the value for GetPan but is placed by its 3D settings.
        pan = value;
        Apply3D();
        return DS_OK;
    }
    HRESULT SetFrequency(DWORD value) override {
        if (value != DSBFREQUENCY_ORIGINAL &&
            (value < DSBFREQUENCY_MIN || value > DSBFREQUENCY_MAX))
            return DSERR_INVALIDPARAM;
        // 0 is DSBFREQUENCY_ORIGINAL and stands for the format's own rate, which makes the pitch
        // 1. Otherwise the pitch is a ratio: 44100 on 22050 Hz data gives 2.0.
        frequency = value;
        if (EnsureSource())
            alSourcef(source, AL_PITCH,
                      frequency ? float(frequency) / float(data->format.nSamplesPerSec) : 1.0f);
        return DS_OK;
    }
    HRESULT Stop() override {
        if (source) {
            data->output->MakeCurrent();
            ALint state = AL_STOPPED;
            alGetSourcei(source, AL_SOURCE_STATE, &state);
            if (state == AL_PLAYING)
                alSourcePause(source); // DirectSound keeps the position across Stop
        }
        return DS_OK;
    }
    // The arguments are ignored: the whole buffer is uploaded again, whichever part was locked.
    HRESULT Unlock(void*, DWORD, void*, DWORD) override {
        data->Upload();
        return DS_OK;
    }
    HRESULT Restore() override { return DS_OK; }

    // IDirectSound3DBuffer
    HRESULT GetAllParameters(DS3DBUFFER* out) override {
        if (!out)
            return DSERR_INVALIDPARAM;
        *out = current;
        return DS_OK;
    }
    HRESULT GetMaxDistance(float* out) override {
        return out ? (*out = current.flMaxDistance, DS_OK) : DSERR_INVALIDPARAM;
    }
    HRESULT GetMinDistance(float* out) override {
        return out ? (*out = current.flMinDistance, DS_OK) : DSERR_INVALIDPARAM;
    }
    HRESULT GetMode(DWORD* out) override {
        return out ? (*out = current.dwMode, DS_OK) : DSERR_INVALIDPARAM;
    }
    HRESULT GetPosition(D3DVECTOR* out) override {
        return out ? (*out = current.vPosition, DS_OK) : DSERR_INVALIDPARAM;
    }
    HRESULT GetVelocity(D3DVECTOR* out) override {
        return out ? (*out = current.vVelocity, DS_OK) : DSERR_INVALIDPARAM;
    }
    HRESULT SetAllParameters(const DS3DBUFFER* p, DWORD apply) override {
        if (!p || p->dwMode > DS3DMODE_DISABLE)
            return DSERR_INVALIDPARAM;
        // The 3D setters write to pending and leave it to Changed whether current follows now or
        // at the next commit. dwSize is then overwritten, so GetAllParameters reports the real
        // size whatever the caller put there.
        pending = *p;
        pending.dwSize = sizeof(DS3DBUFFER);
        return Changed(apply);
    }
    HRESULT SetConeAngles(DWORD inside, DWORD outside, DWORD apply) override {
        pending.dwInsideConeAngle = inside;
        pending.dwOutsideConeAngle = outside;
        return Changed(apply);
    }
    HRESULT SetConeOrientation(float x, float y, float z, DWORD apply) override {
        pending.vConeOrientation = {x, y, z};
        return Changed(apply);
    }
    HRESULT SetConeOutsideVolume(LONG value, DWORD apply) override {
        pending.lConeOutsideVolume = value;
        return Changed(apply);
    }
    HRESULT SetMaxDistance(float d, DWORD apply) override {
        pending.flMaxDistance = d;
        return Changed(apply);
    }
    HRESULT SetMinDistance(float d, DWORD apply) override {
        pending.flMinDistance = d;
        return Changed(apply);
    }
    HRESULT SetMode(DWORD mode, DWORD apply) override {
        // DS3DMODE_DISABLE is the highest mode, so one comparison refuses all unknown values.
        if (mode > DS3DMODE_DISABLE)
            return DSERR_INVALIDPARAM;
        pending.dwMode = mode;
        return Changed(apply);
    }
    HRESULT SetPosition(float x, float y, float z, DWORD apply) override {
        pending.vPosition = {x, y, z};
        return Changed(apply);
    }
    HRESULT SetVelocity(float x, float y, float z, DWORD apply) override {
        pending.vVelocity = {x, y, z};
        return Changed(apply);
    }

    // IKsPropertySet: the EAX 1.0 listener set (shared by the device) and this
    // buffer's reverb mix.
    HRESULT Get(REFGUID set, ULONG id, void*, ULONG, void* out, ULONG size,
                ULONG* returned) override;
    HRESULT Set(REFGUID set, ULONG id, void*, ULONG, void* in, ULONG size) override;
    // The id tests rely on each property set numbering its ids from 0 up to the last one named
    // here.
    HRESULT QuerySupport(REFGUID set, ULONG id, ULONG* support) override {
        if (!support)
            return DSERR_INVALIDPARAM;
        *support = 0;
        if ((SameGuid(set, DSPROPSETID_EAX_ReverbProperties) && id <= DSPROPERTY_EAX_DAMPING) ||
            (SameGuid(set, DSPROPSETID_EAXBUFFER_ReverbProperties) &&
             id <= DSPROPERTY_EAXBUFFER_REVERBMIX)) {
            *support = KSPROPERTY_SUPPORT_GET | KSPROPERTY_SUPPORT_SET;
            return DS_OK;
        }
        return E_NOTIMPL;
    }

    // A new buffer on the same bytes with this one's controls and settings.
    Buffer* Duplicate(Device* on) {
        // The fields are set directly and not through the setters: the copy has no source yet, and
        // EnsureSource applies them when it makes one. Both objects now hold the same data, so an
        // Unlock through either changes what both play from their next Play on.
        auto* copy = new Buffer(on, data, flags);
        copy->volume = volume;
        copy->pan = pan;
        copy->frequency = frequency;
        return copy;
    }

    // Called by the listener's commit.
    void Commit() {
        // Buffers with no deferred change are skipped, so a commit sends OpenAL only the settings
        // that wait.
        if (dirty) {
            current = pending;
            dirty = false;
            Apply3D();
        }
    }
    void Apply3D();

private:
    bool EnsureSource();
    void ApplyGain() {
        if (source) {
            data->output->MakeCurrent();
            alSourcef(source, AL_GAIN, GainFromHundredthsDb(volume));
        }
    }
    void ApplySend();
    // The common end of the 3D setters. The immediate path copies all of pending, so it also
    // carries out this buffer's earlier deferred changes: a deferred SetPosition followed by an
    // immediate SetVelocity applies both. Without DSBCAPS_CTRL3D the call is refused and dirty
    // stays false, so the value left in pending does not reach current.
    HRESULT Changed(DWORD apply) {
        if (!(flags & DSBCAPS_CTRL3D))
            return DSERR_CONTROLUNAVAIL;
        if (apply == DS3D_DEFERRED) {
            dirty = true;
            return DS_OK;
        }
        current = pending;
        dirty = false;
        Apply3D();
        return DS_OK;
    }

    // Starts at 1 for the reference that goes to whoever asked for the object.
    std::atomic<ULONG> refs{1};
    // A plain pointer, kept valid by the AddRef in the constructor and given back at the end of
    // the destructor.
    Device* device;
    std::shared_ptr<SampleData> data;
    DWORD flags;
    // 0 until Play, SetCurrentPosition or SetFrequency needs one. OpenAL has a limited number of
    // sources, so buffers that have not been used hold none.
    ALuint source = 0;
    // Made only when a reverb mix below 1 first needs it, then reused for later mixes.
    ALuint sendFilter = 0;
    LONG volume = 0;
    LONG pan = 0;
    DWORD frequency = 0;
    bool looping = false;
    float reverbMix = 1.0f;
    // current is what the getters return and Apply3D sends; pending collects the setters' values
    // until Changed or Commit copies it over whole.
    DS3DBUFFER current{sizeof(DS3DBUFFER),
                       {0, 0, 0},
                       {0, 0, 0},
                       360,
                       360,
                       {0, 0, 1},
                       0,
                       DS3D_DEFAULTMINDISTANCE,
                       DS3D_DEFAULTMAXDISTANCE,
                       DS3DMODE_NORMAL};
    DS3DBUFFER pending = current;
    bool dirty = false;
};

// The primary buffer: the output format and, with 3D control, the listener.
class Primary final : public IDirectSoundBuffer, public IDirectSound3DListener {
public:
    // The playing flag and the format belong to this object, but the listener state lives in the
    // Device, so two primary buffers on one device move the same listener. No source or sample
    // data stands behind a primary.
    Primary(Device* device, DWORD flags);
    ~Primary() override;
    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override {
        ULONG left = --refs;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT GetCaps(DSBCAPS* caps) override {
        if (!caps)
            return DSERR_INVALIDPARAM;
        *caps = {sizeof(DSBCAPS), flags, 4096, 0, 0};
        return DS_OK;
    }
    HRESULT GetCurrentPosition(DWORD* play, DWORD* write) override {
        if (play)
            *play = 0;
        if (write)
            *write = 0;
        return DS_OK;
    }
    HRESULT GetFormat(WAVEFORMATEX* out, DWORD size, DWORD* written) override {
        if (written)
            *written = sizeof(WAVEFORMATEX);
        if (out) {
            if (size < sizeof(WAVEFORMATEX))
                return DSERR_INVALIDPARAM;
            *out = format;
        }
        return DS_OK;
    }
    HRESULT GetVolume(LONG* out) override { return out ? (*out = 0, DS_OK) : DSERR_INVALIDPARAM; }
    HRESULT GetPan(LONG* out) override { return out ? (*out = 0, DS_OK) : DSERR_INVALIDPARAM; }
    HRESULT GetFrequency(DWORD*) override { return DSERR_CONTROLUNAVAIL; }
    // A playing primary is also reported as looping, because Play accepts no other way of playing.
    HRESULT GetStatus(DWORD* status) override {
        if (!status)
            return DSERR_INVALIDPARAM;
        *status = playing ? DSBSTATUS_PLAYING | DSBSTATUS_LOOPING : 0;
        return DS_OK;
    }
    HRESULT Lock(DWORD, DWORD, void**, DWORD*, void**, DWORD*, DWORD) override {
        return DSERR_PRIOLEVELNEEDED; // only write-primary applications lock it
    }
    HRESULT Play(DWORD, DWORD, DWORD playFlags) override {
        if (!(playFlags & DSBPLAY_LOOPING))
            return DSERR_INVALIDPARAM;
        playing = true;
        return DS_OK;
    }
    HRESULT SetCurrentPosition(DWORD) override { return DSERR_INVALIDCALL; }
    HRESULT SetFormat(const WAVEFORMATEX* f) override;
    HRESULT SetVolume(LONG) override { return DS_OK; }
    HRESULT SetPan(LONG) override { return DS_OK; }
    HRESULT SetFrequency(DWORD) override { return DSERR_CONTROLUNAVAIL; }
    HRESULT Stop() override {
        playing = false;
        return DS_OK;
    }
    HRESULT Unlock(void*, DWORD, void*, DWORD) override { return DSERR_INVALIDCALL; }
    HRESULT Restore() override { return DS_OK; }

    // IDirectSound3DListener
    HRESULT GetAllParameters(DS3DLISTENER* out) override;
    HRESULT GetPosition(D3DVECTOR* out) override;
    HRESULT SetAllParameters(const DS3DLISTENER* p, DWORD apply) override;
    HRESULT SetDistanceFactor(float factor, DWORD apply) override;
    HRESULT SetDopplerFactor(float factor, DWORD apply) override;
    HRESULT SetOrientation(float fx, float fy, float fz, float tx, float ty, float tz,
                           DWORD apply) override;
    HRESULT SetPosition(float x, float y, float z, DWORD apply) override;
    HRESULT SetRolloffFactor(float factor, DWORD apply) override;
    HRESULT SetVelocity(float x, float y, float z, DWORD apply) override;
    HRESULT CommitDeferredSettings() override;

private:
    std::atomic<ULONG> refs{1};
    Device* device;
    DWORD flags;
    bool playing = false;
    // Stereo 8-bit at 22050 Hz: a frame is 2 bytes, so 22050 * 2 = 44100 bytes a second.
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 22050, 44100, 2, 8, 0};
};

// Holds what the buffers share: the output, the listener, the EAX state and the list of secondary
// buffers. Each Buffer and Primary takes a reference, so the Device outlives them even if the
// application releases it first. The list has plain pointers and owns nothing; a Buffer adds
// itself on construction and removes itself on destruction.
class Device final : public IDirectSound {
public:
    explicit Device(std::shared_ptr<Output> out) : output(std::move(out)) {}

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (!SameGuid(riid, IID_IDirectSound))
            return E_NOINTERFACE;
        AddRef();
        *object = static_cast<IDirectSound*>(this);
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override {
        ULONG left = --refs;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT CreateSoundBuffer(const DSBUFFERDESC* d, IDirectSoundBuffer** out,
                              IUnknown* outer) override {
        if (!out)
            return DSERR_INVALIDPARAM;
        *out = nullptr;
        if (!d || outer)
            return DSERR_INVALIDPARAM;
        if (d->dwFlags & DSBCAPS_PRIMARYBUFFER) {
            // A primary is described without size or format; its format can be changed later
            // through SetFormat.
            if (d->dwBufferBytes || d->lpwfxFormat)
                return DSERR_INVALIDPARAM;
            *out = new Primary(this, d->dwFlags);
            return DS_OK;
        }
        const WAVEFORMATEX* f = d->lpwfxFormat;
        if (!f || d->dwBufferBytes < DSBSIZE_MIN || d->dwBufferBytes > DSBSIZE_MAX)
            return DSERR_INVALIDPARAM;
        // Later code depends on these checks. AlFormat can name only 1 or 2 channels of 8 or 16
        // bits, and a matching nBlockAlign, such as 2 * 16 / 8 = 4, keeps Upload and
        // SetCurrentPosition from dividing by 0.
        if (f->wFormatTag != WAVE_FORMAT_PCM || (f->nChannels != 1 && f->nChannels != 2) ||
            (f->wBitsPerSample != 8 && f->wBitsPerSample != 16) ||
            f->nBlockAlign != f->nChannels * f->wBitsPerSample / 8 ||
            f->nSamplesPerSec < DSBFREQUENCY_MIN || f->nSamplesPerSec > DSBFREQUENCY_MAX)
            return DSERR_BADFORMAT;
        // A 3D buffer must be mono, as in DirectSound.
        if ((d->dwFlags & DSBCAPS_CTRL3D) && f->nChannels != 1)
            return DSERR_INVALIDPARAM;
        auto data = std::make_shared<SampleData>();
        // Set before anything can fail or throw, because the SampleData destructor needs it.
        data->output = output;
        data->format = *f;
        data->format.cbSize = 0;
        // Starts as silence, which is 0x80 in unsigned 8-bit PCM and 0 in signed 16-bit PCM.
        data->bytes.assign(d->dwBufferBytes, f->wBitsPerSample == 8 ? 0x80 : 0);
        *out = new Buffer(this, std::move(data), d->dwFlags & ~DSBCAPS_PRIMARYBUFFER);
        return DS_OK;
    }
    HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* original,
                                 IDirectSoundBuffer** duplicate) override;
    HRESULT SetCooperativeLevel(HWND, DWORD value) override {
        if (value < DSSCL_NORMAL || value > DSSCL_WRITEPRIMARY)
            return DSERR_INVALIDPARAM;
        // Read by Primary::SetFormat. It starts at 0, below DSSCL_PRIORITY, so the primary format
        // cannot be changed before this call.
        level = value;
        return DS_OK;
    }

    std::shared_ptr<Output> output;
    std::atomic<ULONG> refs{1};
    DWORD level = 0;
    std::vector<Buffer*> buffers;
    // listener is in force and answers the getters; pendingListener gathers the setters' values
    // and replaces it as a whole.
    ListenerState listener;
    ListenerState pendingListener;
    bool listenerDirty = false;
    EaxState eax;

    // Sends the listener in force to OpenAL and then refreshes the buffers. A distance factor of 1
    // gives a speed of sound of 343.3 units a second; with feet as units, 0.3048 gives about 1126.
    // The lower clamp keeps a factor of 0 from dividing by zero.
    void ApplyListener() {
        output->MakeCurrent();
        const DS3DLISTENER& p = listener.params;
        alListener3f(AL_POSITION, p.vPosition.x, p.vPosition.y, -p.vPosition.z);
        alListener3f(AL_VELOCITY, p.vVelocity.x, p.vVelocity.y, -p.vVelocity.z);
        // z changes sign in both vectors: the default front (0, 0, 1) becomes (0, 0, -1), which is
        // OpenAL's own forward.
        const ALfloat orientation[6] = {p.vOrientFront.x, p.vOrientFront.y, -p.vOrientFront.z,
                                        p.vOrientTop.x,   p.vOrientTop.y,   -p.vOrientTop.z};
        alListenerfv(AL_ORIENTATION, orientation);
        alDopplerFactor(Clamp(p.flDopplerFactor, 0.0f, 10.0f));
        // The distance factor is metres per unit; OpenAL takes the speed of sound in units.
        alSpeedOfSound(343.3f / Clamp(p.flDistanceFactor, 1e-6f, 1e6f));
        for (Buffer* b : buffers)
            b->Apply3D(); // the rolloff factor lives on every source
    }

    // Rebuilds the whole effect. Decay time, damping and volume come from the EAX properties, and
    // everything else from the preset of the environment. The one slot serves all buffers on the
    // output, so a change is heard on each that sends to it.
    void ApplyEax() {
        if (!output->Efx)
            return;
        output->MakeCurrent();
        const EAX_REVERBPROPERTIES& e = eax.properties;
        // 25 is the last index of the 26 presets. Set already refuses higher environments, so the
        // bound only guards the table access.
        const EFXEAXREVERBPROPERTIES& r = EaxPresets[std::min<DWORD>(e.environment, 25)];
        ALuint fx = output->ReverbEffect;
        // The type has to come first: the parameters below belong to it, and setting it puts them
        // back to their defaults.
        alEffecti(fx, AL_EFFECT_TYPE, AL_EFFECT_EAXREVERB);
        alEffectf(fx, AL_EAXREVERB_DENSITY, r.flDensity);
        alEffectf(fx, AL_EAXREVERB_DIFFUSION, r.flDiffusion);
        alEffectf(fx, AL_EAXREVERB_GAIN, r.flGain);
        alEffectf(fx, AL_EAXREVERB_GAINHF, r.flGainHF);
        alEffectf(fx, AL_EAXREVERB_GAINLF, r.flGainLF);
        // EFX refuses a value out of range and would leave the default in place, so decay and
        // damping are brought into its limits: 25 seconds becomes 20.
        alEffectf(fx, AL_EAXREVERB_DECAY_TIME, Clamp(e.fDecayTime_sec, 0.1f, 20.0f));
        alEffectf(fx, AL_EAXREVERB_DECAY_HFRATIO, Clamp(e.fDamping, 0.1f, 2.0f));
        alEffectf(fx, AL_EAXREVERB_DECAY_LFRATIO, r.flDecayLFRatio);
        alEffectf(fx, AL_EAXREVERB_REFLECTIONS_GAIN, r.flReflectionsGain);
        alEffectf(fx, AL_EAXREVERB_REFLECTIONS_DELAY, r.flReflectionsDelay);
        alEffectfv(fx, AL_EAXREVERB_REFLECTIONS_PAN, r.flReflectionsPan);
        alEffectf(fx, AL_EAXREVERB_LATE_REVERB_GAIN, r.flLateReverbGain);
        alEffectf(fx, AL_EAXREVERB_LATE_REVERB_DELAY, r.flLateReverbDelay);
        alEffectfv(fx, AL_EAXREVERB_LATE_REVERB_PAN, r.flLateReverbPan);
        alEffectf(fx, AL_EAXREVERB_ECHO_TIME, r.flEchoTime);
        alEffectf(fx, AL_EAXREVERB_ECHO_DEPTH, r.flEchoDepth);
        alEffectf(fx, AL_EAXREVERB_MODULATION_TIME, r.flModulationTime);
        alEffectf(fx, AL_EAXREVERB_MODULATION_DEPTH, r.flModulationDepth);
        alEffectf(fx, AL_EAXREVERB_AIR_ABSORPTION_GAINHF, r.flAirAbsorptionGainHF);
        alEffectf(fx, AL_EAXREVERB_HFREFERENCE, r.flHFReference);
        alEffectf(fx, AL_EAXREVERB_LFREFERENCE, r.flLFReference);
        alEffectf(fx, AL_EAXREVERB_ROOM_ROLLOFF_FACTOR, r.flRoomRolloffFactor);
        alEffecti(fx, AL_EAXREVERB_DECAY_HFLIMIT, r.iDecayHFLimit);
        // A slot takes over the effect's values at the moment it is attached, so the changes above
        // are heard only after this call, even though fx is the same effect as before.
        alAuxiliaryEffectSloti(output->ReverbSlot, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(fx));
        alAuxiliaryEffectSlotf(output->ReverbSlot, AL_EFFECTSLOT_GAIN,
                               Clamp(e.fVolume, 0.0f, 1.0f));
    }
};

Buffer::Buffer(Device* d, std::shared_ptr<SampleData> sample, DWORD f)
    : device(d), data(std::move(sample)), flags(f) {
    // Keeps the Device alive for Apply3D, which reads the listener there, and for the destructor,
    // which edits its list.
    device->AddRef();
    device->buffers.push_back(this);
    // Without 3D control the mode reads as disabled, in pending as well, and Apply3D treats the
    // buffer as a 2D voice.
    if (!(flags & DSBCAPS_CTRL3D))
        current.dwMode = pending.dwMode = DS3DMODE_DISABLE;
}

// The order matters. Leaving the list first keeps the listener from reaching a dying buffer. The
// source is stopped and deleted before data is let go, because OpenAL will not delete a buffer
// that is still attached. The device is released last, since that may delete it.
Buffer::~Buffer() {
    auto& list = device->buffers;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    data->output->MakeCurrent();
    if (source) {
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
        alDeleteSources(1, &source);
    }
    if (sendFilter)
        alDeleteFilters(1, &sendFilter);
    data.reset();
    device->Release();
}

// The casts are needed because each interface is a separate base with its own address inside the
// object. The 3D and property interfaces require DSBCAPS_CTRL3D, and the property set also
// requires EFX, so asking for it tells a caller whether reverb can be used.
HRESULT Buffer::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (SameGuid(riid, IID_IDirectSoundBuffer)) {
        *object = static_cast<IDirectSoundBuffer*>(this);
    } else if (SameGuid(riid, IID_IDirectSound3DBuffer) && (flags & DSBCAPS_CTRL3D)) {
        *object = static_cast<IDirectSound3DBuffer*>(this);
    } else if (SameGuid(riid, IID_IKsPropertySet) && (flags & DSBCAPS_CTRL3D) &&
               data->output->Efx) {
        *object = static_cast<IKsPropertySet*>(this);
    } else {
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

// Makes the source on first need and gives it everything stored so far. False means OpenAL had
// none to give; source is then 0 again, so a later call retries. The context is current on return,
// and Play and the setters count on that for their own AL calls.
bool Buffer::EnsureSource() {
    data->output->MakeCurrent();
    if (source)
        return true;
    alGetError();
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) {
        source = 0;
        return false;
    }
    // Before the first Unlock there is no AL buffer to attach; Play attaches it once there is one.
    if (data->buffer)
        alSourcei(source, AL_BUFFER, static_cast<ALint>(data->buffer));
    ApplyGain();
    if (frequency)
        alSourcef(source, AL_PITCH, float(frequency) / float(data->format.nSamplesPerSec));
    Apply3D();
    ApplySend();
    return true;
}

// Connects the source to the output's reverb slot on send 0. The low-pass filter serves as a plain
// volume for the send: its high-frequency gain stays at 1, so a mix of 0.25 lets all frequencies
// through at a quarter. A full mix needs no filter.
void Buffer::ApplySend() {
    if (!source || !data->output->Efx)
        return;
    ALint filter = AL_FILTER_NULL;
    if (reverbMix < 1.0f) {
        if (!sendFilter) {
            alGenFilters(1, &sendFilter);
            alFilteri(sendFilter, AL_FILTER_TYPE, AL_FILTER_LOWPASS);
        }
        alFilterf(sendFilter, AL_LOWPASS_GAIN, reverbMix);
        alFilterf(sendFilter, AL_LOWPASS_GAINHF, 1.0f);
        filter = static_cast<ALint>(sendFilter);
    }
    // The source takes over the filter's values here and does not follow later edits, so a new mix
    // has to be sent through this call again.
    alSource3i(source, AL_AUXILIARY_SEND_FILTER, static_cast<ALint>(data->output->ReverbSlot), 0,
               filter);
}

// Does nothing until there is a source, since EnsureSource calls it again after making one. It
// reads current and never pending, so a refresh caused by the listener does not bring in deferred
// settings early.
void Buffer::Apply3D() {
    if (!source)
        return;
    data->output->MakeCurrent();
    const DS3DBUFFER& p = current;
    float rolloff = device->listener.params.flRolloffFactor;
    if (!(flags & DSBCAPS_CTRL3D) || p.dwMode == DS3DMODE_DISABLE) {
        // Centred, or panned: a 2D voice on a unit circle around the listener.
        float x = 0.0f;
        // The gain for the pan, made negative, sets how far x moves to the side. If that gain is
        // 0.5 with a pan to the right, x = 0.5 and z = -sqrt(1 - 0.25), about -0.87, still one
        // unit from the listener.
        if (pan != 0) {
            float quiet = GainFromHundredthsDb(-std::abs(pan));
            x = (pan > 0 ? 1.0f : -1.0f) * (1.0f - quiet);
        }
        // Placed relative to the listener and with a rolloff of 0, so the listener's moves and
        // turns do not shift the voice and distance does not weaken it.
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source, AL_POSITION, x, 0.0f, -std::sqrt(std::max(0.0f, 1.0f - x * x)));
        alSource3f(source, AL_VELOCITY, 0, 0, 0);
        alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
        return;
    }
    // In head-relative mode the position is an offset from the listener; in normal mode it is a
    // place in the world.
    alSourcei(source, AL_SOURCE_RELATIVE, p.dwMode == DS3DMODE_HEADRELATIVE ? AL_TRUE : AL_FALSE);
    alSource3f(source, AL_POSITION, p.vPosition.x, p.vPosition.y, -p.vPosition.z);
    alSource3f(source, AL_VELOCITY, p.vVelocity.x, p.vVelocity.y, -p.vVelocity.z);
    // The minimum is kept above 0 and the maximum is raised to at least the minimum: distances of
    // 10 and 5 become 10 and 10.
    float minimum = Clamp(p.flMinDistance, 1e-6f, 1e30f);
    alSourcef(source, AL_REFERENCE_DISTANCE, minimum);
    alSourcef(source, AL_MAX_DISTANCE, std::max(minimum, Clamp(p.flMaxDistance, 0.0f, 1e30f)));
    alSourcef(source, AL_ROLLOFF_FACTOR, Clamp(rolloff, 0.0f, 10.0f));
}

// Resumes a source that Stop paused, starts a finished one again and leaves a playing one running
// with only its looping flag brought up to date. The two unnamed arguments have no effect.
HRESULT Buffer::Play(DWORD, DWORD, DWORD playFlags) {
    if (!EnsureSource())
        return DSERR_OUTOFMEMORY;
    looping = (playFlags & DSBPLAY_LOOPING) != 0;
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    ALint attached = 0;
    alGetSourcei(source, AL_BUFFER, &attached);
    // Upload may have put a new AL buffer in place, also through a duplicate's Unlock, since data
    // is shared. OpenAL does not let a playing or paused source change its buffer, so the source
    // is stopped first.
    if (static_cast<ALuint>(attached) != data->buffer) {
        alSourceStop(source); // new bytes since the last Play: start them from the top
        alSourcei(source, AL_BUFFER, static_cast<ALint>(data->buffer));
        state = AL_STOPPED;
    }
    alSourcei(source, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    if (state != AL_PLAYING)
        alSourcePlay(source);
    return DS_OK;
}

HRESULT Buffer::Get(REFGUID set, ULONG id, void*, ULONG, void* out, ULONG size, ULONG* returned) {
    const EAX_REVERBPROPERTIES& e = device->eax.properties;
    // Checks the size before copying, so an output that is too small gets nothing, and returned is
    // written only on success.
    auto give = [&](const void* value, ULONG bytes) {
        if (!out || size < bytes)
            return DSERR_INVALIDPARAM;
        std::memcpy(out, value, bytes);
        if (returned)
            *returned = bytes;
        return DS_OK;
    };
    if (SameGuid(set, DSPROPSETID_EAX_ReverbProperties)) {
        switch (id) {
        case DSPROPERTY_EAX_ALL:
            return give(&e, sizeof e);
        case DSPROPERTY_EAX_ENVIRONMENT:
            return give(&e.environment, 4);
        case DSPROPERTY_EAX_VOLUME:
            return give(&e.fVolume, 4);
        case DSPROPERTY_EAX_DECAYTIME:
            return give(&e.fDecayTime_sec, 4);
        case DSPROPERTY_EAX_DAMPING:
            return give(&e.fDamping, 4);
        }
    } else if (SameGuid(set, DSPROPSETID_EAXBUFFER_ReverbProperties) &&
               id <= DSPROPERTY_EAXBUFFER_REVERBMIX) {
        // Both ids of this set end here, since the set holds nothing but the mix, a single float.
        return give(&reverbMix, 4);
    }
    return E_NOTIMPL;
}

HRESULT Buffer::Set(REFGUID set, ULONG id, void*, ULONG, void* in, ULONG size) {
    EAX_REVERBPROPERTIES& e = device->eax.properties;
    auto take = [&](void* value, ULONG bytes) {
        if (!in || size < bytes)
            return false;
        std::memcpy(value, in, bytes);
        return true;
    };
    if (SameGuid(set, DSPROPSETID_EAX_ReverbProperties)) {
        // Works on a copy, so short input or an environment out of range leaves the device's
        // properties as they were.
        EAX_REVERBPROPERTIES next = e;
        bool ok = false;
        switch (id) {
        case DSPROPERTY_EAX_ALL:
            // A full set is taken as given, with no preset values put in for decay and damping.
            ok = take(&next, sizeof next);
            break;
        case DSPROPERTY_EAX_ENVIRONMENT:
            ok = take(&next.environment, 4);
            // The range is tested here as well as after the switch, because the preset table is
            // indexed before that later check. The volume stays as it was.
            if (ok && next.environment < EAX_ENVIRONMENT_COUNT) {
                // A new environment brings its own decay and damping.
                const EFXEAXREVERBPROPERTIES& r = EaxPresets[next.environment];
                next.fDecayTime_sec = r.flDecayTime;
                next.fDamping = r.flDecayHFRatio;
            }
            break;
        case DSPROPERTY_EAX_VOLUME:
            ok = take(&next.fVolume, 4);
            break;
        case DSPROPERTY_EAX_DECAYTIME:
            ok = take(&next.fDecayTime_sec, 4);
            break;
        case DSPROPERTY_EAX_DAMPING:
            ok = take(&next.fDamping, 4);
            break;
        default:
            return E_NOTIMPL;
        }
        if (!ok || next.environment >= EAX_ENVIRONMENT_COUNT)
            return DSERR_INVALIDPARAM;
        e = next;
        device->eax.set = true;
        // The properties belong to the device, so a Set through one buffer changes the reverb for
        // the others too.
        device->ApplyEax();
        return DS_OK;
    }
    if (SameGuid(set, DSPROPSETID_EAXBUFFER_ReverbProperties) &&
        id <= DSPROPERTY_EAXBUFFER_REVERBMIX) {
        float mix = 0;
        if (!take(&mix, 4))
            return DSERR_INVALIDPARAM;
        reverbMix = Clamp(mix, 0.0f, 1.0f);
        ApplySend();
        return DS_OK;
    }
    return E_NOTIMPL;
}

HRESULT Device::DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** duplicate) {
    if (!duplicate)
        return DSERR_INVALIDPARAM;
    *duplicate = nullptr;
    // The cast also gives null for a null original, so that case needs no check of its own.
    auto* source = dynamic_cast<Buffer*>(original);
    if (!source)
        return DSERR_INVALIDCALL; // the primary buffer and foreign objects
    *duplicate = source->Duplicate(this);
    return DS_OK;
}

Primary::Primary(Device* d, DWORD f) : device(d), flags(f) {
    // A primary is not added to device->buffers: it has no source for ApplyListener or a commit to
    // refresh.
    device->AddRef();
}

Primary::~Primary() {
    device->Release();
}

HRESULT Primary::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (SameGuid(riid, IID_IDirectSoundBuffer))
        *object = static_cast<IDirectSoundBuffer*>(this);
    else if (SameGuid(riid, IID_IDirectSound3DListener) && (flags & DSBCAPS_CTRL3D))
        *object = static_cast<IDirectSound3DListener*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

HRESULT Primary::SetFormat(const WAVEFORMATEX* f) {
    if (!f)
        return DSERR_INVALIDPARAM;
    if (device->level < DSSCL_PRIORITY)
        return DSERR_PRIOLEVELNEEDED;
    if (f->wFormatTag != WAVE_FORMAT_PCM || f->nChannels < 1 || f->nChannels > 2 ||
        (f->wBitsPerSample != 8 && f->wBitsPerSample != 16))
        return DSERR_BADFORMAT;
    format = *f; // OpenAL mixes at its own rate; the format is kept for GetFormat
    return DS_OK;
}

// Reports the listener in force; deferred values do not show here until they are committed.
HRESULT Primary::GetAllParameters(DS3DLISTENER* out) {
    if (!out)
        return DSERR_INVALIDPARAM;
    *out = device->listener.params;
    return DS_OK;
}

HRESULT Primary::GetPosition(D3DVECTOR* out) {
    if (!out)
        return DSERR_INVALIDPARAM;
    *out = device->listener.params.vPosition;
    return DS_OK;
}

namespace {
// The listener's counterpart of Buffer::Changed. An immediate call copies all of pendingListener
// and so brings in earlier deferred listener changes too. Deferred settings of the buffers keep
// waiting for CommitDeferredSettings.
HRESULT ListenerChanged(Device* device, DWORD apply) {
    if (apply == DS3D_DEFERRED) {
        device->listenerDirty = true;
        return DS_OK;
    }
    // Copied before ApplyListener runs, because that reads listener and not the pending state.
    device->listener = device->pendingListener;
    device->listenerDirty = false;
    device->ApplyListener();
    return DS_OK;
}
} // namespace

HRESULT Primary::SetAllParameters(const DS3DLISTENER* p, DWORD apply) {
    if (!p)
        return DSERR_INVALIDPARAM;
    device->pendingListener.params = *p;
    // The caller's dwSize is replaced, so GetAllParameters later reports the real structure size.
    device->pendingListener.params.dwSize = sizeof(DS3DLISTENER);
    return ListenerChanged(device, apply);
}

HRESULT Primary::SetDistanceFactor(float factor, DWORD apply) {
    device->pendingListener.params.flDistanceFactor = factor;
    return ListenerChanged(device, apply);
}

HRESULT Primary::SetDopplerFactor(float factor, DWORD apply) {
    device->pendingListener.params.flDopplerFactor = factor;
    return ListenerChanged(device, apply);
}

HRESULT Primary::SetOrientation(float fx, float fy, float fz, float tx, float ty, float tz,
                                DWORD apply) {
    device->pendingListener.params.vOrientFront = {fx, fy, fz};
    device->pendingListener.params.vOrientTop = {tx, ty, tz};
    return ListenerChanged(device, apply);
}

HRESULT Primary::SetPosition(float x, float y, float z, DWORD apply) {
    device->pendingListener.params.vPosition = {x, y, z};
    return ListenerChanged(device, apply);
}

HRESULT Primary::SetRolloffFactor(float factor, DWORD apply) {
    device->pendingListener.params.flRolloffFactor = factor;
    return ListenerChanged(device, apply);
}

HRESULT Primary::SetVelocity(float x, float y, float z, DWORD apply) {
    device->pendingListener.params.vVelocity = {x, y, z};
    return ListenerChanged(device, apply);
}

// Commits the listener first and then the buffers. A changed listener already refreshes each
// buffer with its old settings; those with deferred changes are then sent once more with the new
// ones, using the new rolloff. If nothing is waiting, no AL call is made.
HRESULT Primary::CommitDeferredSettings() {
    if (device->listenerDirty) {
        device->listener = device->pendingListener;
        device->listenerDirty = false;
        device->ApplyListener();
    }
    for (Buffer* b : device->buffers)
        b->Commit();
    return DS_OK;
}

} // namespace

} // namespace Platform::Sound

// The first argument is ignored and aggregation is refused. With no output to be had, sound stays
// null and the caller gets DSERR_NODRIVER. The new Device starts with one reference, which passes
// to the caller.
HRESULT WINAPI DirectSoundCreate(const GUID*, IDirectSound** sound, IUnknown* outer) {
    if (!sound || outer)
        return DSERR_INVALIDPARAM;
    *sound = nullptr;
    auto output = Platform::Sound::AcquireOutput();
    if (!output)
        return DSERR_NODRIVER;
    *sound = new Platform::Sound::Device(std::move(output));
    return DS_OK;
}

namespace {

// Code that loads "dsound.dll" by name finds DirectSoundCreate there.
struct ExportRegistration {
    // Runs during static initialisation through the object declared below, so the export is
    // registered without any call from elsewhere.
    ExportRegistration() {
        Platform::RegisterModuleExport("dsound.dll", "DirectSoundCreate",
                                       reinterpret_cast<FARPROC>(&DirectSoundCreate));
    }
} exportRegistration;

} // namespace
