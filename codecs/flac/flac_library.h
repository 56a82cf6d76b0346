// libFLAC, opened when the FLAC codec makes its first instance.
#pragma once

#include <FLAC/stream_decoder.h>

#include "codecs/library_codec/shared_library.h"

namespace sotto {

inline constexpr char FLAC_LIBRARY_NAME[] = "libFLAC.so.12";

// Each function the decoder calls through FlacLibrary must be listed here under its exact libFLAC
// name; a new call in the decoder needs a new line first.
#define SOTTO_FLAC_FUNCTIONS(X)                           \
    X(FLAC__stream_decoder_new)                           \
    X(FLAC__stream_decoder_delete)                        \
    X(FLAC__stream_decoder_set_md5_checking)              \
    X(FLAC__stream_decoder_set_metadata_respond)          \
    X(FLAC__stream_decoder_set_ogg_serial_number)         \
    X(FLAC__stream_decoder_init_stream)                   \
    X(FLAC__stream_decoder_init_ogg_stream)               \
    X(FLAC__stream_decoder_process_single)                \
    X(FLAC__stream_decoder_process_until_end_of_metadata) \
    X(FLAC__stream_decoder_get_state)                     \
    X(FLAC__stream_decoder_seek_absolute)                 \
    X(FLAC__stream_decoder_flush)

// Hands the list over as a macro, to be expanded once per function. FlacDecoder keeps a reference
// to the resulting table, which must therefore outlive it.
SOTTO_LIBRARY_TABLE(FlacLibrary, SOTTO_FLAC_FUNCTIONS)

} // namespace sotto
