// A movie: libavformat reads the file and libavcodec decodes it on a streaming
// thread; each video frame becomes a bottom-up RGB24 sample (libswscale) that
// is handed to the connected renderer at its presentation time on the movie's
// clock (VideoControl.h). Sound, while connected, is decoded on the same thread
// into 16-bit PCM that the output's pump queues on an OpenAL source.
#include "Sound/SoundOutputInternal.h"
#include "Video/DShowInternal.h"
#include "Video/MovieLibraryInternal.h"
#include "Video/VideoControl.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

namespace Platform::DShow {

namespace {

using Clock = std::chrono::steady_clock;
using Units = std::chrono::duration<LONGLONG, std::ratio<1, 10000000>>; // 100 ns
using Platform::Video::ClockKind;

// Open refuses a larger picture and Convert drops a larger frame. At the limit a row takes 49152
// bytes and the whole picture 805306368, which still fits the LONG that GetSize returns.
constexpr int MaxSide = 16384;
// Stands for "no stop set" and for the free clock's time. As the largest value it makes `Now() >=
// due` true whatever is due.
constexpr LONGLONG Never = LLONG_MAX;

// The clock settings are atomics, read under a movie's lock; `lock` guards
// the set of live movies and is taken before a movie's lock, never after.
struct ClockState {
    // A movie copies the kind in Rebase, so a change reaches it at its next run, pause, stop or
    // seek.
    std::atomic<ClockKind> kind{ClockKind::Real};
    std::atomic<std::int64_t> manual{0};
    std::mutex lock;
    std::set<MovieStream::State*> live;
};

// Built on first use, so it does not depend on the order in which static objects are constructed.
ClockState& Clocks() {
    static ClockState state;
    return state;
}

} // namespace

// Named, not file-local: the stream's state (a class of the header) holds one.
namespace MovieStreamParts {

// One frame's pixels; it lives as long as its movie and is never freed by COM.
class Sample final : public IMediaSample {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (!IsEqualGUID(riid, IID_IMediaSample))
            return E_NOINTERFACE;
        *object = static_cast<IMediaSample*>(this);
        return S_OK;
    }
    // The counts are fixed because the sample is a member of State. A renderer that keeps the
    // pointer past the movie's end holds freed memory.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT GetPointer(BYTE** buffer) override {
        if (!buffer)
            return E_POINTER;
        *buffer = bytes.data();
        return S_OK;
    }
    LONG GetSize() override { return static_cast<LONG>(bytes.size()); }
    HRESULT GetTime(REFERENCE_TIME* from, REFERENCE_TIME* to) override {
        if (!from || !to)
            return E_POINTER;
        *from = start;
        *to = end;
        return S_OK;
    }
    LONG GetActualDataLength() override { return actual; }

    std::vector<BYTE> bytes;
    LONG actual = 0;
    // Movie time in 100-nanosecond units, counted from the start of the video and not from the
    // last Run.
    REFERENCE_TIME start = 0, end = 0;
};

} // namespace MovieStreamParts
using MovieStreamParts::Sample;

