// Videos the tests make themselves with libavformat and libavcodec: an AVI of
// MPEG-4 frames in which a white bar moves right over black, one step a frame,
// with (optionally) a PCM sine tone as its sound.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <cmath>
#include <cstdint>
#include <string>

namespace MovieFixtures {

// The defaults make one second of movie, and the bar stays inside the picture: in frame 9 it
// covers x 36 to 43 of 64. Keep width and height even, since the colour planes have half the size,
// and let fps divide rate, or sound and picture drift apart.
struct BarMovie {
    int width = 64;
    int height = 48;
    int frames = 10;
    int fps = 10;
    int barWidth = 8;
    int step = 4; // the bar's left edge is at frame * step
    bool sound = true;
    int rate = 22050;
};

inline int BarLeft(const BarMovie& movie, int frame) {
    return frame * movie.step;
}

// False when an encoder or the AVI muxer is missing.
inline bool WriteBarMovie(const std::string& path, const BarMovie& movie) {
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, "avi", path.c_str()) < 0 || !format)
        return false;
    const AVCodec* videoCodec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    const AVCodec* soundCodec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
    if (!videoCodec || (movie.sound && !soundCodec)) {
        avformat_free_context(format);
        return false;
    }
    AVStream* videoStream = avformat_new_stream(format, nullptr);
    AVCodecContext* video = avcodec_alloc_context3(videoCodec);
    video->width = movie.width;
    video->height = movie.height;
    video->pix_fmt = AV_PIX_FMT_YUV420P;
    video->time_base = AVRational{1, movie.fps};
    video->framerate = AVRational{movie.fps, 1};
    video->gop_size = 1; // every frame a key frame: seeks land exactly
    video->flags |= AV_CODEC_FLAG_QSCALE;
    // With the QSCALE flag this fixes the quantiser at 2 instead of aiming at a bit rate. The loss
    // stays small, so tests can tell the bar from the background by brightness.
    video->global_quality = FF_QP2LAMBDA * 2;
    // Such a container keeps the codec headers in the stream's parameters and not in the packets.
    // The encoder has to know this before it is opened.
    if (format->oformat->flags & AVFMT_GLOBALHEADER)
        video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    avcodec_open2(video, videoCodec, nullptr);
    // Copied only after the open, because opening the encoder fills in the extradata that the
    // muxer needs.
    avcodec_parameters_from_context(videoStream->codecpar, video);
    // Only a wish: avformat_write_header may choose another time base, which is why drain rescales
    // each packet.
    videoStream->time_base = video->time_base;

    AVStream* soundStream = nullptr;
    // Stays null for a silent movie. The later steps test it instead of movie.sound, and
    // avcodec_free_context accepts a pointer to null.
    AVCodecContext* sound = nullptr;
    if (movie.sound) {
        soundStream = avformat_new_stream(format, nullptr);
        sound = avcodec_alloc_context3(soundCodec);
        sound->sample_rate = movie.rate;
        sound->sample_fmt = AV_SAMPLE_FMT_S16;
        av_channel_layout_default(&sound->ch_layout, 1);
        sound->time_base = AVRational{1, movie.rate};
        avcodec_open2(sound, soundCodec, nullptr);
        avcodec_parameters_from_context(soundStream->codecpar, sound);
        soundStream->time_base = sound->time_base;
    }
    if (avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0 ||
        avformat_write_header(format, nullptr) < 0) {
        avcodec_free_context(&video);
        avcodec_free_context(&sound);
        avformat_free_context(format);
        return false;
    }
    AVPacket* packet = av_packet_alloc();
    // Writes out whatever packets the encoder has ready, and stops when it wants more input or is
    // finished. av_interleaved_write_frame takes over the packet's data and leaves the packet
    // blank, so one packet serves both streams.
    auto drain = [&](AVCodecContext* context, AVStream* stream) {
        while (avcodec_receive_packet(context, packet) == 0) {
            av_packet_rescale_ts(packet, context->time_base, stream->time_base);
            packet->stream_index = stream->index;
            av_interleaved_write_frame(format, packet);
        }
    };
    AVFrame* frame = av_frame_alloc();
    frame->format = video->pix_fmt;
    frame->width = movie.width;
    frame->height = movie.height;
    av_frame_get_buffer(frame, 0);
    AVFrame* pcm = av_frame_alloc();
    // The sound that belongs to one picture: 22050 / 10 = 2205 samples.
    const int samplesPerFrame = movie.rate / movie.fps;
    if (sound) {
        pcm->format = AV_SAMPLE_FMT_S16;
        pcm->nb_samples = samplesPerFrame;
        pcm->sample_rate = movie.rate;
        av_channel_layout_copy(&pcm->ch_layout, &sound->ch_layout);
        av_frame_get_buffer(pcm, 0);
    }
    for (int i = 0; i < movie.frames; ++i) {
        // The encoder may still hold a reference to the last picture's buffer. This call gives the
        // frame a buffer of its own in that case, so drawing can't change a picture already sent.
        av_frame_make_writable(frame);
        const int left = BarLeft(movie, i);
        // Luma in video range, where 235 is white and 16 is black. Rows are linesize apart, which
        // can be more than the width.
        for (int y = 0; y < movie.height; ++y)
            for (int x = 0; x < movie.width; ++x)
                frame->data[0][y * frame->linesize[0] + x] =
                    x >= left && x < left + movie.barWidth ? 235 : 16;
        // The two chroma planes of YUV420P are half as wide and half as high, and 128 means no
        // colour.
        for (int plane = 1; plane < 3; ++plane)
            for (int y = 0; y < movie.height / 2; ++y)
                for (int x = 0; x < movie.width / 2; ++x)
                    frame->data[plane][y * frame->linesize[plane] + x] = 128;
        // Counted in the encoder's time base of 1/fps, so the frame number is the time stamp.
        frame->pts = i;
        avcodec_send_frame(video, frame);
        drain(video, videoStream);
        if (sound) {
            av_frame_make_writable(pcm);
            auto* samples = reinterpret_cast<std::int16_t*>(pcm->data[0]);
            for (int s = 0; s < samplesPerFrame; ++s) {
                // Time runs from the start of the movie and not of the frame, so the sine passes
                // from one block into the next without a jump.
                const double t = double(i * samplesPerFrame + s) / movie.rate;
                samples[s] = static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * 440 * t));
            }
            // Counted in samples: block 3 starts at 3 * 2205 = 6615.
            pcm->pts = std::int64_t(i) * samplesPerFrame;
            avcodec_send_frame(sound, pcm);
            drain(sound, soundStream);
        }
    }
    // A null frame tells the encoder that no more input comes. It then hands out the packets it
    // held back, which must be written before the trailer.
    avcodec_send_frame(video, nullptr);
    drain(video, videoStream);
    if (sound) {
        avcodec_send_frame(sound, nullptr);
        drain(sound, soundStream);
    }
    // The trailer completes the AVI's index and sizes, so it needs the file still open.
    av_write_trailer(format);
    avio_closep(&format->pb);
    av_frame_free(&frame);
    av_frame_free(&pcm);
    av_packet_free(&packet);
    avcodec_free_context(&video);
    avcodec_free_context(&sound);
    avformat_free_context(format);
    return true;
}

} // namespace MovieFixtures
