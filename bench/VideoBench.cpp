// A 640x480 MPEG-4 video decoded whole into a movie's texture (demux, decode,
// RGB24 conversion, frame copy, on the movie's free-running clock) next to
// libav's bare decode of the same file (demux and decode only), in frames/s.
// The movie path should cost under 20% more than the bare decode.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <string>

#include "../tests/Engine/Services/Video/MovieFixtures.h"
#include "Services/Video/ZK_Movie.h"
#include "Sound/SoundControl.h"
#include "Support/RecordingEngine.h"
#include "Video/VideoControl.h"

using namespace Zelkor;

namespace {

constexpr int Frames = 60;

const std::string& VideoFile() {
    static const std::string path = [] {
        std::string name = "/tmp/orvane-bench-" + std::to_string(getpid()) + "-video.avi";
        MovieFixtures::BarMovie movie;
        movie.width = 640;
        movie.height = 480;
        movie.frames = Frames;
        movie.fps = 30;
        movie.barWidth = 32;
        movie.step = 8;
        movie.sound = false;
        MovieFixtures::WriteBarMovie(name, movie);
        return name;
    }();
    return path;
}

void BM_BareDecode(benchmark::State& state) {
    const std::string& file = VideoFile();
    long frames = 0;
    for (auto _ : state) {
        AVFormatContext* format = nullptr;
        if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0) {
            state.SkipWithError("cannot open the video");
            return;
        }
        avformat_find_stream_info(format, nullptr);
        const AVCodec* codec = nullptr;
        const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        AVCodecContext* context = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(context, format->streams[index]->codecpar);
        avcodec_open2(context, codec, nullptr);
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == index && avcodec_send_packet(context, packet) >= 0)
                while (avcodec_receive_frame(context, frame) == 0)
                    ++frames;
            av_packet_unref(packet);
        }
        avcodec_send_packet(context, nullptr);
        while (avcodec_receive_frame(context, frame) == 0)
            ++frames;
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&context);
        avformat_close_input(&format);
    }
    state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}

void BM_MovieIntoTexture(benchmark::State& state) {
    const std::string& file = VideoFile();
    Platform::Sound::SetOutputKind(Platform::Sound::OutputKind::None);
    Platform::Video::SetClock(Platform::Video::ClockKind::Free);
    HWND window = RecordingEngine::Start(320, 240);
    if (!window) {
        state.SkipWithError("no device");
        return;
    }
    long frames = 0;
    for (auto _ : state) {
        // A new movie each time: the graph is built, the file opened and
        // decoded to its end, as the bare decode does.
        auto* movie = static_cast<ZKMovie*>(ZK.CreateResource("bench", ZK_RESOURCE_MOVIE));
        movie->Initialize(file, false, false);
        while (movie->Active) {
            Platform::Video::Settle();
            movie->Update();
        }
        frames += Frames;
        ZK.DeleteResource(movie);
        ZK.DeleteAllResource(ZK_RESOURCE_TEXTURE);
    }
    state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    RecordingEngine::Stop(window);
    Platform::Video::SetClock(Platform::Video::ClockKind::Real);
}

BENCHMARK(BM_BareDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MovieIntoTexture)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