namespace {

// Interleaved 16-bit samples of the first one or two channels of a frame.
void ToPcm16(const MovieLibrary& av, const AVFrame* frame, int channels,
             std::vector<std::int16_t>& out) {
    const int count = frame->nb_samples;
    const int inChannels = frame->ch_layout.nb_channels;
    const auto format = static_cast<AVSampleFormat>(frame->format);
    // Planar frames keep one plane per channel, packed ones interleave all channels in plane 0.
    const bool planar = av.av_sample_fmt_is_planar(format);
    const int bytes = av.av_get_bytes_per_sample(format);
    out.resize(static_cast<std::size_t>(count) * channels);
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < channels; ++c) {
            // Channels past the second are dropped. A frame with fewer channels than the stream
            // announced repeats its last one.
            const int from = std::min(c, inChannels - 1);
            // In packed 16-bit stereo, sample 3 of channel 1 lies at byte (3 * 2 + 1) * 2 = 14.
            const std::uint8_t* p =
                planar ? frame->extended_data[from] + static_cast<std::size_t>(i) * bytes
                       : frame->extended_data[0] +
                             (static_cast<std::size_t>(i) * inChannels + from) * bytes;
            // Stays 0, which is silence, for a format the switch does not handle.
            double v = 0;
            // Mapping a planar format to its packed twin lets one case serve both; the layout was
            // already dealt with in finding `p`.
            switch (av.av_get_packed_sample_fmt(format)) {
            case AV_SAMPLE_FMT_U8:
                // Unsigned samples have their silence at 128: 0 becomes -1.0 and 255 about 0.99.
                v = (p[0] - 128) / 128.0;
                break;
            case AV_SAMPLE_FMT_S16: {
                std::int16_t s;
                std::memcpy(&s, p, 2);
                v = s / 32768.0;
                break;
            }
            case AV_SAMPLE_FMT_S32: {
                std::int32_t s;
                std::memcpy(&s, p, 4);
                v = s / 2147483648.0;
                break;
            }
            case AV_SAMPLE_FMT_FLT: {
                float s;
                std::memcpy(&s, p, 4);
                v = s;
                break;
            }
            case AV_SAMPLE_FMT_DBL:
                std::memcpy(&v, p, 8);
                break;
            default:
                break;
            }
            // Float sources may go beyond full scale, and without the clamp the cast would
            // overflow. 1.0 gives 32767 and -1.0 gives -32767.
            out[static_cast<std::size_t>(i) * channels + c] =
                static_cast<std::int16_t>(std::clamp(v, -1.0, 1.0) * 32767.0);
        }
}

} // namespace

// Everything the streaming thread, the callers and the sound pump share. `lock` guards the control
// fields, `soundLock` the sound ones, and `delivery` is held while a frame is rendered. Where
// `delivery` and `lock` are held together, `delivery` is taken first.
struct MovieStream::State {
    enum Run { Stopped, Paused, Running };
    static constexpr int Buffers = 4;
    // The least Pump aims for in a buffer, not a limit. At 44100 Hz it is about 93 ms, so four
    // full buffers hold about 0.37 s.
    static constexpr int FramesPerBuffer = 4096;

    explicit State(const MovieLibrary& av) : av(av) {}
    // Also runs when Open gives up half way: these libav calls accept null, so whatever was not
    // made yet is passed over. The OpenAL objects are not freed here but in DropSound.
    ~State() {
        av.sws_freeContext(scaler);
        av.av_packet_free(&packet);
        av.av_frame_free(&frame);
        av.av_frame_free(&soundFrame);
        av.avcodec_free_context(&video);
        av.avcodec_free_context(&sound);
        av.avformat_close_input(&format);
    }

    // ---- Clock (under `lock`) ----
    LONGLONG Now() const {
        // Stopped and paused movies stand still at the position the last Rebase stored.
        if (run != Running)
            return mediaBase;
        switch (clock) {
        case ClockKind::Free:
            return Never;
        case ClockKind::Manual:
            // Only the change since Rebase counts: with a base of 50000000 and the manual clock
            // gone from 30000000 to 32000000, the movie is at 52000000.
            return mediaBase + (Clocks().manual - manualBase);
        case ClockKind::Real:
            break;
        }
        return mediaBase + std::chrono::duration_cast<Units>(Clock::now() - wallBase).count();
    }
    LONGLONG Current() const {
        // The free clock has no time of its own, so the end of the last delivered frame serves as
        // the position. The clamp keeps a clock that runs on after the end from reporting more
        // than the stop.
        LONGLONG now = clock == ClockKind::Free ? delivered : Now();
        return std::clamp<LONGLONG>(now, 0, stop == Never ? now : stop);
    }
    // Starts the clock anew at `media`. The position and both origins must change together, or Now
    // would jump; a caller that wants to keep the position reads Current first. The caller holds
    // `lock`.
    void Rebase(LONGLONG media) {
        mediaBase = media;
        wallBase = Clock::now();
        manualBase = Clocks().manual;
        clock = Clocks().kind;
    }

