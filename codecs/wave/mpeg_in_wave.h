// MPEG audio inside a WAVE file (format codes 0x50 and 0x55): the "data" chunk is
// handed to an instance of the MPEG codec, which reads it through the same input.
#pragma once

#include <cstdint>
#include <vector>

#include "sotto/engine.h"

namespace sotto {

class MpegInWave {
public:
    MpegInWave() = default;
    MpegInWave(const MpegInWave &) = delete;
    MpegInWave &operator=(const MpegInWave &) = delete;
    ~MpegInWave();

    // Prepares the decoder for a stream whose input stands at its first MPEG byte,
    // creating it on first use with the settings given.
    int32_t start(Engine *engine, const CodecSettings &settings);

    // Decodes one MPEG frame into the block's data (room for block_bytes()).
    int32_t decode(PcmBlock &block, CodecStreamInfo *info);

    uint32_t block_bytes() const { return block_bytes_; }
    void set_settings(const CodecSettings &settings, uint32_t mask);
    void seek(uint64_t position);

private:
    CodecModule module_{};
    void *instance_ = nullptr;
    uint32_t block_bytes_ = 0;
};

} // namespace sotto
