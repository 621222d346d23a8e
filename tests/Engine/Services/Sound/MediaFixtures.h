// Media files the tests make themselves with libavcodec's encoders: an MP3 tone
// (MPEG audio frames written one after another, as an .mp3 file is).
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace MediaFixtures {

// A mono sine tone; false when no MPEG audio encoder is there.
inline bool WriteMp3Tone(const std::string& path, double seconds, int rate = 44100,
                         double hz = 440) {
    // FFmpeg has no MP3 encoder of its own and needs an external library for one, while its MP2
    // encoder is built in. So the fallback still gives MPEG audio frames, only of another layer.
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MP3);
    if (!codec)
        codec = avcodec_find_encoder(AV_CODEC_ID_MP2);
    if (!codec || !codec->sample_fmts)
        return false;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->sample_rate = rate;
    context->bit_rate = 64000;
    context->sample_fmt = codec->sample_fmts[0];
    av_channel_layout_default(&context->ch_layout, 1);
    if (avcodec_open2(context, codec, nullptr) < 0) {
        avcodec_free_context(&context);
        return false;
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    AVFrame* frame = av_frame_alloc();
    // The frame size is known only once avcodec_open2 has run, and av_frame_get_buffer needs the
    // sample count, format and channel layout set before it can allocate.
    frame->nb_samples = context->frame_size;
    frame->format = context->sample_fmt;
    av_channel_layout_copy(&frame->ch_layout, &context->ch_layout);
    av_frame_get_buffer(frame, 0);
    AVPacket* packet = av_packet_alloc();
    // Writes out each packet that is ready. The loop ends when the encoder wants more input or,
    // after the flush, has nothing left.
    auto drain = [&]() {
        while (avcodec_receive_packet(context, packet) == 0) {
            std::fwrite(packet->data, 1, static_cast<std::size_t>(packet->size), file);
            av_packet_unref(packet);
        }
    };
    // At 0.5 s and 44100 Hz the total is 22050 samples. With 1152 samples a frame that takes 20
    // frames, and the last holds 162 tone samples followed by 990 zeros.
    long total = std::lround(seconds * rate), done = 0;
    while (done < total) {
        // The encoder may still hold a reference to the samples sent before; this gives the frame
        // a buffer of its own before they are overwritten.
        av_frame_make_writable(frame);
        for (int i = 0; i < frame->nb_samples; ++i) {
            double v =
                done + i < total ? 0.5 * std::sin(2 * M_PI * hz * double(done + i) / rate) : 0;
            // With one channel the packed and planar layouts are the same, so data[0] serves both.
            switch (context->sample_fmt) {
            case AV_SAMPLE_FMT_S16:
            case AV_SAMPLE_FMT_S16P:
                reinterpret_cast<std::int16_t*>(frame->data[0])[i] =
                    static_cast<std::int16_t>(v * 32767);
                break;
            case AV_SAMPLE_FMT_S32:
            case AV_SAMPLE_FMT_S32P:
                reinterpret_cast<std::int32_t*>(frame->data[0])[i] =
                    static_cast<std::int32_t>(v * 2147483647.0);
                break;
            default:
                reinterpret_cast<float*>(frame->data[0])[i] = static_cast<float>(v);
                break;
            }
        }
        frame->pts = done;
        avcodec_send_frame(context, frame);
        drain();
        done += frame->nb_samples;
    }
    // A null frame starts the flush. Without it the packets the encoder still holds back would be
    // missing from the end of the file.
    avcodec_send_frame(context, nullptr);
    drain();
    std::fclose(file);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    return true;
}

} // namespace MediaFixtures
