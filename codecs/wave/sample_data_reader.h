// Reads the sample data of a container (WAVE, AIFF, Sun) whose samples are stored in
// units of fixed size, and decodes them into blocks of 16-bit PCM.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "codecs/wave/pending_pcm.h"
#include "codecs/wave/wave_coding.h"
#include "sotto/engine.h"

namespace sotto {

// Where a stream's samples lie and how they are coded.
struct SampleLayout {
    WaveCoding coding;
    uint32_t sample_rate = 0;
    uint64_t data_offset = 0; // stream position of the first sample byte
    // Bytes of sample data; none when the samples run to the end of the input.
    std::optional<uint64_t> data_size;
};

class SampleDataReader {
public:
    // Takes the layout of a new stream and sizes the buffers for it; false when memory
    // runs out. A coding without units (MPEG, which another decoder reads) only has
    // its layout kept.
    bool prepare(Engine *engine, const SampleLayout &layout);

    // The next block of PCM: STATUS_OK, STATUS_DECODE_ERROR for data damaged beyond
    // decoding, or the failing read's status (STATUS_END_OF_INPUT after the last
    // sample).
    int32_t decode(PcmBlock &pcm);

    // Drops what was decoded ahead, after the input was moved.
    void drop_pending() {
        pending_.clear();
        frames_to_drop_ = 0;
    }

    // Moves the input to the unit that holds frame `frame` of the samples, so that the
    // next block starts at that frame: STATUS_OK, STATUS_FAILED where the samples are
    // not in units or the input cannot seek, or the seek's own status.
    int32_t seek_frame(uint64_t frame);

    // The stream position where the samples end, when the stream says so: the end of
    // the data, or of the input when that comes first.
    std::optional<uint64_t> data_end() const;

    // Bytes of sample data between the data's start and its end (0 when unknown).
    uint64_t data_bytes() const;

    const SampleLayout &layout() const { return layout_; }

private:
    int32_t refill();
    int32_t read_source(uint64_t wanted, std::size_t &got);
    int32_t align_to_unit();
    uint64_t bytes_to_read() const;
    void drop_leading_frames();

    Engine *engine_ = nullptr;
    SampleLayout layout_;
    std::vector<uint8_t> source_; // encoded bytes of the units of one decode
    uint32_t units_per_decode_ = 0;
    PendingPcm pending_;
    uint64_t frames_to_drop_ = 0; // of the next decoded units, after a seek to a frame
};

} // namespace sotto