    // ---- Streaming thread ----
    void Loop() {
        // Held except around decoding, seeking and rendering, so that callers never wait for those
        // to finish. After each such gap the loop starts over and looks at the control fields
        // again.
        std::unique_lock<std::mutex> guard(lock);
        for (;;) {
            if (quit)
                return;
            if (seekPending) {
                // Cleared before the lock is let go: a Seek arriving during DoSeek sets it again
                // and gets its own pass.
                seekPending = false;
                const LONGLONG target = seekTarget;
                guard.unlock();
                DoSeek(target);
                guard.lock();
                haveFrame = atEnd = false;
                // The file is entered at a key frame at or before the target, so earlier frames
                // must be decoded but not shown. With a target of 10000000, a frame from 9600000
                // to 10000000 is dropped and the next one is kept.
                skipBefore = target;
                continue;
            }
            // Comes after the seek check, so a stopped or finished movie still carries out a seek
            // before it sleeps.
            if (run != Running || ended) {
                idle = true;
                wake.wait(guard);
                continue;
            }
            if (!haveFrame && !atEnd) {
                idle = false;
                guard.unlock();
                const bool got = Decode();
                guard.lock();
                // The frame just decoded belongs to the old position. Leaving `haveFrame` unset
                // discards it.
                if (seekPending)
                    continue;
                haveFrame = got;
                atEnd = !got;
                // The last frame has been delivered by now, so `delivered` is its end and serves
                // as the movie's length.
                if (atEnd && duration == 0) { // length unknown until now
                    duration = delivered;
                    stop = std::min(stop, duration);
                }
                continue;
            }
            // A frame starting at or after the stop counts as the end of the movie; one that is
            // over before the seek target only makes room for the next.
            if (haveFrame && (sample.start >= stop || sample.end <= skipBefore)) {
                haveFrame = false;
                atEnd = sample.start >= stop;
                continue;
            }
            // With no frame left, the completion itself falls due at the stop, so the last frame
            // stays for its full time. With a stop of 2000000 and a last frame at 1600000, the end
            // is counted 400000 later.
            const LONGLONG due = haveFrame ? sample.start : stop;
            if (Now() >= due) {
                if (!haveFrame) {
                    // Parks the thread in the wait above until a Seek clears it, so that one pass
                    // through the movie counts one completion.
                    ended = true;
                    ++completions;
                    delivered = stop;
                    continue;
                }
                haveFrame = false;
                delivered = std::min(sample.end, stop);
                // Deliver takes `delivery` and then `lock` itself; entering it with `lock` held
                // would block the thread on its own mutex.
                guard.unlock();
                Deliver();
                guard.lock();
                continue;
            }
            // Settle counts a movie waiting for the manual clock as idle, since only AdvanceClock
            // can move it on. One waiting for real time stays busy.
            idle = clock == ClockKind::Manual; // waiting for the caller's clock
            // Now solved for the wall time at which `due` is reached. The free clock does not get
            // here, because everything is due for it at once.
            if (clock == ClockKind::Real)
                wake.wait_until(guard, wallBase + Units(due - mediaBase));
            else
                wake.wait(guard);
        }
    }

    // Pause and Stop take `delivery` after changing `run`: once they hold it,
    // no frame is being rendered and none will be until the next Run.
    void Deliver() {
        std::lock_guard<std::mutex> hold(delivery);
        // Read again under `lock`, because a pause, seek or quit may have come in since Loop let
        // go of it; the pointer then stays null and nothing is rendered. DoRenderSample runs with
        // `delivery` held, so it must not call SetRunning or DropVideo, which wait for that mutex.
        CBaseVideoRenderer* target = nullptr;
        {
            std::lock_guard<std::mutex> guard(lock);
            if (run == Running && !seekPending && !quit)
                target = renderer;
        }
        if (target)
            target->DoRenderSample(&sample);
    }

    void DoSeek(LONGLONG target) {
        // From 100-nanosecond units: 25000000 becomes 2500000. Stream -1 makes libav read the
        // value in these units, and the file's own start time is added because movie time begins
        // at 0.
        const int64_t at = target / 10; // AV_TIME_BASE is microseconds
        av.av_seek_frame(format, -1,
                         at + (format->start_time != AV_NOPTS_VALUE ? format->start_time : 0),
                         AVSEEK_FLAG_BACKWARD);
        // Throws away frames from the old position. It also makes a decoder that was drained to
        // its end accept packets again.
        av.avcodec_flush_buffers(video);
        if (sound)
            av.avcodec_flush_buffers(sound);
        draining = false;
        lastStart = -1;
        ClearSound();
    }

