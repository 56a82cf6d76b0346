/*
 * Turns the fixed 24 header bytes into a sample layout. read_sun_layout fetches the bytes from the
 * engine and hands them to parse_sun_header, which touches no input itself and looks the encoding
 * number up in the static table. The caller's layout is written only once the whole header has
 * been accepted.
 */
#include "codecs/sun/sun_header.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "codecs/sun/sun_encodings.h"
#include "codecs/wave/byte_order.h"

namespace sotto::sun {
namespace {

constexpr uint32_t unknown = 0xFFFFFFFFu;

const Encoding *find_encoding(uint32_t number) {
    const auto *found =
        std::find_if(encodings.begin(), encodings.end(), [&](const Encoding &known) { return known.number == number; });
    return found == encodings.end() ? nullptr : found;
}

} // namespace

std::optional<SampleLayout> parse_sun_header(std::span<const uint8_t, header_bytes> header) {
    ByteOrder order = ByteOrder::big;
    // The magic fixes the byte order before any number is read, and the same order is passed on to
    // the sample coding.
    if (std::memcmp(header.data(), "dns.", 4) == 0)
        order = ByteOrder::little;
    else if (std::memcmp(header.data(), ".snd", 4) != 0)
        return std::nullopt;
    const uint32_t offset = read_u32(header, 4, order);
    const uint32_t size = read_u32(header, 8, order);
    const Encoding *encoding = find_encoding(read_u32(header, 12, order));
    const uint32_t rate = read_u32(header, 16, order);
    const uint32_t channels = read_u32(header, 20, order);
    // Must precede the lines below: encoding is dereferenced there, and the channel count is
    // narrowed to 16 bits.
    if (encoding == nullptr || channels == 0 || channels > largest_channel_count) return std::nullopt;
    SampleLayout layout;
    layout.coding =
        sample_by_sample_coding(encoding->encoding, static_cast<uint16_t>(channels), encoding->sample_bytes, order);
    layout.sample_rate = rate;
    // An offset that points into the header's own fields (or is left "unknown") is
    // taken as none: the samples follow the fields.
    layout.data_offset = offset < header_bytes || offset == unknown ? header_bytes : offset;
    // With an unknown size, data_size keeps the default SampleLayout gives it.
    if (size != unknown) layout.data_size = size;
    return layout;
}

int32_t read_sun_layout(Engine *engine, SampleLayout &layout) {
    std::array<uint8_t, header_bytes> header{};
    const int32_t status = engine->services.input_read(engine, header.data(), header_bytes);
    if (status != STATUS_OK) return status;
    const std::optional<SampleLayout> parsed = parse_sun_header(header);
    if (!parsed) return STATUS_BAD_STREAM;
    layout = *parsed;
    return STATUS_OK;
}

} // namespace sotto::sun
