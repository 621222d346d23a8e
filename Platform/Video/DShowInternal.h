// The graph's inner parts shared by its source files: pins and their
// enumerator, what a rendered source plays (music through mpg123, a movie
// through libav), and the graph's access to a video renderer's pin.
#pragma once

#include "Video/DShow.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Platform::DShow {

class Pin final : public IPin {
public:
    Pin(IBaseFilter* owner, PIN_DIRECTION direction, std::wstring name)
        : owner(owner), direction(direction), name(std::move(name)) {}
    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return owner->AddRef(); }
    ULONG Release() override { return owner->Release(); }
    HRESULT Disconnect() override;
    HRESULT ConnectedTo(IPin** pin) override;
    HRESULT QueryDirection(PIN_DIRECTION* out) override;

    static void Connect(Pin& output, Pin& input) {
        output.peer = &input;
        input.peer = &output;
    }

    IBaseFilter* owner;
    PIN_DIRECTION direction;
    std::wstring name;
    Pin* peer = nullptr;
    std::function<void()> disconnected; // told when this pin loses its peer
};

class PinEnum final : public IEnumPins {
public:
    explicit PinEnum(std::vector<Pin*> list);
    ~PinEnum() override;
    HRESULT QueryInterface(REFIID, void** object) override;
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override;
    HRESULT Next(ULONG count, IPin** out, ULONG* fetched) override;
    HRESULT Reset() override {
        next = 0;
        return S_OK;
    }

private:
    std::atomic<ULONG> refs{1};
    std::vector<Pin*> pins;
    std::size_t next = 0;
};

// What a rendered source plays; positions in 100-nanosecond units.
class Playback {
public:
    virtual ~Playback() = default;
    virtual void SetRunning(bool run, bool pause) = 0;
    virtual LONGLONG Position() = 0;
    virtual void Seek(LONGLONG time) = 0;
    virtual void SetStop(LONGLONG time) = 0;
    virtual void SetGain(float gain) = 0;
    // Completions since the last call; an end just reached is noticed here.
    virtual int TakeCompletions() = 0;
    virtual LONGLONG Duration() const = 0;
    virtual LONGLONG StopTime() const = 0;
};

struct RendererAccess {
    static Pin& InputPin(CBaseVideoRenderer& renderer) { return *renderer.pin_; }
};

// A video file played by libav: its video to a connected renderer as RGB24
// frames, its sound (while connected) to the shared OpenAL output.
class MovieStream : public Playback {
public:
    // Null when libav is missing, cannot read the file or finds no video in it
    // that it decodes.
    static std::shared_ptr<MovieStream> Open(const std::string& path);
    ~MovieStream() override;

    int Width() const;
    int Height() const;
    LONGLONG FrameTime() const;
    bool HasSound() const;

    // Frames go to the renderer from now on; it is held until DropVideo.
    void AttachVideo(CBaseVideoRenderer* renderer);
    void DropVideo();
    // Sound to the output from now on (false: no output or no sound stream).
    bool AttachSound();
    void DropSound();

    void SetRunning(bool run, bool pause) override;
    LONGLONG Position() override;
    void Seek(LONGLONG time) override;
    void SetStop(LONGLONG time) override;
    void SetGain(float gain) override;
    int TakeCompletions() override;
    LONGLONG Duration() const override;
    LONGLONG StopTime() const override;

    struct State;

private:
    MovieStream() = default;
    std::shared_ptr<State> state_;
};

} // namespace Platform::DShow