    // The next video frame into `sample`; sound met on the way is decoded.
    bool Decode() {
        for (;;) {
            // Frames the decoder already holds are taken before another packet is read, since one
            // packet may yield several frames or none.
            int result = av.avcodec_receive_frame(video, frame);
            if (result == 0) {
                if (Convert())
                    return true;
                continue;
            }
            // While draining there are no packets left to send, so anything but a frame means the
            // end. Otherwise a failure just leads to the next packet.
            if (result == AVERROR_EOF || draining)
                return false;
            if (av.av_read_frame(format, packet) < 0) {
                av.avcodec_send_packet(video, nullptr); // let the decoder give what it holds
                draining = true;
                continue;
            }
            if (packet->stream_index == videoIndex)
                av.avcodec_send_packet(video, packet);
            else if (packet->stream_index == soundIndex && soundOn)
                DecodeSound();
            // Each packet read holds a reference of its own, including those of streams that are
            // not played.
            av.av_packet_unref(packet);
        }
    }

    bool Convert() {
        // The decoded size may differ from the one in the file's header; the scaler brings each
        // frame to the size fixed in Open. False makes Decode go on to the next frame.
        if (frame->width <= 0 || frame->height <= 0 || frame->width > MaxSide ||
            frame->height > MaxSide || frame->format < 0)
            return false;
        // Keeps the same scaler while size and format stay the same and replaces it when they
        // change. BGR24 names the byte order in memory, which is how an RGB24 DIB stores its
        // pixels.
        scaler = av.sws_getCachedContext(scaler, frame->width, frame->height,
                                         static_cast<AVPixelFormat>(frame->format), width, height,
                                         AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scaler)
            return false;
        // Bottom-up rows, as an RGB24 DIB has them: start at the last row and step back.
        std::uint8_t* planes[4] = {sample.bytes.data() +
                                       static_cast<std::size_t>(height - 1) * stride,
                                   nullptr, nullptr, nullptr};
        // With 3 rows of 12 bytes, writing starts at byte 24 and goes on at 12 and 0.
        int strides[4] = {-stride, 0, 0, 0};
        if (av.sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides) !=
            height)
            return false;
        sample.actual = static_cast<LONG>(sample.bytes.size());
        // A frame without a timestamp follows the previous one by a frame's length. Otherwise,
        // with a time base of 1/90000, 3600 ticks after the start give 400000, or 0.04 s.
        LONGLONG start = lastStart < 0 ? 0 : lastStart + frameTime;
        if (frame->best_effort_timestamp != AV_NOPTS_VALUE)
            start = av.av_rescale_q(frame->best_effort_timestamp - startPts, timeBase,
                                    AVRational{1, 10000000});
        lastStart = start;
        sample.start = start;
        sample.end = start + frameTime;
        return true;
    }

    // ---- Sound ----
    void DecodeSound() {
        if (av.avcodec_send_packet(sound, packet) < 0)
            return;
        std::vector<std::int16_t> pcm;
        while (av.avcodec_receive_frame(sound, soundFrame) == 0) {
            if (soundFrame->nb_samples <= 0 || soundFrame->ch_layout.nb_channels <= 0)
                continue;
            // Converted before `soundLock` is taken, so the pump does not wait for it.
            ToPcm16(av, soundFrame, channels, pcm);
            std::lock_guard<std::mutex> guard(soundLock);
            // DropSound may have emptied the queue since Decode looked at the flag; adding more
            // now would leave old sound for the next AttachSound.
            if (!soundOn)
                return;
            // Counts samples per channel, so the limit below is four seconds: 192000 at 48000 Hz.
            pendingFrames += soundFrame->nb_samples;
            pending.push_back(std::move(pcm));
            // A movie running ahead of its output keeps only the last seconds.
            while (pendingFrames > static_cast<std::size_t>(rate) * 4 && pending.size() > 1) {
                pendingFrames -= pending.front().size() / channels;
                pending.pop_front();
            }
        }
    }

    void ClearSound() {
        std::lock_guard<std::mutex> guard(soundLock);
        pending.clear();
        pendingFrames = 0;
        if (!output)
            return;
        output->MakeCurrent();
        // OpenAL gives back only processed buffers, and stopping the source marks all of its queue
        // as processed.
        alSourceStop(source);
        ALint queued = 0;
        alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
        while (queued-- > 0) {
            ALuint b = 0;
            alSourceUnqueueBuffers(source, 1, &b);
            free.push_back(b);
        }
    }

    void Pump() {
        std::lock_guard<std::mutex> guard(soundLock);
        // Without the `soundRunning` test, the restart at the end would set a paused source
        // playing again.
        if (!output || !soundRunning)
            return;
        output->MakeCurrent();
        ALint processed = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        while (processed-- > 0) {
            ALuint b = 0;
            alSourceUnqueueBuffers(source, 1, &b);
            free.push_back(b);
        }
        while (!free.empty() && !pending.empty()) {
            std::vector<std::int16_t> block;
            // Decoded pieces go in whole: with 1152 samples each, the fourth brings the block to
            // 4608. A shorter block is queued when nothing more is pending.
            while (!pending.empty() && block.size() < std::size_t(FramesPerBuffer) * channels) {
                auto& front = pending.front();
                block.insert(block.end(), front.begin(), front.end());
                pendingFrames -= front.size() / channels;
                pending.pop_front();
            }
            ALuint b = free.back();
            free.pop_back();
            alBufferData(b, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, block.data(),
                         static_cast<ALsizei>(block.size() * 2), rate);
            alSourceQueueBuffers(source, 1, &b);
        }
        ALint state = AL_STOPPED, queued = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
        // A source that runs dry stops by itself and stays so, even after new buffers are queued.
        if (state != AL_PLAYING && queued > 0)
            alSourcePlay(source);
    }

    // libav, touched only by the streaming thread once it runs.
    const MovieLibrary& av;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* sound = nullptr;
    SwsContext* scaler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    AVFrame* soundFrame = nullptr;
    int videoIndex = -1, soundIndex = -1;
    AVRational timeBase{1, 1};
    std::int64_t startPts = 0;
    LONGLONG lastStart = -1;
    bool draining = false;
    int width = 0, height = 0, stride = 0;
    LONGLONG frameTime = 0;
    // The only frame buffer. Convert fills it and Deliver passes it on, both on the streaming
    // thread, so a frame is not overwritten while it is being rendered.
    Sample sample;

    // Control, under `lock`.
    std::mutex lock;
    std::condition_variable wake;
    Run run = Stopped;
    // Whoever gives the thread something to do clears `idle` under `lock` before waking it, so
    // Settle cannot take an old value for the answer.
    bool quit = false, seekPending = false, ended = false, idle = true;
    bool haveFrame = false, atEnd = false;
    // `delivered` is the end of the last frame handed over, or the target right after a seek.
    LONGLONG seekTarget = 0, skipBefore = -1, stop = Never, duration = 0, delivered = 0;
    ClockKind clock = ClockKind::Real;
    LONGLONG mediaBase = 0;
    Clock::time_point wallBase = Clock::now();
    std::int64_t manualBase = 0;
    int completions = 0;
    // Holds a reference from AttachVideo until it is replaced or dropped.
    CBaseVideoRenderer* renderer = nullptr;
    std::mutex delivery;
    std::thread thread;

    // Sound, under `soundLock`.
    std::mutex soundLock;
    // Atomic because Decode reads it without `soundLock`; it is changed only under that lock.
    std::atomic<bool> soundOn{false};
    bool soundRunning = false;
    // Set exactly while `source` and `buffers` exist, so the other sound methods test it before
    // they touch OpenAL.
    std::shared_ptr<Platform::Sound::Output> output;
    ALuint source = 0;
    ALuint buffers[Buffers] = {};
    // The buffers not queued on the source. Each one is either here or in the queue.
    std::vector<ALuint> free;
    std::deque<std::vector<std::int16_t>> pending;
    std::size_t pendingFrames = 0;
    int channels = 0, rate = 0;
    int pump = 0;
    // Remembered here so that a gain set before AttachSound is applied to the new source.
    float gain = 1.0f;
};

