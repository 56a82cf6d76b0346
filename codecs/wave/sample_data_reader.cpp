#include "codecs/wave/sample_data_reader.h"

#include <algorithm>
#include <new>
#include <span>

#include "codecs/wave/input_skip.h"
#include "codecs/wave/unit_decoding.h"

namespace sotto {

// As many whole units per decode as fit in one block, and at least one.
bool SampleDataReader::prepare(Engine *engine, const SampleLayout &layout) {
    engine_ = engine;
    layout_ = layout;
    pending_.clear();
    const WaveCoding &c = layout_.coding;
    if (c.unit_frames == 0 || c.unit_bytes == 0) return true; // decoded elsewhere (MPEG)
    units_per_decode_ = std::max<uint32_t>(1, frames_per_block(c.channels) / c.unit_frames);
    try {
        source_.resize(std::size_t{units_per_decode_} * c.unit_bytes);
        pending_.samples.resize(std::size_t{units_per_decode_} * c.unit_frames * c.channels);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

std::optional<uint64_t> SampleDataReader::data_end() const {
    std::optional<uint64_t> end;
    if (layout_.data_size) end = layout_.data_offset + *layout_.data_size;
    const uint64_t size = input_size(engine_);
    if (size != 0) end = std::min(end.value_or(size), size);
    return end;
}

uint64_t SampleDataReader::data_bytes() const {
    const uint64_t end = data_end().value_or(layout_.data_offset);
    return end > layout_.data_offset ? end - layout_.data_offset : 0;
}

// Reads up to `wanted` bytes of whole granules into the source area; `got` tells how
// many arrived. An input of unknown size (a pipe) hands over what it has until the
// request is filled or the input ends: an all-or-nothing request that ran past the
// end would lose the stream's last samples. A granule the input ends inside of is not
// a sample and is left out.
int32_t SampleDataReader::read_source(uint64_t wanted, std::size_t &got) {
    got = 0;
    if (input_size(engine_) != 0) {
        const int32_t status = engine_->services.input_read(engine_, source_.data(), static_cast<uint32_t>(wanted));
        if (status == STATUS_OK) got = static_cast<std::size_t>(wanted);
        return status;
    }
    int32_t status = STATUS_OK;
    while (got < wanted) {
        uint32_t arrived = 0;
        status = engine_->services.input_read_some(engine_, source_.data() + got, static_cast<uint32_t>(wanted - got),
                                                   &arrived);
        if (status != STATUS_OK || arrived == 0) break;
        got += arrived;
    }
    got -= got % layout_.coding.granule_bytes;
    if (got == 0) return status == STATUS_OK ? STATUS_END_OF_INPUT : status;
    return STATUS_OK;
}

// After a seek into the middle of a unit, the rest of that unit is dropped.
int32_t SampleDataReader::align_to_unit() {
    const uint64_t position = input_position(engine_);
    const uint64_t into_unit = (position - layout_.data_offset) % layout_.coding.unit_bytes;
    if (into_unit == 0) return STATUS_OK;
    return advance_input_to(engine_, position + (layout_.coding.unit_bytes - into_unit));
}

// The bytes to read for the next units: whole units where the data go on, and the
// whole granules of a last unit cut short.
uint64_t SampleDataReader::bytes_to_read() const {
    const WaveCoding &c = layout_.coding;
    const uint64_t full = uint64_t{units_per_decode_} * c.unit_bytes;
    const std::optional<uint64_t> end = data_end();
    if (!end) return full;
    const uint64_t position = input_position(engine_);
    const uint64_t left = *end > position ? *end - position : 0;
    if (left >= full) return full;
    const uint64_t whole_units = left / c.unit_bytes * c.unit_bytes;
    const uint64_t rest = left - whole_units;
    return whole_units + rest / c.granule_bytes * c.granule_bytes;
}

int32_t SampleDataReader::refill() {
    int32_t status = advance_input_to(engine_, layout_.data_offset);
    if (status == STATUS_OK) status = align_to_unit();
    if (status != STATUS_OK) return status;
    const uint64_t wanted = bytes_to_read();
    if (wanted == 0) return STATUS_END_OF_INPUT;
    std::size_t got = 0;
    status = read_source(wanted, got);
    if (status != STATUS_OK) return status;
    const DecodedUnits units =
        decode_wave_units(layout_.coding, std::span(source_.data(), got), pending_.samples.data());
    if (units.frames == 0 && units.damaged != 0) return STATUS_DECODE_ERROR;
    pending_.next = 0;
    pending_.end = std::size_t{units.frames} * layout_.coding.channels;
    pending_.channels = layout_.coding.channels;
    pending_.sample_rate = layout_.sample_rate;
    return STATUS_OK;
}

int32_t SampleDataReader::seek_frame(uint64_t frame) {
    const WaveCoding &c = layout_.coding;
    if (engine_ == nullptr || c.unit_frames == 0 || c.unit_bytes == 0 || engine_->services.input_seek64 == nullptr)
        return STATUS_FAILED;
    // A frame past the end moves to the end, where the next decode finds nothing.
    const unsigned __int128 offset = static_cast<unsigned __int128>(frame / c.unit_frames) * c.unit_bytes;
    const uint64_t end = data_end().value_or(UINT64_MAX);
    const uint64_t room = end > layout_.data_offset ? end - layout_.data_offset : 0;
    const uint64_t target = layout_.data_offset + (offset < room ? static_cast<uint64_t>(offset) : room);
    if (const int32_t status = engine_->services.input_seek64(engine_, target); status != STATUS_OK) return status;
    pending_.clear();
    frames_to_drop_ = frame % c.unit_frames;
    return STATUS_OK;
}

// The frames of the first unit after a seek to a frame that come before that frame.
void SampleDataReader::drop_leading_frames() {
    const uint64_t available = (pending_.end - pending_.next) / pending_.channels;
    const uint64_t dropped = std::min(frames_to_drop_, available);
    pending_.next += static_cast<std::size_t>(dropped) * pending_.channels;
    frames_to_drop_ -= dropped;
}

int32_t SampleDataReader::decode(PcmBlock &pcm) {
    while (pending_.empty()) {
        const int32_t status = refill();
        if (status != STATUS_OK) return status;
        drop_leading_frames();
    }
    pending_.deliver(pcm);
    return STATUS_OK;
}

} // namespace sotto
