// The filter graph: source filters for files, the "Default DirectSound Device"
// renderer that Render connects a source's sound to, video renderers, and one
// playback per connected source. A video file becomes a movie (MovieStream.cpp);
// any other file is music: 16-bit PCM WAV read whole, or what mpg123 decodes,
// in four buffers of 4096 frames queued on an OpenAL source of the shared
// output, which the output's pump tops up. Positions count the frames played; at the end the
// current position equals the stop position and EC_COMPLETE is posted once.
#include "Video/DShow.h"
#include "Sound/SoundOutputInternal.h"
#include "Video/DShowInternal.h"
#include "System/Win32.h"

#include <mpg123.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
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

// Converts a wide string to the ANSI code page in two calls, the first only measuring. With a
// length of -1 the size includes the terminator: "a.mp3" measures 6, and the resize at the end
// trims the result to 5 characters. Null text or a failed conversion gives an empty string.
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

// The comparison is case-sensitive, and a null name matches nothing, not even another null.
bool SameName(LPCWSTR a, LPCWSTR b) {
    return a && b && std::wcscmp(a, b) == 0;
}

// ---- Decoded sound on a queued OpenAL source ----------------------------------------------

class AudioStream final : public Playback, public std::enable_shared_from_this<AudioStream> {
public:
    // Four buffers of 4096 frames hold 16384 frames, about 0.37 seconds at 44100 Hz. That is how
    // long the sound can go on without FillLocked being called.
    static constexpr int Buffers = 4;
    static constexpr int FramesPerBuffer = 4096;

    ~AudioStream() {
        // The pump goes first. Its callback holds only a weak pointer, which has already expired
        // here, so a late call finds no stream to work on.
        if (pump)
            Platform::Sound::RemovePump(pump);
        std::lock_guard<std::mutex> guard(lock);
        if (output) {
            output->MakeCurrent();
            alSourceStop(source);
            // OpenAL refuses to delete a buffer that is still attached to a source, so the source
            // is stopped and its queue detached before the buffers go.
            alSourcei(source, AL_BUFFER, 0);
            alDeleteSources(1, &source);
            alDeleteBuffers(Buffers, buffers);
        }
        if (decoder) {
            mpg123_close(decoder);
            mpg123_delete(decoder);
        }
    }

    // False when the file is neither PCM WAV nor something mpg123 decodes.
    bool Open(const std::string& path) {
        // WAV is tried first because it is recognised by its header alone. OpenWave leaves decoder
        // null, and FillLocked uses that to tell held PCM from a file that mpg123 decodes.
        if (!OpenWave(path) && !OpenMpeg(path))
            return false;
        return StartOutput();
    }