std::shared_ptr<MovieStream> MovieStream::Open(const std::string& path) {
    // Music is told apart without loading libav, so a start playing it needs none.
    if (IsSoundOnlyFile(path))
        return nullptr;
    const MovieLibrary* library = MovieLibrary::Get();
    if (!library)
        return nullptr;
    const MovieLibrary& av = *library;
    static std::once_flag quiet;
    // The log level belongs to the whole process, so once is enough.
    std::call_once(quiet, [&av] { av.av_log_set_level(AV_LOG_QUIET); });
    auto state = std::make_shared<State>(av);
    if (av.avformat_open_input(&state->format, path.c_str(), nullptr, nullptr) < 0)
        return nullptr;
    if (av.avformat_find_stream_info(state->format, nullptr) < 0)
        return nullptr;
    const AVCodec* codec = nullptr;
    int index = av.av_find_best_stream(state->format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index < 0 || !codec)
        return nullptr;
    AVStream* stream = state->format->streams[index];
    const AVCodecParameters* parameters = stream->codecpar;
    // Cover pictures of music files are not movies; nor are pictures of no size.
    if ((stream->disposition & AV_DISPOSITION_ATTACHED_PIC) || parameters->width <= 0 ||
        parameters->height <= 0 || parameters->width > MaxSide || parameters->height > MaxSide)
        return nullptr;
    state->video = av.avcodec_alloc_context3(codec);
    if (!state->video || av.avcodec_parameters_to_context(state->video, parameters) < 0 ||
        av.avcodec_open2(state->video, codec, nullptr) < 0)
        return nullptr;
    state->videoIndex = index;
    state->timeBase = stream->time_base;
    if (state->timeBase.num <= 0 || state->timeBase.den <= 0)
        return nullptr;
    state->startPts = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    state->width = parameters->width;
    state->height = parameters->height;
    // DIB rows are padded to a multiple of 4 bytes: a width of 5 needs 15 and takes 16.
    state->stride = (state->width * 3 + 3) & ~3;
    state->sample.bytes.assign(static_cast<std::size_t>(state->stride) * state->height, 0);
    AVRational rate = av.av_guess_frame_rate(state->format, stream, nullptr);
    // One frame's length in 100-nanosecond units: 24000/1001 frames a second give 417083.
    state->frameTime = rate.num > 0 && rate.den > 0
                           ? av.av_rescale(10000000, rate.den, rate.num)
                           : 400000; // 25 frames a second when the file does not say
    // The container counts in microseconds, hence the factor 10; the stream's length is in its own
    // time base.
    if (state->format->duration > 0)
        state->duration = state->format->duration * 10;
    else if (stream->duration > 0)
        state->duration =
            av.av_rescale_q(stream->duration, stream->time_base, AVRational{1, 10000000});
    state->stop = state->duration > 0 ? state->duration : Never;

    const AVCodec* soundCodec = nullptr;
    // Passing the video's index makes libav prefer sound that belongs to the same programme.
    int soundIndex =
        av.av_find_best_stream(state->format, AVMEDIA_TYPE_AUDIO, -1, index, &soundCodec, 0);
    if (soundIndex >= 0 && soundCodec) {
        const AVCodecParameters* p = state->format->streams[soundIndex]->codecpar;
        AVCodecContext* context = av.avcodec_alloc_context3(soundCodec);
        // Sound that cannot be decoded does not fail the movie: `sound` stays null and HasSound is
        // false.
        if (context && p->sample_rate > 0 && p->ch_layout.nb_channels > 0 &&
            av.avcodec_parameters_to_context(context, p) >= 0 &&
            av.avcodec_open2(context, soundCodec, nullptr) >= 0) {
            state->sound = context;
            state->soundIndex = soundIndex;
            state->rate = p->sample_rate;
            state->channels = std::min(p->ch_layout.nb_channels, 2);
        } else {
            av.avcodec_free_context(&context);
        }
    }
    state->packet = av.av_packet_alloc();
    state->frame = av.av_frame_alloc();
    state->soundFrame = av.av_frame_alloc();
    if (!state->packet || !state->frame || !state->soundFrame)
        return nullptr;

    std::shared_ptr<MovieStream> movie(new MovieStream);
    movie->state_ = state;
    {
        std::lock_guard<std::mutex> guard(Clocks().lock);
        Clocks().live.insert(state.get());
    }
    // The plain pointer is enough because the destructor joins the thread before it lets go of the
    // state.
    state->thread = std::thread([raw = state.get()] { raw->Loop(); });
    return movie;
}

