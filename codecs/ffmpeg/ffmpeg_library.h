// FFmpeg's libavutil, libavcodec and libavformat, opened when the AAC/ALAC codec makes
// its first instance. The files are those of the major versions whose headers the
// build used: the structures read here (frames, packets, streams) keep their layout
// only within a major version, so another one is not loaded.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
}

#include "codecs/library_codec/shared_library.h"

namespace sotto {

#define SOTTO_LIBRARY_FILE(name, major) "lib" name ".so." AV_STRINGIFY(major)
inline constexpr char avutil_file[] = SOTTO_LIBRARY_FILE("avutil", LIBAVUTIL_VERSION_MAJOR);
inline constexpr char avcodec_file[] = SOTTO_LIBRARY_FILE("avcodec", LIBAVCODEC_VERSION_MAJOR);
inline constexpr char avformat_file[] = SOTTO_LIBRARY_FILE("avformat", LIBAVFORMAT_VERSION_MAJOR);
#undef SOTTO_LIBRARY_FILE

#define SOTTO_AVUTIL_FUNCTIONS(X) \
    X(avutil_version)             \
    X(av_log_set_level)           \
    X(av_malloc)                  \
    X(av_free)                    \
    X(av_dict_get)                \
    X(av_dict_set)                \
    X(av_dict_free)               \
    X(av_frame_alloc)             \
    X(av_frame_free)              \
    X(av_frame_unref)             \
    X(av_frame_get_side_data)     \
    X(av_rescale_q)

#define SOTTO_AVCODEC_FUNCTIONS(X)   \
    X(avcodec_version)               \
    X(avcodec_find_decoder)          \
    X(avcodec_alloc_context3)        \
    X(avcodec_free_context)          \
    X(avcodec_parameters_to_context) \
    X(avcodec_open2)                 \
    X(avcodec_send_packet)           \
    X(avcodec_receive_frame)         \
    X(avcodec_flush_buffers)         \
    X(av_packet_alloc)               \
    X(av_packet_free)                \
    X(av_packet_unref)

#define SOTTO_AVFORMAT_FUNCTIONS(X) \
    X(avformat_version)             \
    X(avformat_alloc_context)       \
    X(avformat_open_input)          \
    X(avformat_close_input)         \
    X(av_find_input_format)         \
    X(av_read_frame)                \
    X(av_seek_frame)                \
    X(avio_alloc_context)           \
    X(avio_context_free)

SOTTO_LIBRARY_TABLE(AvutilLibrary, SOTTO_AVUTIL_FUNCTIONS)
SOTTO_LIBRARY_TABLE(AvcodecLibrary, SOTTO_AVCODEC_FUNCTIONS)
SOTTO_LIBRARY_TABLE(AvformatLibrary, SOTTO_AVFORMAT_FUNCTIONS)

// The three together; `file_name` names libavformat, the others follow from the
// headers. Loading also checks the versions the files report and silences the
// libraries' own messages, which would otherwise go to standard error.
struct FfmpegLibraries {
    AvutilLibrary util;
    AvcodecLibrary codec;
    AvformatLibrary format;
    bool load(const char *file_name);
};

} // namespace sotto
