// Short valid streams to damage: made by sox, lame and twolame when they are installed,
// or taken from the conformance streams.
#pragma once

#include <optional>
#include <string>

#include "fuzz/seeds/made_inputs.h"

namespace sotto::hostile {

enum class StreamKind {
    mp3_stereo,   // MPEG-1 Layer III, 44.1 kHz stereo, with an "Info" header
    mp3_vbr_mono, // MPEG-1 Layer III VBR, mono, with a "Xing" header
    mp3_mpeg2,    // MPEG-2 Layer III, 22.05 kHz
    mp3_mpeg25,   // MPEG-2.5 Layer III, 8 kHz
    mp2_stereo,   // MPEG-1 Layer II, 48 kHz
    mp2_mpeg2,    // MPEG-2 Layer II, 24 kHz
    mp1,          // Layer I, from the conformance streams
    wav,          // 16-bit stereo RIFF/WAVE
};

// The stream, made in `folder`, or nothing when the tool or file it needs is missing.
std::optional<seeds::Bytes> made_stream(StreamKind kind, const std::string &folder);

std::string stream_kind_name(StreamKind kind);

} // namespace sotto::hostile