MovieStream::~MovieStream() {
    {
        std::lock_guard<std::mutex> guard(state_->lock);
        // Set under `lock`, so it cannot slip in between Loop's test and its wait, where the
        // wake-up would be lost.
        state_->quit = true;
    }
    state_->wake.notify_all();
    state_->thread.join();
    {
        std::lock_guard<std::mutex> guard(Clocks().lock);
        // AdvanceClock and Settle go through this set with plain pointers, so the state must leave
        // it before it can be freed.
        Clocks().live.erase(state_.get());
    }
    DropVideo();
    DropSound();
}

int MovieStream::Width() const {
    return state_->width;
}
int MovieStream::Height() const {
    return state_->height;
}
LONGLONG MovieStream::FrameTime() const {
    return state_->frameTime;
}
bool MovieStream::HasSound() const {
    return state_->sound != nullptr;
}

void MovieStream::AttachVideo(CBaseVideoRenderer* renderer) {
    // Taken before the old reference is released, so attaching the same renderer again cannot free
    // it.
    renderer->AddRef();
    CBaseVideoRenderer* old = nullptr;
    {
        std::lock_guard<std::mutex> guard(state_->lock);
        old = state_->renderer;
        state_->renderer = renderer;
    }
    if (old)
        old->Release();
}

void MovieStream::DropVideo() {
    CBaseVideoRenderer* old = nullptr;
    {
        std::lock_guard<std::mutex> guard(state_->lock);
        old = state_->renderer;
        state_->renderer = nullptr;
    }
    { std::lock_guard<std::mutex> hold(state_->delivery); } // a frame in progress ends first
    // Deliver uses the renderer without a reference of its own, so ours may go only after the wait
    // above.
    if (old)
        old->Release();
}

