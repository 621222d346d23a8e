// libav's entry points that movies use, looked up in its libraries when the
// first file is tried as a movie rather than linked: linked, those libraries
// and the seventy-odd others they pull in were loaded at every start, though
// only movies need them. Sound-only files are told apart by their first bytes,
// so music never loads them.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <memory>
#include <string>
#include <vector>

#include "System/SharedLibrariesInternal.h"

// Every libav function MovieStream.cpp calls; each becomes a member of the
// same name holding the library's address.
#define ORVANE_MOVIE_ENTRY_POINTS(X)                                                               \
    X(av_find_best_stream)                                                                         \
    X(av_frame_alloc)                                                                              \
    X(av_frame_free)                                                                               \
    X(av_get_bytes_per_sample)                                                                     \
    X(av_get_packed_sample_fmt)                                                                    \
    X(av_guess_frame_rate)                                                                         \
    X(av_log_set_level)                                                                            \
    X(av_packet_alloc)                                                                             \
    X(av_packet_free)                                                                              \
    X(av_packet_unref)                                                                             \
    X(av_read_frame)                                                                               \
    X(av_rescale)                                                                                  \
    X(av_rescale_q)                                                                                \
    X(av_sample_fmt_is_planar)                                                                     \
    X(av_seek_frame)                                                                               \
    X(avcodec_alloc_context3)                                                                      \
    X(avcodec_flush_buffers)                                                                       \
    X(avcodec_free_context)                                                                        \
    X(avcodec_open2)                                                                               \
    X(avcodec_parameters_to_context)                                                               \
    X(avcodec_receive_frame)                                                                       \
    X(avcodec_send_packet)                                                                         \
    X(avformat_close_input)                                                                        \
    X(avformat_find_stream_info)                                                                   \
    X(avformat_open_input)                                                                         \
    X(sws_freeContext)                                                                             \
    X(sws_getCachedContext)                                                                        \
    X(sws_scale)

namespace Platform::DShow {

class MovieLibrary {
public:
#define ORVANE_MOVIE_MEMBER(name) decltype(&::name) name = nullptr;
    ORVANE_MOVIE_ENTRY_POINTS(ORVANE_MOVIE_MEMBER)
#undef ORVANE_MOVIE_MEMBER

    // The libraries the headers were built against, in the order they load.
    static std::vector<std::string> DefaultNames();
    // Every entry point from the named libraries; null, with `error` naming
    // the library or the entry point missing, when one is not there.
    static std::unique_ptr<MovieLibrary> Load(const std::vector<std::string>& names,
                                              std::string& error);
    // The process's copy of the default libraries, loaded on the first call
    // and kept to the end; null when they are missing, which the first call
    // writes to the debug output.
    static const MovieLibrary* Get();

    MovieLibrary(const MovieLibrary&) = delete;
    MovieLibrary& operator=(const MovieLibrary&) = delete;

private:
    MovieLibrary() = default;
    SharedLibraries libraries_; // closed with the library
};

// True when the file's first bytes show a sound-only file: RIFF WAVE, or
// MPEG audio frames (after an ID3v2 tag, if any). libav would find no picture
// in one, so it is no movie.
bool IsSoundOnlyFile(const std::string& path);

} // namespace Platform::DShow
