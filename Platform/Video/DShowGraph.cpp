// The filter graph: source filters for files, the "Default DirectSound Device"
// renderer that Render connects a source's "Output" pin to, and one playback
// per connected source. A playback decodes with mpg123 and keeps four buffers
// of 4096 frames queued on an OpenAL source of the shared output; the output's
// pump tops the queue up. Positions count the frames played; at the end the
// current position equals the stop position and EC_COMPLETE is posted once.
#include "Video/DShow.h"
#include "Sound/SoundOutputInternal.h"
#include "System/Win32.h"

#include <mpg123.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Platform::DShow {

namespace {

using Platform::Sound::Output;

std::string Narrow(LPCWSTR text) {
    if (!text)
        return {};
    int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, out.data(), size, nullptr, nullptr);
    out.resize(std::strlen(out.c_str()));
    return out;
}

bool SameName(LPCWSTR a, LPCWSTR b) {
    return a && b && std::wcscmp(a, b) == 0;
}

// ---- Decoded sound on a queued OpenAL source ----------------------------------------------

class AudioStream : public std::enable_shared_from_this<AudioStream> {
public:
    static constexpr int Buffers = 4;
    static constexpr int FramesPerBuffer = 4096;

    ~AudioStream() {
        if (pump)
            Platform::Sound::RemovePump(pump);
        std::lock_guard<std::mutex> guard(lock);
        if (output) {
            output->MakeCurrent();
            alSourceStop(source);
            alSourcei(source, AL_BUFFER, 0);
            alDeleteSources(1, &source);
            alDeleteBuffers(Buffers, buffers);
        }
        if (decoder) {
            mpg123_close(decoder);
            mpg123_delete(decoder);
        }
    }