bool MovieStream::AttachSound() {
    State& s = *state_;
    if (!s.sound)
        return false;
    std::lock_guard<std::mutex> guard(s.soundLock);
    if (s.output)
        return true;
    s.output = Platform::Sound::AcquireOutput();
    if (!s.output)
        return false;
    s.output->MakeCurrent();
    // Clears an older error, so the check below sees only those of these two calls.
    alGetError();
    alGenSources(1, &s.source);
    alGenBuffers(State::Buffers, s.buffers);
    if (alGetError() != AL_NO_ERROR) {
        s.output.reset();
        return false;
    }
    // Placed relative to the listener and with no rolloff, the movie sounds equally loud wherever
    // the listener is.
    alSourcei(s.source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(s.source, AL_ROLLOFF_FACTOR, 0.0f);
    alSourcef(s.source, AL_GAIN, s.gain);
    s.free.assign(s.buffers, s.buffers + State::Buffers);
    // The pump must not keep the state alive; once the movie is gone its callback does nothing.
    std::weak_ptr<State> weak = state_;
    s.pump = Platform::Sound::AddPump([weak] {
        if (auto alive = weak.lock())
            alive->Pump();
    });
    s.soundOn = true;
    return true;
}

void MovieStream::DropSound() {
    State& s = *state_;
    int pump = 0;
    {
        std::lock_guard<std::mutex> guard(s.soundLock);
        s.soundOn = false;
        s.pending.clear();
        s.pendingFrames = 0;
        pump = s.pump;
        s.pump = 0;
        if (s.output) {
            s.output->MakeCurrent();
            alSourceStop(s.source);
            // Takes the buffers off the source, since OpenAL does not delete a buffer still in
            // use.
            alSourcei(s.source, AL_BUFFER, 0);
            alDeleteSources(1, &s.source);
            alDeleteBuffers(State::Buffers, s.buffers);
            s.output.reset();
        }
    }
    // Called without `soundLock`, which the callback takes too: if the removal waits for a running
    // callback, holding the lock would block both.
    if (pump)
        Platform::Sound::RemovePump(pump);
}

void MovieStream::SetRunning(bool run, bool pause) {
    State& s = *state_;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        // Read before `run` changes, while the old clock still applies; Rebase then continues from
        // the same position. Stop keeps the position just as Pause does, and going back to the
        // start takes a Seek.
        const LONGLONG now = s.Current();
        s.run = run ? State::Running : pause ? State::Paused : State::Stopped;
        s.Rebase(now);
        s.idle = false;
    }
    s.wake.notify_all();
    { std::lock_guard<std::mutex> hold(s.delivery); }
    std::lock_guard<std::mutex> guard(s.soundLock);
    // Pump's own copy of the running state, kept under `soundLock` so that it need not take
    // `lock`.
    s.soundRunning = run;
    if (s.output) {
        s.output->MakeCurrent();
        if (run)
            alSourcePlay(s.source);
        else
            alSourcePause(s.source);
    }
}

