// libvorbisfile, opened when the Vorbis codec makes its first instance.
#pragma once

#include <vorbis/vorbisfile.h>

#include "codecs/library_codec/shared_library.h"

namespace sotto {

// The functions the decoder calls through its VorbisLibrary reference; a further call there needs
// its name in this list first.
#define SOTTO_VORBIS_FUNCTIONS(X) \
    X(ov_test_callbacks)          \
    X(ov_test_open)               \
    X(ov_clear)                   \
    X(ov_read)                    \
    X(ov_info)                    \
    X(ov_comment)                 \
    X(ov_time_total)              \
    X(ov_bitrate)                 \
    X(ov_time_seek)               \
    X(ov_pcm_seek)                \
    X(ov_serialnumber)            \
    X(ov_raw_seek)

// Takes the list as a macro name, so the names are written only once.
SOTTO_LIBRARY_TABLE(VorbisLibrary, SOTTO_VORBIS_FUNCTIONS)

} // namespace sotto
