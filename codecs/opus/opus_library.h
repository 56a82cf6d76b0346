// libopusfile, opened when the Opus codec makes its first instance.
#pragma once

#include <opusfile.h>

#include "codecs/library_codec/shared_library.h"

namespace sotto {

#define SOTTO_OPUS_FUNCTIONS(X) \
    X(op_test_callbacks)        \
    X(op_test_open)             \
    X(op_free)                  \
    X(op_read)                  \
    X(op_head)                  \
    X(op_tags)                  \
    X(op_pcm_total)             \
    X(op_bitrate)               \
    X(op_pcm_seek)              \
    X(op_serialno)              \
    X(op_current_link)

SOTTO_LIBRARY_TABLE(OpusLibrary, SOTTO_OPUS_FUNCTIONS)

} // namespace sotto