LONGLONG MovieStream::Position() {
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->Current();
}

void MovieStream::Seek(LONGLONG time) {
    State& s = *state_;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        const LONGLONG end = s.duration > 0 ? s.duration : Never;
        // Only noted here and carried out by the streaming thread. Position gives the target at
        // once, because the clock is rebased to it below. While the length is unknown there is no
        // upper limit.
        s.seekTarget = std::clamp<LONGLONG>(time, 0, end);
        s.seekPending = true;
        s.ended = false;
        s.delivered = s.seekTarget;
        s.Rebase(s.seekTarget);
        s.idle = false;
    }
    s.wake.notify_all();
}

void MovieStream::SetStop(LONGLONG time) {
    std::lock_guard<std::mutex> guard(state_->lock);
    // A stop beyond the known length becomes that length. While the length is unknown it stands as
    // given, and Loop lowers it if the movie turns out shorter.
    const LONGLONG end = state_->duration > 0 ? state_->duration : Never;
    state_->stop = std::clamp<LONGLONG>(time, 0, end);
}

void MovieStream::SetGain(float gain) {
    std::lock_guard<std::mutex> guard(state_->soundLock);
    state_->gain = gain;
    if (state_->output) {
        state_->output->MakeCurrent();
        alSourcef(state_->source, AL_GAIN, gain);
    }
}

int MovieStream::TakeCompletions() {
    std::lock_guard<std::mutex> guard(state_->lock);
    int n = state_->completions;
    state_->completions = 0;
    return n;
}

LONGLONG MovieStream::Duration() const {
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->duration;
}

LONGLONG MovieStream::StopTime() const {
    std::lock_guard<std::mutex> guard(state_->lock);
    // Callers do not see Never: with no stop and no known length they get 0.
    return state_->stop == Never ? state_->duration : state_->stop;
}

} // namespace Platform::DShow

namespace Platform::Video {

void SetClock(ClockKind kind) {
    DShow::Clocks().kind = kind;
}

ClockKind GetClock() {
    // The kind last set, which a movie not rebased since then may not be using yet.
    return DShow::Clocks().kind;
}

void AdvanceClock(std::int64_t time) {
    // Added before the threads are woken, so each finds the new time. Clearing `idle` under each
    // movie's lock makes a following Settle wait until its thread has looked at that time.
    DShow::Clocks().manual += time;
    std::lock_guard<std::mutex> guard(DShow::Clocks().lock);
    for (auto* state : DShow::Clocks().live) {
        {
            std::lock_guard<std::mutex> inner(state->lock);
            state->idle = false;
        }
        state->wake.notify_all();
    }
}

bool Settle(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // A movie is quiet when stopped, paused, ended or waiting for the manual clock; with no
        // movies the answer is true at once. The check comes before the deadline, so a timeout of
        // 0 still looks once.
        bool quiet = true;
        {
            std::lock_guard<std::mutex> guard(DShow::Clocks().lock);
            for (auto* state : DShow::Clocks().live) {
                std::lock_guard<std::mutex> inner(state->lock);
                if (!state->idle)
                    quiet = false;
            }
        }
        if (quiet)
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace Platform::Video