    // A RIFF/WAVE file of 16-bit PCM, one or two channels, held whole (up to
    // 64 MB): the briefing music comes as WAV. Every chunk is checked against
    // the file's size; anything else is left to mpg123.
    bool OpenWave(const std::string& path) {
        FILE* file = std::fopen(path.c_str(), "rb");
        if (!file)
            return false;
        std::vector<unsigned char> bytes;
        unsigned char block[65536];
        std::size_t got = 0;
        constexpr std::size_t Limit = 64u << 20;
        // Reading stops soon after the limit is passed, so an oversized file costs at most one
        // extra block of memory before the size check below turns it down.
        while ((got = std::fread(block, 1, sizeof block, file)) > 0 && bytes.size() <= Limit)
            bytes.insert(bytes.end(), block, block + got);
        std::fclose(file);
        auto u32 = [&](std::size_t at) {
            return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 |
                   std::uint32_t(bytes[at + 2]) << 16 | std::uint32_t(bytes[at + 3]) << 24;
        };
        auto u16 = [&](std::size_t at) {
            return unsigned(bytes[at]) | unsigned(bytes[at + 1]) << 8;
        };
        if (bytes.size() > Limit || bytes.size() < 12 ||
            std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
            std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
            return false;
        unsigned tag = 0, bits = 0, waveChannels = 0;
        std::uint32_t waveRate = 0;
        std::size_t dataAt = 0, dataSize = 0;
        // Walks the chunks from byte 12, just after the RIFF header. The condition guarantees that
        // the 8-byte chunk header is present before its id and size are read.
        for (std::size_t at = 12; at + 8 <= bytes.size();) {
            const std::size_t size = u32(at + 4), body = at + 8;
            // Compared by subtraction: body is at most bytes.size() here, so the difference cannot
            // wrap, and a huge size from the file is caught before it is used as an offset.
            if (size > bytes.size() - body) {
                if (std::memcmp(bytes.data() + at, "data", 4) == 0)
                    dataAt = body, dataSize = bytes.size() - body; // a cut file plays what it has
                break;
            }
            if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0 && size >= 16) {
                tag = u16(body);
                waveChannels = u16(body + 2);
                waveRate = u32(body + 4);
                bits = u16(body + 14);
            } else if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
                dataAt = body, dataSize = size;
            }
            // RIFF chunks are padded to an even length. A chunk of 5 bytes whose body starts at 44
            // puts the next header at 44 + 5 + 1 = 50.
            at = body + size + (size & 1);
        }
        // Checked after the whole walk, so the order of the format and data chunks does not
        // matter. A data body can never start at 0, so dataAt == 0 means that no data chunk was
        // found.
        if (tag != 1 || bits != 16 || (waveChannels != 1 && waveChannels != 2) || waveRate == 0 ||
            waveRate > 192000 || dataAt == 0)
            return false;
        channels = int(waveChannels);
        rate = long(waveRate);
        // The division drops a partial frame at the end: 1003 bytes of stereo give 250 frames, and
        // the last 3 bytes are ignored.
        const std::size_t frames = dataSize / (2 * waveChannels);
        wave.resize(frames * waveChannels);
        for (std::size_t i = 0; i < wave.size(); ++i)
            wave[i] = static_cast<short>(u16(dataAt + 2 * i));
        total = std::int64_t(frames);
        stop = total;
        return total > 0;
    }

    // Each early return leaves decoder set, and the destructor closes and deletes it. The length
    // must come out positive, since every position is clamped against it.
    bool OpenMpeg(const std::string& path) {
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
        // Every rate is allowed with both channel counts but only in signed 16-bit samples, so
        // mpg123 has no reason to resample, and FillLocked can count on 2 bytes per sample.
        for (std::size_t i = 0; i < count; ++i)
            mpg123_format(decoder, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        if (mpg123_open(decoder, path.c_str()) != MPG123_OK)
            return false;
        int encoding = 0;
        if (mpg123_getformat(decoder, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 ||
            (channels != 1 && channels != 2))
            return false;
        // The scan reads through the whole file so that mpg123_length returns an exact count
        // rather than an estimate. The stop position and the end of playback depend on that count.
        if (mpg123_scan(decoder) != MPG123_OK)
            return false;
        off_t length = mpg123_length(decoder);
        if (length <= 0)
            return false;
        total = length;
        stop = total;
        return true;
    }

    // The stream must already be owned by a shared_ptr, as Render arranges with make_shared;
    // otherwise weak_from_this would be empty and the pump would never reach the stream.
    bool StartOutput() {
        output = Platform::Sound::AcquireOutput();
        if (output) {
            // Clears any error left by earlier calls, so the check below reports only on creating
            // the source and its buffers.
            alGetError();
            alGenSources(1, &source);
            alGenBuffers(Buffers, buffers);
            if (alGetError() != AL_NO_ERROR) {
                output.reset();
                return true; // plays silent
            }
            // The source sits at the listener with no distance attenuation, so mono music, which
            // OpenAL would otherwise place in space, keeps its level wherever the listener moves.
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

    // The running flag is stored even without an output. Pump tests it, so a paused source is not
    // taken for one that ran dry and started again.
    void SetRunning(bool run, bool pause) override {
        std::lock_guard<std::mutex> guard(lock);
        running = run;
        if (!output)
            return;
        output->MakeCurrent();
        if (run) {
            // Data is queued before the play call, because a source played with an empty queue
            // goes straight to the stopped state.
            FillLocked();
            alSourcePlay(source);
        } else if (pause) {
            alSourcePause(source);
        } else {
            // A stop only pauses the source as well: the queue and the position stay, and a later
            // run carries on from there. Going back to the start takes a Seek.
            alSourcePause(source);
        }
    }

    // Called by the output's pump and by TakeCompletions. It refills the queue, restarts a source
    // that ran out of data and notices the end.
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
        // Decoding ends before the sound does, so finished alone is not the end: the queue must
        // have drained too. FillLocked has just unqueued the played buffers, so a count of 0 means
        // that all of them were heard. The completed flag keeps later pumps from counting the same
        // end again.
        if (queued == 0 && finished && !completed) {
            completed = true;
            completions++;
        }
    }

    // After the end this returns exactly the stop time, so a caller can compare the two for
    // equality.
    LONGLONG Position() override {
        std::lock_guard<std::mutex> guard(lock);
        if (completed)
            return ToTime(stop);
        // AL_SAMPLE_OFFSET counts from the start of the queue, including played buffers not yet
        // unqueued. Because played grows only when a buffer is unqueued, the sum counts no frame
        // twice.
        std::int64_t frame = played;
        if (output) {
            output->MakeCurrent();
            ALint offset = 0;
            alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
            frame += offset;
        }
        return ToTime(std::min<std::int64_t>(frame, stop));
    }

    // Time is in 100-nanosecond units: 2.5 seconds is 25000000, which at 44100 Hz gives frame
    // 110250. Positions outside the file are clamped to its ends.
    void Seek(LONGLONG time) override {
        std::lock_guard<std::mutex> guard(lock);
        std::int64_t frame = std::clamp<std::int64_t>(time * rate / 10000000, 0, total);
        if (output) {
            output->MakeCurrent();
            // Stopping marks every queued buffer as processed, which is what allows all of them to
            // be unqueued here. Their sizes are dropped rather than added to played, since played
            // is set afresh below.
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
        if (decoder)
            mpg123_seek(decoder, static_cast<off_t>(frame), SEEK_SET);
        played = decoded = frame;
        // Clearing both flags lets a stream that had reached its end play again and report a new
        // completion.
        finished = completed = false;
        if (running && output) {
            FillLocked();
            alSourcePlay(source);
        }
    }

    void SetStop(LONGLONG time) override {
        std::lock_guard<std::mutex> guard(lock);
        stop = std::clamp<std::int64_t>(time * rate / 10000000, 0, total);
    }

    void SetGain(float gain) override {
        std::lock_guard<std::mutex> guard(lock);
        if (output) {
            output->MakeCurrent();
            alSourcef(source, AL_GAIN, gain);
        }
    }

    int TakeCompletions() override {
        // Pump takes the lock itself and the mutex is not recursive, so this call has to come
        // before the guard.
        Pump(); // a stream that has just ended says so now
        std::lock_guard<std::mutex> guard(lock);
        int n = completions;
        completions = 0;
        return n;
    }

    LONGLONG Duration() const override { return ToTime(total); }
    LONGLONG StopTime() const override { return ToTime(stop); }

private:
    // The rate is 0 until a file has been opened; the test avoids a division by zero.
    LONGLONG ToTime(std::int64_t frame) const {
        return rate ? static_cast<LONGLONG>(frame * 10000000 / rate) : 0;
    }

    // Unqueues what has played and queues decoded frames up to the stop frame.
    void FillLocked() {
        // The caller must hold the lock and have made the output current. Played buffers are
        // recovered first, so that they can be refilled in the same call.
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
            // The last buffer is cut at the stop frame. With stop at 10000 the buffers take 4096,
            // 4096 and 1808 frames, and the third one sets finished.
            std::size_t wanted =
                static_cast<std::size_t>(std::min<std::int64_t>(FramesPerBuffer, stop - decoded));
            std::size_t done = 0, bytes = 0;
            int result = MPG123_OK;
            if (!decoder) {
                // Held PCM: the frames from the decoded position on.
                done = wanted;
                std::memcpy(pcm.data(), wave.data() + decoded * channels,
                            done * std::size_t(channels) * 2);
            }
            // One mpg123_read may return less than was asked for, so it is repeated until the
            // buffer is full. MPG123_NEW_FORMAT only announces the format and may bring no data,
            // so it counts as success; any other result ends the loop, and the frames read so far
            // are still queued.
            while (decoder && done < wanted && result == MPG123_OK) {
                result = mpg123_read(
                    decoder, reinterpret_cast<unsigned char*>(pcm.data()) + done * channels * 2,
                    (wanted - done) * channels * 2, &bytes);
                done += bytes / (channels * 2);
                if (result == MPG123_NEW_FORMAT)
                    result = MPG123_OK;
            }
            if (done == 0 || decoded + std::int64_t(done) >= stop || result != MPG123_OK)
                finished = true;
            // Nothing is left to queue, for instance after a seek right to the stop frame. With
            // finished set, the next Pump finds an empty queue and reports the completion.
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

    // Guards the playback state between the pump's thread and the graph's callers. Methods whose
    // names end in Locked expect it to be held already.
    std::mutex lock;
    mpg123_handle* decoder = nullptr;
    std::vector<short> wave; // a WAV file's samples, when it is one
    long rate = 0;
    int channels = 0;
    // All four count frames, not samples or bytes. played covers the buffers already unqueued and
    // decoded covers everything queued so far, so decoded - played equals the sum of sizes while
    // an output is in use.
    std::int64_t total = 0, stop = 0, played = 0, decoded = 0;
    std::shared_ptr<Output> output;
    ALuint source = 0;
    ALuint buffers[Buffers] = {};
    // Buffers not queued on the source. sizes holds the frame counts of the queued ones, oldest
    // first, in the order OpenAL gives them back.
    std::vector<ALuint> free;
    std::deque<std::int64_t> sizes;
    bool running = false, finished = false, completed = false;
    int completions = 0;
    int pump = 0;
};

// ---- Filters ---------------------------------------------------------------------------------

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
        for (auto& p : pins)
            if (SameName(id, p->name.c_str())) {
                *pin = p.get();
                // The filter owns the pin, so the caller's reference is counted on the filter.
                AddRef();
                return S_OK;
            }
        return VFW_E_NOT_FOUND;
    }
    HRESULT EnumPins(IEnumPins** out) override {
        if (!out)
            return E_POINTER;
        std::vector<Pin*> list;
        for (auto& p : pins)
            list.push_back(p.get());
        *out = new PinEnum(std::move(list));
        return S_OK;
    }
    // Disconnecting also runs the callbacks of both ends, which is how a source learns that it has
    // to let go of its playback.
    void DisconnectAll() {
        for (auto& p : pins)
            if (p->peer)
                p->Disconnect();
    }

    std::vector<std::unique_ptr<Pin>> pins;
    std::wstring graphName; // the name it last joined a graph under

protected:
    ~Filter() override = default;
    // Each pin has its own heap allocation, so the returned reference stays valid when the vector
    // grows. SourceFilter relies on this by keeping references to three pins added one after
    // another.
    Pin& AddPin(PIN_DIRECTION direction, const wchar_t* name) {
        pins.push_back(std::make_unique<Pin>(this, direction, name));
        return *pins.back();
    }

private:
    std::atomic<ULONG> refs{1};
};

// A file's source. Music connects "Output" itself to a sound renderer; a movie
// connects its inner "Video" and "Audio" pins and marks "Output" rendered.
class SourceFilter final : public Filter {
public:
    explicit SourceFilter(std::string file)
        : path(std::move(file)), output(AddPin(PINDIR_OUTPUT, L"Output")),
          video(AddPin(PINDIR_OUTPUT, L"Video")), audio(AddPin(PINDIR_OUTPUT, L"Audio")) {
        // These callbacks run after the peers have been cleared, so ForgetMovieWhenUnused sees the
        // state after the disconnection. Losing one of a movie's two pins drops only that half;
        // the other plays on.
        output.disconnected = [this] { playback.reset(); };
        video.disconnected = [this] {
            if (movie)
                movie->DropVideo();
            ForgetMovieWhenUnused();
        };
        audio.disconnected = [this] {
            if (movie)
                movie->DropSound();
            ForgetMovieWhenUnused();
        };
    }
    ~SourceFilter() override {
        playback.reset();
        movie.reset();
    }

    // A movie leaves "Output" itself without a peer, so the movie pointer has to be tested as
    // well.
    bool Rendered() const { return output.peer || movie; }

    std::string path;
    Pin& output;
    Pin& video;
    Pin& audio;
    std::shared_ptr<Playback> playback; // while something is connected
    std::shared_ptr<MovieStream> movie; // the same object, for a movie

private:
    void ForgetMovieWhenUnused() {
        if (movie && !video.peer && !audio.peer) {
            // playback and movie share one object, so both must be reset before it can go away.
            movie.reset();
            playback.reset();
        }
    }
};

class AudioRendererFilter final : public Filter {
public:
    AudioRendererFilter() : input(AddPin(PINDIR_INPUT, L"Audio Input pin (rendered 0)")) {}
    Pin& input;
};

constexpr const wchar_t* AudioRendererName = L"Default DirectSound Device";

class FilterEnum final : public IEnumFilters {
public:
    // Holds a reference on each filter, so filters removed from the graph during the enumeration
    // stay valid until the enumerator is released.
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

// Breaks every connection of a filter of the graph.
void DisconnectFilter(IBaseFilter* filter) {
    if (auto* ours = dynamic_cast<Filter*>(filter))
        ours->DisconnectAll();
    else if (auto* renderer = dynamic_cast<CBaseVideoRenderer*>(filter))
        RendererAccess::InputPin(*renderer).Disconnect();
}

// ---- The graph ---------------------------------------------------------------------------------

class Graph final : public IGraphBuilder,
                    public IMediaControl,
                    public IMediaPosition,
                    public IMediaEventEx,
                    public IMediaSeeking,
                    public IBasicAudio {
public:
    ~Graph() override {
        // Every connection is broken before the first release, because a release may destroy a
        // filter whose pin another filter still points to as its peer.
        for (auto& entry : filters)
            DisconnectFilter(entry.filter);
        for (auto& entry : filters)
            entry.filter->Release();
    }

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        // Each interface is a separate base class with its own address inside the object, so the
        // cast has to match the id requested. A plain cast of this would hand out the wrong method
        // table.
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
        // Only this platform's own filters and video renderers join a graph.
        auto* ours = dynamic_cast<Filter*>(filter);
        // A null filter fails both casts and is turned down here too. The graph keeps one
        // reference per entry, so the same filter may not be listed twice.
        if (!ours && !dynamic_cast<CBaseVideoRenderer*>(filter))
            return E_INVALIDARG;
        for (auto& entry : filters)
            if (entry.filter == filter)
                return E_INVALIDARG;
        std::wstring given = name ? name : L"";
        if (ours) {
            if (name)
                ours->graphName = name; // a filter added again without a name keeps its old one
            given = ours->graphName;
        }
        filter->AddRef();
        filters.push_back({filter, given});
        return S_OK;
    }
    HRESULT RemoveFilter(IBaseFilter* filter) override {
        for (auto it = filters.begin(); it != filters.end(); ++it) {
            if (it->filter != filter)
                continue;
            // Disconnects while the filter is still referenced. The release comes last because it
            // may delete the filter.
            DisconnectFilter(filter);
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
    // Connects a source's "Output" pin. Movies are tried first, and whatever MovieStream does not
    // open goes to AudioStream as music. Rendering a source that is already connected returns
    // S_FALSE and changes nothing.
    HRESULT Render(IPin* pin) override {
        auto* out = dynamic_cast<Pin*>(pin);
        auto* source = out ? dynamic_cast<SourceFilter*>(out->owner) : nullptr;
        if (!source || out->direction != PINDIR_OUTPUT)
            return E_INVALIDARG;
        if (out != &source->output)
            return VFW_E_NOT_CONNECTED; // the inner pins connect through "Output"
        if (source->Rendered())
            return S_FALSE; // VFW_E_ALREADY_CONNECTED in spirit: nothing to do
        if (auto movie = MovieStream::Open(source->path))
            return RenderMovie(*source, std::move(movie));
        auto stream = std::make_shared<AudioStream>();
        // The file is opened before anything is connected, so a file that cannot be decoded leaves
        // the graph as it was.
        if (!stream->Open(source->path))
            return VFW_E_UNSUPPORTED_STREAM;
        Pin::Connect(*out, FreeAudioRenderer()->input);
        source->playback = stream;
        // The volume may have been set before there was a stream, and the graph may already be
        // running. Both are applied now, since ChangeState and put_Volume reach only the streams
        // that exist when they are called.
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
        // Only a regular file is accepted; a directory or a missing file gives VFW_E_NOT_FOUND.
        // Whether the content can be decoded is not found out until Render.
        if (path.empty() || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            return VFW_E_NOT_FOUND;
        auto* source = new SourceFilter(path);
        // AddFilter takes a reference of its own for the graph, so the source now has two: the
        // graph's and the caller's. Without a name it is listed under the file name as given.
        AddFilter(source, name ? name : file);
        *out = source; // the creation reference goes to the caller
        return S_OK;
    }

    // IMediaControl
    HRESULT Run() override { return ChangeState(State_Running); }
    HRESULT Pause() override { return ChangeState(State_Paused); }
    HRESULT Stop() override { return ChangeState(State_Stopped); }
    // The time-out is ignored, as ChangeState has finished by the time it returns and there is no
    // transition to wait for.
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
        // Converts seconds to 100-nanosecond units, so 2.5 becomes 25000000.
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
        if (auto stream = Stream())
            pendingCompletions += stream->TakeCompletions();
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
        // The stop position is set before the seek, because Seek on a running stream queues sound
        // at once and has to cut it at the new stop. Only the low two bits of the flags select the
        // mode; a mode other than absolute changes nothing.
        if (stop && (stopFlags & 0x3) == AM_SEEKING_AbsolutePositioning)
            stream->SetStop(*stop);
        if (current && (currentFlags & 0x3) == AM_SEEKING_AbsolutePositioning) {
            stream->Seek(*current);
            // Completions already fetched belong to the playback before the seek, so they are
            // dropped rather than reported for the new position.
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
        // 0 is full volume and -10000 the quietest. The value is kept even without a stream and
        // applied when a source is rendered.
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
    std::shared_ptr<Playback> Stream() const {
        // Searches from the back, so with several sources the one added last that has a playback
        // is the one that seeking, events and volume act on.
        for (auto it = filters.rbegin(); it != filters.rend(); ++it)
            if (auto* source = dynamic_cast<SourceFilter*>(it->filter))
                if (source->playback)
                    return source->playback;
        return nullptr;
    }

    // Returns an unconnected sound renderer, creating one if needed. The graph's entry holds the
    // only reference afterwards, so the pointer is borrowed and stays valid only while the filter
    // is in the graph.
    AudioRendererFilter* FreeAudioRenderer() {
        for (auto& entry : filters) {
            auto* r = dynamic_cast<AudioRendererFilter*>(entry.filter);
            if (r && !r->input.peer)
                return r;
        }
        auto* renderer = new AudioRendererFilter;
        AddFilter(renderer, AudioRendererName);
        renderer->Release();
        return renderer;
    }

    // The video goes to the first video renderer of the graph that is free and
    // takes RGB24; the sound to a sound renderer. Either one is enough.
    HRESULT RenderMovie(SourceFilter& source, std::shared_ptr<MovieStream> movie) {
        bool video = false;
        for (auto& entry : filters) {
            auto* renderer = dynamic_cast<CBaseVideoRenderer*>(entry.filter);
            if (!renderer || RendererAccess::InputPin(*renderer).peer)
                continue;
            const LONG width = movie->Width(), height = movie->Height();
            // Rows of a bitmap are padded to a multiple of 4 bytes. A width of 322 needs 966 bytes
            // and gets a stride of 968, so 240 rows take 232320 bytes.
            const LONG stride = (width * 3 + 3) & ~3;
            VIDEOINFOHEADER info{};
            info.rcSource = info.rcTarget = RECT{0, 0, width, height};
            info.AvgTimePerFrame = movie->FrameTime();
            info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            info.bmiHeader.biWidth = width;
            // The positive height announces rows stored from the bottom up.
            info.bmiHeader.biHeight = height;
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 24;
            info.bmiHeader.biCompression = BI_RGB;
            info.bmiHeader.biSizeImage = static_cast<DWORD>(stride * height);
            CMediaType type;
            type.majortype = MEDIATYPE_Video;
            type.subtype = MEDIASUBTYPE_RGB24;
            type.formattype = FORMAT_VideoInfo;
            type.bFixedSizeSamples = TRUE;
            type.lSampleSize = info.bmiHeader.biSizeImage;
            type.SetFormat(&info, sizeof info);
            // Only an exact S_OK accepts the type; S_FALSE is a success code too, but here it
            // means a refusal. The type is a local object, so a renderer must copy what it wants
            // to keep.
            if (renderer->CheckMediaType(&type) == S_OK &&
                SUCCEEDED(renderer->SetMediaType(&type))) {
                Pin::Connect(source.video, RendererAccess::InputPin(*renderer));
                movie->AttachVideo(renderer);
                video = true;
            }
            break;
        }
        bool sound = false;
        if (movie->HasSound()) {
            Pin::Connect(source.audio, FreeAudioRenderer()->input);
            movie->AttachSound(); // without an output the sound is dropped
            sound = true;
        }
        // With neither part attached nothing has been connected, so the source stays unrendered
        // and the movie is released on return.
        if (!video && !sound)
            return VFW_E_CANNOT_RENDER;
        source.movie = movie;
        source.playback = movie;
        movie->SetGain(Platform::Sound::GainFromHundredthsDb(volume));
        // Started last, once the video and sound are attached and the gain is set.
        if (state == State_Running)
            movie->SetRunning(true, false);
        return S_OK;
    }

    HRESULT ChangeState(FILTER_STATE next) {
        // Recorded even when no source is connected, because Render looks at it to decide whether
        // a new playback starts at once. A stop reaches SetRunning with both arguments false.
        state = next;
        for (auto& entry : filters)
            if (auto* source = dynamic_cast<SourceFilter*>(entry.filter))
                if (source->playback)
                    source->playback->SetRunning(next == State_Running, next == State_Paused);
        return S_OK;
    }

    std::atomic<ULONG> refs{1};
    std::vector<Entry> filters;
    FILTER_STATE state = State_Stopped;
    LONG volume = 0;
    // Ended playbacks taken from a stream but not yet handed out by GetEvent.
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
    // The graph starts with one reference and a successful query adds the caller's. Releasing the
    // first then leaves exactly one, or deletes the graph if the interface was refused. Asking for
    // IID_IBasicAudio here is refused, since a new graph has no stream yet.
    HRESULT hr = graph->QueryInterface(riid, object);
    graph->Release();
    return hr;
}