    // False when the file is not something mpg123 decodes.
    bool Open(const std::string& path) {
        int error = 0;
        decoder = mpg123_new(nullptr, &error);
        if (!decoder)
            return false;
        mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
        // Plain 16-bit output at the file's own rate and channel count.
        mpg123_format_none(decoder);
        const long* rates = nullptr;
        std::size_t count = 0;
        mpg123_rates(&rates, &count);
        for (std::size_t i = 0; i < count; ++i)
            mpg123_format(decoder, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        if (mpg123_open(decoder, path.c_str()) != MPG123_OK)
            return false;
        int encoding = 0;
        if (mpg123_getformat(decoder, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 ||
            (channels != 1 && channels != 2))
            return false;
        if (mpg123_scan(decoder) != MPG123_OK)
            return false;
        off_t length = mpg123_length(decoder);
        if (length <= 0)
            return false;
        total = length;
        stop = total;
        output = Platform::Sound::AcquireOutput();
        if (output) {
            alGetError();
            alGenSources(1, &source);
            alGenBuffers(Buffers, buffers);
            if (alGetError() != AL_NO_ERROR) {
                output.reset();
                return true; // plays silent
            }
            alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
            alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
            for (ALuint b : buffers)
                free.push_back(b);
            // The pump may outlive the stream by one call on the service thread.
            std::weak_ptr<AudioStream> weak = weak_from_this();
            pump = Platform::Sound::AddPump([weak] {
                if (auto stream = weak.lock())
                    stream->Pump();
            });
        }
        return true;
    }

    void SetRunning(bool run, bool pause) {
        std::lock_guard<std::mutex> guard(lock);
        running = run;
        if (!output)
            return;
        output->MakeCurrent();
        if (run) {
            FillLocked();
            alSourcePlay(source);
        } else if (pause) {
            alSourcePause(source);
        } else {
            alSourcePause(source);
        }
    }

    void Pump() {
        std::lock_guard<std::mutex> guard(lock);
        if (!running || !output)
            return;
        output->MakeCurrent();
        FillLocked();
        ALint state = AL_STOPPED, queued = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
        if (state != AL_PLAYING && queued > 0)
            alSourcePlay(source); // ran dry and got more: go on
        if (queued == 0 && finished && !completed) {
            completed = true;
            completions++;
        }
    }

    LONGLONG Position() {
        std::lock_guard<std::mutex> guard(lock);
        if (completed)
            return ToTime(stop);
        std::int64_t frame = played;
        if (output) {
            output->MakeCurrent();
            ALint offset = 0;
            alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
            frame += offset;
        }
        return ToTime(std::min<std::int64_t>(frame, stop));
    }

    void Seek(LONGLONG time) {
        std::lock_guard<std::mutex> guard(lock);
        std::int64_t frame = std::clamp<std::int64_t>(time * rate / 10000000, 0, total);
        if (output) {
            output->MakeCurrent();
            alSourceStop(source);
            ALint queued = 0;
            alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
            while (queued-- > 0) {
                ALuint b = 0;
                alSourceUnqueueBuffers(source, 1, &b);
                free.push_back(b);
            }
            sizes.clear();
        }
        mpg123_seek(decoder, static_cast<off_t>(frame), SEEK_SET);
        played = decoded = frame;
        finished = completed = false;
        if (running && output) {
            FillLocked();
            alSourcePlay(source);
        }
    }

    void SetStop(LONGLONG time) {
        std::lock_guard<std::mutex> guard(lock);
        stop = std::clamp<std::int64_t>(time * rate / 10000000, 0, total);
    }

    void SetGain(float gain) {
        std::lock_guard<std::mutex> guard(lock);
        if (output) {
            output->MakeCurrent();
            alSourcef(source, AL_GAIN, gain);
        }
    }

    int TakeCompletions() {
        std::lock_guard<std::mutex> guard(lock);
        int n = completions;
        completions = 0;
        return n;
    }

    LONGLONG Duration() const { return ToTime(total); }
    LONGLONG StopTime() const { return ToTime(stop); }
    bool HasOutput() const { return output != nullptr; }

private:
    LONGLONG ToTime(std::int64_t frame) const {
        return rate ? static_cast<LONGLONG>(frame * 10000000 / rate) : 0;
    }

    // Unqueues what has played and queues decoded frames up to the stop frame.
    void FillLocked() {
        ALint processed = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        while (processed-- > 0 && !sizes.empty()) {
            ALuint b = 0;
            alSourceUnqueueBuffers(source, 1, &b);
            free.push_back(b);
            played += sizes.front();
            sizes.pop_front();
        }
        std::vector<short> pcm(static_cast<std::size_t>(FramesPerBuffer * channels));
        while (!free.empty() && !finished) {
            std::size_t wanted =
                static_cast<std::size_t>(std::min<std::int64_t>(FramesPerBuffer, stop - decoded));
            std::size_t done = 0, bytes = 0;
            int result = MPG123_OK;
            while (done < wanted && result == MPG123_OK) {
                result = mpg123_read(
                    decoder, reinterpret_cast<unsigned char*>(pcm.data()) + done * channels * 2,
                    (wanted - done) * channels * 2, &bytes);
                done += bytes / (channels * 2);
                if (result == MPG123_NEW_FORMAT)
                    result = MPG123_OK;
            }
            if (done == 0 || decoded + std::int64_t(done) >= stop || result != MPG123_OK)
                finished = true;
            if (done == 0)
                break;
            ALuint b = free.back();
            free.pop_back();
            alBufferData(b, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, pcm.data(),
                         static_cast<ALsizei>(done * channels * 2), static_cast<ALsizei>(rate));
            alSourceQueueBuffers(source, 1, &b);
            sizes.push_back(static_cast<std::int64_t>(done));
            decoded += static_cast<std::int64_t>(done);
        }
    }

    std::mutex lock;
    mpg123_handle* decoder = nullptr;
    long rate = 0;
    int channels = 0;
    std::int64_t total = 0, stop = 0, played = 0, decoded = 0;
    std::shared_ptr<Output> output;
    ALuint source = 0;
    ALuint buffers[Buffers] = {};
    std::vector<ALuint> free;
    std::deque<std::int64_t> sizes;
    bool running = false, finished = false, completed = false;
    int completions = 0;
    int pump = 0;
};

// ---- Filters and pins -------------------------------------------------------------------------

class Filter;

class Pin final : public IPin {
public:
    Pin(Filter* owner, PIN_DIRECTION direction) : owner(owner), direction(direction) {}
    HRESULT QueryInterface(REFIID, void** object) override {
        if (object)
            *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT Disconnect() override;
    HRESULT ConnectedTo(IPin** pin) override {
        if (!pin)
            return E_POINTER;
        *pin = peer;
        if (!peer)
            return VFW_E_NOT_CONNECTED;
        peer->AddRef();
        return S_OK;
    }
    HRESULT QueryDirection(PIN_DIRECTION* out) override {
        if (!out)
            return E_POINTER;
        *out = direction;
        return S_OK;
    }

    Filter* owner;
    PIN_DIRECTION direction;
    Pin* peer = nullptr;
};

class PinEnum final : public IEnumPins {
public:
    explicit PinEnum(std::vector<Pin*> list) : pins(std::move(list)) {}
    HRESULT QueryInterface(REFIID, void** object) override {
        if (object)
            *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override {
        ULONG left = --refs;
        if (!left)
            delete this;
        return left;
    }
    HRESULT Next(ULONG count, IPin** out, ULONG* fetched) override {
        ULONG n = 0;
        while (n < count && next < pins.size()) {
            out[n] = pins[next++];
            out[n++]->AddRef();
        }
        if (fetched)
            *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT Reset() override {
        next = 0;
        return S_OK;
    }

private:
    std::atomic<ULONG> refs{1};
    std::vector<Pin*> pins;
    std::size_t next = 0;
};

class Filter : public IBaseFilter {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (!IsEqualGUID(riid, IID_IBaseFilter))
            return E_NOINTERFACE;
        AddRef();
        *object = static_cast<IBaseFilter*>(this);
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override {
        ULONG left = --refs;
        if (!left)
            delete this;
        return left;
    }
    HRESULT FindPin(LPCWSTR id, IPin** pin) override {
        if (!pin)
            return E_POINTER;
        *pin = nullptr;
        if (!SameName(id, pinName))
            return VFW_E_NOT_FOUND;
        *pin = &pinObject;
        AddRef();
        return S_OK;
    }
    HRESULT EnumPins(IEnumPins** pins) override {
        if (!pins)
            return E_POINTER;
        *pins = new PinEnum({&pinObject});
        return S_OK;
    }
    void DisconnectAll() {
        if (pinObject.peer)
            pinObject.Disconnect();
    }
    virtual void Disconnected() {}

    Pin pinObject;
    const wchar_t* pinName;
    std::wstring graphName; // the name it last joined a graph under

protected:
    Filter(PIN_DIRECTION direction, const wchar_t* name)
        : pinObject(this, direction), pinName(name) {}
    ~Filter() override = default;

private:
    std::atomic<ULONG> refs{1};
};

ULONG Pin::AddRef() {
    return owner->AddRef();
}

ULONG Pin::Release() {
    return owner->Release();
}

HRESULT Pin::Disconnect() {
    if (!peer)
        return S_FALSE;
    Pin* other = peer;
    peer = nullptr;
    other->peer = nullptr;
    owner->Disconnected();
    other->owner->Disconnected();
    return S_OK;
}

class SourceFilter final : public Filter {
public:
    explicit SourceFilter(std::string file)
        : Filter(PINDIR_OUTPUT, L"Output"), path(std::move(file)) {}
    void Disconnected() override { stream.reset(); }

    std::string path;
    std::shared_ptr<AudioStream> stream; // while its pin is connected
};

class AudioRendererFilter final : public Filter {
public:
    AudioRendererFilter() : Filter(PINDIR_INPUT, L"Audio Input pin (rendered 0)") {}
};

constexpr const wchar_t* AudioRendererName = L"Default DirectSound Device";

class FilterEnum final : public IEnumFilters {
public:
    explicit FilterEnum(std::vector<IBaseFilter*> list) : filters(std::move(list)) {
        for (IBaseFilter* f : filters)
            f->AddRef();
    }
    ~FilterEnum() {
        for (IBaseFilter* f : filters)
            f->Release();
    }
    HRESULT QueryInterface(REFIID, void** object) override {
        if (object)
            *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override {
        ULONG left = --refs;
        if (!left)
            delete this;
        return left;
    }
    HRESULT Next(ULONG count, IBaseFilter** out, ULONG* fetched) override {
        ULONG n = 0;
        while (n < count && next < filters.size()) {
            out[n] = filters[next++];
            out[n++]->AddRef();
        }
        if (fetched)
            *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT Reset() override {
        next = 0;
        return S_OK;
    }

private:
    std::atomic<ULONG> refs{1};
    std::vector<IBaseFilter*> filters;
    std::size_t next = 0;
};

// ---- The graph ---------------------------------------------------------------------------------

class Graph final : public IGraphBuilder,
                    public IMediaControl,
                    public IMediaPosition,
                    public IMediaEventEx,
                    public IMediaSeeking,
                    public IBasicAudio {
public:
    ~Graph() override {
        for (auto& entry : filters) {
            static_cast<Filter*>(entry.filter)->DisconnectAll();
            entry.filter->Release();
        }
    }

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (IsEqualGUID(riid, IID_IGraphBuilder))
            *object = static_cast<IGraphBuilder*>(this);
        else if (IsEqualGUID(riid, IID_IMediaControl))
            *object = static_cast<IMediaControl*>(this);
        else if (IsEqualGUID(riid, IID_IMediaPosition))
            *object = static_cast<IMediaPosition*>(this);
        else if (IsEqualGUID(riid, IID_IMediaEventEx))
            *object = static_cast<IMediaEventEx*>(this);
        else if (IsEqualGUID(riid, IID_IMediaSeeking))
            *object = static_cast<IMediaSeeking*>(this);
        else if (IsEqualGUID(riid, IID_IBasicAudio) && Stream())
            *object = static_cast<IBasicAudio*>(this); // only with a sound renderer
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override {
        ULONG left = --refs;
        if (!left)
            delete this;
        return left;
    }

    // IGraphBuilder
    HRESULT AddFilter(IBaseFilter* filter, LPCWSTR name) override {
        auto* ours = dynamic_cast<Filter*>(filter);
        if (!ours)
            return E_INVALIDARG; // only this platform's own filters join a graph
        for (auto& entry : filters)
            if (entry.filter == filter)
                return E_INVALIDARG;
        if (name)
            ours->graphName = name; // a filter added again without a name keeps its old one
        filter->AddRef();
        filters.push_back({filter, ours->graphName});
        return S_OK;
    }
    HRESULT RemoveFilter(IBaseFilter* filter) override {
        for (auto it = filters.begin(); it != filters.end(); ++it) {
            if (it->filter != filter)
                continue;
            static_cast<Filter*>(filter)->DisconnectAll();
            filters.erase(it);
            filter->Release();
            return S_OK;
        }
        return VFW_E_NOT_FOUND;
    }
    HRESULT EnumFilters(IEnumFilters** out) override {
        if (!out)
            return E_POINTER;
        std::vector<IBaseFilter*> list;
        for (auto& entry : filters)
            list.push_back(entry.filter);
        *out = new FilterEnum(std::move(list));
        return S_OK;
    }
    HRESULT FindFilterByName(LPCWSTR name, IBaseFilter** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        for (auto& entry : filters)
            if (SameName(name, entry.name.c_str())) {
                *out = entry.filter;
                entry.filter->AddRef();
                return S_OK;
            }
        return VFW_E_NOT_FOUND;
    }
    HRESULT Render(IPin* pin) override {
        auto* out = dynamic_cast<Pin*>(pin);
        auto* source = out ? dynamic_cast<SourceFilter*>(out->owner) : nullptr;
        if (!source || out->direction != PINDIR_OUTPUT)
            return E_INVALIDARG;
        if (out->peer)
            return S_FALSE; // VFW_E_ALREADY_CONNECTED in spirit: nothing to do
        auto stream = std::make_shared<AudioStream>();
        if (!stream->Open(source->path))
            return VFW_E_UNSUPPORTED_STREAM;
        AudioRendererFilter* renderer = nullptr;
        for (auto& entry : filters) {
            auto* r = dynamic_cast<AudioRendererFilter*>(entry.filter);
            if (r && !r->pinObject.peer) {
                renderer = r;
                break;
            }
        }
        if (!renderer) {
            renderer = new AudioRendererFilter;
            AddFilter(renderer, AudioRendererName);
            renderer->Release();
        }
        out->peer = &renderer->pinObject;
        renderer->pinObject.peer = out;
        source->stream = stream;
        stream->SetGain(Platform::Sound::GainFromHundredthsDb(volume));
        if (state == State_Running)
            stream->SetRunning(true, false);
        return S_OK;
    }
    HRESULT AddSourceFilter(LPCWSTR file, LPCWSTR name, IBaseFilter** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        std::string path = Platform::ResolvePath(Narrow(file));
        struct stat info {};
        if (path.empty() || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            return VFW_E_NOT_FOUND;
        auto* source = new SourceFilter(path);
        AddFilter(source, name ? name : file);
        *out = source; // the creation reference goes to the caller
        return S_OK;
    }

    // IMediaControl
    HRESULT Run() override { return ChangeState(State_Running); }
    HRESULT Pause() override { return ChangeState(State_Paused); }
    HRESULT Stop() override { return ChangeState(State_Stopped); }
    HRESULT GetState(LONG, OAFilterState* out) override {
        if (!out)
            return E_POINTER;
        *out = state;
        return S_OK;
    }

    // IMediaPosition
    HRESULT get_Duration(REFTIME* out) override {
        LONGLONG d = 0;
        HRESULT hr = GetDuration(&d);
        if (out)
            *out = d / 1e7;
        return hr;
    }
    HRESULT put_CurrentPosition(REFTIME time) override {
        LONGLONG t = static_cast<LONGLONG>(time * 1e7);
        return SetPositions(&t, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    }
    HRESULT get_CurrentPosition(REFTIME* out) override {
        LONGLONG t = 0;
        HRESULT hr = GetCurrentPosition(&t);
        if (out)
            *out = t / 1e7;
        return hr;
    }

    // IMediaEventEx
    HRESULT GetEvent(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG) override {
        if (!code || !param1 || !param2)
            return E_POINTER;
        if (auto stream = Stream()) {
            stream->Pump(); // a stream that has just ended says so now
            pendingCompletions += stream->TakeCompletions();
        }
        if (!pendingCompletions)
            return E_ABORT;
        --pendingCompletions;
        *code = EC_COMPLETE;
        *param1 = S_OK;
        *param2 = 0;
        return S_OK;
    }
    HRESULT FreeEventParams(LONG, LONG_PTR, LONG_PTR) override { return S_OK; }

    // IMediaSeeking
    HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                         DWORD stopFlags) override {
        auto stream = Stream();
        if (!stream)
            return E_FAIL;
        if (stop && (stopFlags & 0x3) == AM_SEEKING_AbsolutePositioning)
            stream->SetStop(*stop);
        if (current && (currentFlags & 0x3) == AM_SEEKING_AbsolutePositioning) {
            stream->Seek(*current);
            pendingCompletions = 0;
        }
        return S_OK;
    }
    HRESULT GetCurrentPosition(LONGLONG* out) override {
        auto stream = Stream();
        if (!out)
            return E_POINTER;
        *out = stream ? stream->Position() : 0;
        return stream ? S_OK : E_FAIL;
    }
    HRESULT GetStopPosition(LONGLONG* out) override {
        auto stream = Stream();
        if (!out)
            return E_POINTER;
        *out = stream ? stream->StopTime() : 0;
        return stream ? S_OK : E_FAIL;
    }
    HRESULT GetDuration(LONGLONG* out) override {
        auto stream = Stream();
        if (!out)
            return E_POINTER;
        *out = stream ? stream->Duration() : 0;
        return stream ? S_OK : E_FAIL;
    }

    // IBasicAudio
    HRESULT put_Volume(LONG value) override {
        if (value < -10000 || value > 0)
            return E_INVALIDARG;
        volume = value;
        if (auto stream = Stream())
            stream->SetGain(Platform::Sound::GainFromHundredthsDb(volume));
        return S_OK;
    }
    HRESULT get_Volume(LONG* out) override {
        if (!out)
            return E_POINTER;
        *out = volume;
        return S_OK;
    }

private:
    struct Entry {
        IBaseFilter* filter;
        std::wstring name;
    };

    // The playback of the source most recently rendered that is still connected.
    std::shared_ptr<AudioStream> Stream() const {
        for (auto it = filters.rbegin(); it != filters.rend(); ++it)
            if (auto* source = dynamic_cast<SourceFilter*>(it->filter))
                if (source->stream)
                    return source->stream;
        return nullptr;
    }

    HRESULT ChangeState(FILTER_STATE next) {
        state = next;
        for (auto& entry : filters)
            if (auto* source = dynamic_cast<SourceFilter*>(entry.filter))
                if (source->stream)
                    source->stream->SetRunning(next == State_Running, next == State_Paused);
        return S_OK;
    }

    std::atomic<ULONG> refs{1};
    std::vector<Entry> filters;
    FILTER_STATE state = State_Stopped;
    LONG volume = 0;
    int pendingCompletions = 0;
};

} // namespace

} // namespace Platform::DShow

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD, REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    if (!IsEqualGUID(clsid, CLSID_FilterGraph))
        return REGDB_E_CLASSNOTREG;
    auto* graph = new Platform::DShow::Graph;
    HRESULT hr = graph->QueryInterface(riid, object);
    graph->Release();
    return hr;
}
