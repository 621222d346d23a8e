// The splash, the explosion frames and the intro movie (see the header).
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cmath>

#include "ContentFrames.h"

namespace VeltaraContent {

namespace {

// Stores the value lowest byte first on any host, so 124 becomes 7C 00 00 00. The vector must
// already hold at + 4 bytes, since nothing here grows it.
void Put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

} // namespace

// Header: "DDS ", then the 124-byte surface description (size, flags caps |
// height | width | pitch | pixel format, height, width, pitch, mip count 1)
// with its 32-byte pixel format (RGB with alpha, 32 bits, masks for
// A8R8G8B8), caps "texture".
std::vector<std::uint8_t> DDSFileOf(const Picture& picture) {
    // Four bytes of magic plus the 124-byte description. Fields not written below, such as the
    // depth and the reserved words, keep the 0 they start with.
    std::vector<std::uint8_t> file(128, 0);
    file[0] = 'D';
    file[1] = 'D';
    file[2] = 'S';
    file[3] = ' ';
    Put32(file, 4, 124);
    // 0x20000 declares the mip count at offset 28 as valid.
    Put32(file, 8, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000 | 0x20000);
    Put32(file, 12, static_cast<std::uint32_t>(picture.Height));
    Put32(file, 16, static_cast<std::uint32_t>(picture.Width));
    Put32(file, 20, static_cast<std::uint32_t>(picture.Width) * 4);
    Put32(file, 28, 1);
    Put32(file, 76, 32);
    Put32(file, 80, 0x40 | 0x1);
    Put32(file, 88, 32);
    Put32(file, 92, 0x00FF0000);
    Put32(file, 96, 0x0000FF00);
    Put32(file, 100, 0x000000FF);
    Put32(file, 104, 0xFF000000);
    Put32(file, 108, 0x1000);
    // The picture's bytes are R, G, B, A. The masks above describe a little-endian word, so blue
    // has to come first in the file. An empty picture yields the header alone.
    for (std::size_t i = 0; i + 3 < picture.Pixels.size(); i += 4) {
        file.push_back(picture.Pixels[i + 2]);
        file.push_back(picture.Pixels[i + 1]);
        file.push_back(picture.Pixels[i]);
        file.push_back(picture.Pixels[i + 3]);
    }
    return file;
}

Picture Splash(bool wide) {
    Picture picture = Blank(256, wide ? 144 : 192);
    const int w = picture.Width, h = picture.Height;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Integer steps from 24 in the top row to 63 in the bottom row, in both forms.
            const int shade = 24 + 40 * y / h;
            // With 192 rows the band is centred on row 128 and covers rows 117 to 139; with 144
            // rows it covers 88 to 104.
            const bool band = std::abs(y - h * 2 / 3) < h / 16;
            const bool frame = x < 3 || y < 3 || x >= w - 3 || y >= h - 3;
            if (frame)
                Set(picture, x, y, 220, 190, 120, 255);
            else if (band)
                Set(picture, x, y, 150 + x * 80 / w, 120, 60, 255);
            else
                Set(picture, x, y, shade / 2, shade / 2 + 4, shade, 255);
        }
    return picture;
}

Picture TankShellFrame(int n) {
    Picture picture = Blank(64, 64);
    // The cast keeps the division from truncating to 0. Frame 8 gives t = 0.5, radius 18 and width
    // 7; frame 16 gives radius 30 and no core.
    const float t = static_cast<float>(n) / TankShellFrames; // 0..1 over the frames
    const float radius = 6.0f + 24.0f * t, width = 3.0f + 8.0f * t;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float d = std::hypot(x - 31.5f, y - 31.5f);
            const float ring = std::max(0.0f, 1.0f - std::fabs(d - radius) / width);
            const float core = std::max(0.0f, 1.0f - d / (radius * 0.6f)) * (1.0f - t);
            const float heat = std::min(1.0f, ring + core);
            // Green follows the square of the heat and so fades sooner than red: heat 0.5 gives
            // red 127 but green 50. The cap on heat at 1 keeps the channels within 255.
            Set(picture, x, y, static_cast<int>(255 * heat), static_cast<int>(200 * heat * heat),
                static_cast<int>(80 * core), static_cast<int>(255 * heat * (1.0f - 0.7f * t)));
        }
    return picture;
}

