// Walks the chunks of an AIFF or AIFC file ("FORM" ... "AIFF" or "AIFC") to find its
// format ("COMM") and its samples ("SSND"), publishing the ID3v2 tags of "ID3 "
// chunks on the way. The chunks may come in any order: on an input that can seek, the
// chunks after the samples are read too and the input is brought back to the first
// sample; on a pipe the walk ends at the samples, so the format must come before them.
#pragma once

#include <cstdint>

#include "codecs/wave/sample_data_reader.h"
#include "sotto/engine.h"

namespace sotto::aiff {

// STATUS_OK with the layout; STATUS_BAD_STREAM when the stream is not AIFF, has no
// playable format or its chunks break off before the samples; a failing read's status
// otherwise (STATUS_END_OF_INPUT when no "SSND" chunk comes).
int32_t read_aiff_layout(Engine *engine, SampleLayout &layout);

} // namespace sotto::aiff