bool WriteIntroMovie(const std::string& path) {
    // 22050 / 25 is exactly 882 samples a picture, so sound and picture stay in step with no
    // remainder to carry.
    constexpr int Width = 320, Height = 240, Fps = 25, Frames = 75, Rate = 22050;
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, "avi", path.c_str()) < 0 || !format)
        return false;
    const AVCodec* videoCodec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    const AVCodec* soundCodec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
    // Checked before the streams and codec contexts exist, so the format context is all there is
    // to free.
    if (!videoCodec || !soundCodec) {
        avformat_free_context(format);
        return false;
    }
    // The AVI's header carries no encoder text, so that runs compare equal.
    format->flags |= AVFMT_FLAG_BITEXACT;
    AVStream* videoStream = avformat_new_stream(format, nullptr);
    AVCodecContext* video = avcodec_alloc_context3(videoCodec);
    video->width = Width;
    video->height = Height;
    video->pix_fmt = AV_PIX_FMT_YUV420P;
    video->time_base = AVRational{1, Fps};
    video->framerate = AVRational{Fps, 1};
    video->gop_size = 1;
    video->thread_count = 1;
    video->flags |= AV_CODEC_FLAG_QSCALE | AV_CODEC_FLAG_BITEXACT;
    // With the QSCALE flag this sets a fixed quantiser of 3, given in libav's lambda units.
    video->global_quality = FF_QP2LAMBDA * 3;
    AVStream* soundStream = avformat_new_stream(format, nullptr);
    AVCodecContext* sound = avcodec_alloc_context3(soundCodec);
    sound->sample_rate = Rate;
    sound->sample_fmt = AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&sound->ch_layout, 1);
    sound->time_base = AVRational{1, Rate};
    // The stream parameters are copied only after both encoders are open, because opening settles
    // the final values.
    bool ok = avcodec_open2(video, videoCodec, nullptr) >= 0 &&
              avcodec_open2(sound, soundCodec, nullptr) >= 0 &&
              avcodec_parameters_from_context(videoStream->codecpar, video) >= 0 &&
              avcodec_parameters_from_context(soundStream->codecpar, sound) >= 0;
    videoStream->time_base = video->time_base;
    soundStream->time_base = sound->time_base;
    ok = ok && avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0;
    ok = ok && avformat_write_header(format, nullptr) >= 0;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    AVFrame* pcm = av_frame_alloc();
    // Writes out the packets an encoder has ready, until it asks for more input or is finished.
    // Writing the header may change a stream's time base, so the times are rescaled from the
    // encoder's. The interleaved write takes over the packet's data, which leaves the packet free
    // for reuse.
    auto drain = [&](AVCodecContext* context, AVStream* stream) {
        while (avcodec_receive_packet(context, packet) == 0) {
            av_packet_rescale_ts(packet, context->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(format, packet) < 0)
                ok = false;
        }
    };
    if (ok) {
        frame->format = video->pix_fmt;
        frame->width = Width;
        frame->height = Height;
        pcm->format = AV_SAMPLE_FMT_S16;
        pcm->nb_samples = Rate / Fps;
        pcm->sample_rate = Rate;
        av_channel_layout_copy(&pcm->ch_layout, &sound->ch_layout);
        ok = av_frame_get_buffer(frame, 0) >= 0 && av_frame_get_buffer(pcm, 0) >= 0;
    }
    for (int i = 0; ok && i < Frames; ++i) {
        // The encoder may still hold a reference to the last picture's buffer; this gives the
        // frame one of its own before it is overwritten.
        av_frame_make_writable(frame);
        // A light bar crosses a dark blue field once in the three seconds.
        const int left = (Width - 32) * i / (Frames - 1);
        // The bar's left edge runs from 0 at frame 0 through 144 at frame 37 to 288 at frame 74,
        // flush with the right side. Rows are addressed by linesize, as they may be padded.
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                frame->data[0][y * frame->linesize[0] + x] =
                    static_cast<std::uint8_t>(x >= left && x < left + 32 ? 220 : 40 + y / 8);
        for (int y = 0; y < Height / 2; ++y)
            for (int x = 0; x < Width / 2; ++x) {
                frame->data[1][y * frame->linesize[1] + x] = 150;
                frame->data[2][y * frame->linesize[2] + x] = 120;
            }
        frame->pts = i;
        avcodec_send_frame(video, frame);
        drain(video, videoStream);
        av_frame_make_writable(pcm);
        auto* samples = reinterpret_cast<std::int16_t*>(pcm->data[0]);
        // Samples are counted over the whole movie, so the sine does not jump where one block
        // meets the next.
        for (int s = 0; s < pcm->nb_samples; ++s) {
            const double t = static_cast<double>(i * pcm->nb_samples + s) / Rate;
            samples[s] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 330 * t));
        }
        pcm->pts = static_cast<std::int64_t>(i) * pcm->nb_samples;
        avcodec_send_frame(sound, pcm);
        drain(sound, soundStream);
    }
    if (ok) {
        // A null frame makes an encoder release what it still holds. Both must be drained before
        // the trailer closes the file.
        avcodec_send_frame(video, nullptr);
        drain(video, videoStream);
        avcodec_send_frame(sound, nullptr);
        drain(sound, soundStream);
        ok = av_write_trailer(format) >= 0;
    }
    // Reached after success and failure alike; pb is null when the file was never opened.
    if (format->pb)
        avio_closep(&format->pb);
    av_frame_free(&frame);
    av_frame_free(&pcm);
    av_packet_free(&packet);
    avcodec_free_context(&video);
    avcodec_free_context(&sound);
    avformat_free_context(format);
    return ok;
}

} // namespace VeltaraContent
