#include "modules/output/audio_file_header.h"

#include <bit>
#include <string_view>

namespace sotto {
namespace {

constexpr uint32_t unknown_size = 0xFFFFFFFFu;
constexpr uint32_t sun_linear_16_encoding = 3;
// The smallest header readers accept: the 24 bytes of fields and a 4-byte empty note.
constexpr uint32_t sun_header_bytes = 28;
constexpr uint32_t wav_header_rest = 36; // RIFF size = data + everything after the RIFF size
constexpr uint32_t ds64_body_bytes = 28; // RIFF and data sizes, sample count, table length
// RF64, ds64, fmt and data chunk headers: what the RF64 form needs besides its JUNK pad.
constexpr uint32_t rf64_fixed_bytes = 12 + 8 + ds64_body_bytes + 8 + 16 + 8;
constexpr uint32_t aiff_header_rest = 46; // FORM size = data + everything after the FORM size

uint64_t frame_bytes(uint32_t channels) { return uint64_t{channels} * 2; }

class ByteWriter {
public:
    explicit ByteWriter(std::vector<uint8_t> &out) : out_(out) {}

    void tag(std::string_view four) { out_.insert(out_.end(), four.begin(), four.end()); }
    void le16(uint32_t v) { put(v, 2, false); }
    void le32(uint32_t v) { put(v, 4, false); }
    void le64(uint64_t v) { put(v, 8, false); }
    void be16(uint32_t v) { put(v, 2, true); }
    void be32(uint32_t v) { put(v, 4, true); }
    void zeros(std::size_t count) { out_.insert(out_.end(), count, 0); }
    void bytes(const std::array<uint8_t, 10> &b) { out_.insert(out_.end(), b.begin(), b.end()); }

private:
    // Out of line: inlined at every field, it made the header builder, which every run
    // of the file output calls, many times its size.
    [[gnu::noinline]] void put(uint64_t value, int count, bool big_endian) {
        for (int i = 0; i < count; ++i) {
            const int shift = 8 * (big_endian ? count - 1 - i : i);
            out_.push_back(static_cast<uint8_t>(value >> shift));
        }
    }
    std::vector<uint8_t> &out_;
};

// A 32-bit size field, or none when the value does not fit below the "unknown" value.
std::optional<uint32_t> as_size_field(uint64_t value) {
    if (value >= unknown_size) return std::nullopt;
    return static_cast<uint32_t>(value);
}

// Data plus the header bytes a size field also counts, or "unknown" when the amount is
// not known or does not fit.
uint32_t size_or_unknown(std::optional<uint64_t> data, uint64_t counted_header_bytes) {
    if (!data) return unknown_size;
    return as_size_field(*data + counted_header_bytes).value_or(unknown_size);
}

void write_wav_format(ByteWriter &w, const AudioFileHeaderFields &f) {
    const uint64_t block = frame_bytes(f.channels);
    w.tag("fmt ");
    w.le32(16);
    w.le16(1);
    w.le16(f.channels);
    w.le32(f.sample_rate);
    w.le32(static_cast<uint32_t>(block * f.sample_rate));
    w.le16(static_cast<uint32_t>(block));
    w.le16(16);
}

// The RIFF form, with unknown sizes while the length is not known or does not fit.
void write_wav(ByteWriter &w, const AudioFileHeaderFields &f) {
    w.tag("RIFF");
    w.le32(size_or_unknown(f.data_bytes, wav_header_rest));
    w.tag("WAVE");
    write_wav_format(w, f);
    w.tag("data");
    w.le32(size_or_unknown(f.data_bytes, 0));
}

// The RF64 form, `rf64_room` bytes longer than the RIFF one: the 32-bit sizes say "see
// ds64", which holds them in 64 bits, and a JUNK chunk fills the room up to "data".
void write_rf64(ByteWriter &w, const AudioFileHeaderFields &f) {
    const uint64_t data = *f.data_bytes;
    const uint64_t block = frame_bytes(f.channels);
    const uint32_t header = static_cast<uint32_t>(wav_header_bytes) + f.rf64_room;
    w.tag("RF64");
    w.le32(unknown_size);
    w.tag("WAVE");
    w.tag("ds64");
    w.le32(ds64_body_bytes);
    w.le64(data + header - 8);
    w.le64(data);
    w.le64(block == 0 ? 0 : data / block);
    w.le32(0); // no table of other chunk sizes
    write_wav_format(w, f);
    w.tag("JUNK");
    w.le32(header - rf64_fixed_bytes - 8);
    w.zeros(header - rf64_fixed_bytes - 8);
    w.tag("data");
    w.le32(unknown_size);
}

// The room must hold the JUNK chunk's header and keep its body even (RIFF pads odd
// chunks, which would move "data").
bool needs_rf64(const AudioFileHeaderFields &f) {
    return f.rf64_room >= rf64_fixed_bytes - wav_header_bytes + 8 && f.rf64_room % 2 == 0 && f.data_bytes &&
           !fits_wav_sizes(*f.data_bytes);
}

// Unknown length: FORM and SSND sizes at their largest value and no sample frames
// counted, which readers take as "the samples run to the end of the file".
void write_aiff(ByteWriter &w, const AudioFileHeaderFields &f) {
    const std::optional<uint64_t> data = f.data_bytes;
    const uint64_t frames = data ? *data / frame_bytes(f.channels) : 0;
    w.tag("FORM");
    w.be32(size_or_unknown(data, aiff_header_rest));
    w.tag("AIFF");
    w.tag("COMM");
    w.be32(18);
    w.be16(f.channels);
    w.be32(as_size_field(frames).value_or(0));
    w.be16(16);
    w.bytes(extended_from_integer(f.sample_rate));
    w.tag("SSND");
    w.be32(size_or_unknown(data, 8));
    w.be32(0); // offset of the first sample
    w.be32(0); // block size: samples are not aligned to blocks
}

void write_sun(ByteWriter &w, const AudioFileHeaderFields &f) {
    // Data that outgrow the field are declared as of unknown size, which readers
    // take as "to the end of the file".
    const std::optional<uint32_t> size = f.data_bytes ? as_size_field(*f.data_bytes) : std::nullopt;
    w.tag(".snd");
    w.be32(sun_header_bytes);
    w.be32(size.value_or(unknown_size));
    w.be32(sun_linear_16_encoding);
    w.be32(f.sample_rate);
    w.be32(f.channels);
    w.be32(0); // empty annotation
}

} // namespace

std::array<uint8_t, 10> extended_from_integer(uint32_t value) {
    std::array<uint8_t, 10> out{};
    if (value == 0) return out;
    const int top_bit = std::bit_width(value) - 1;
    const uint32_t exponent = 16383u + static_cast<uint32_t>(top_bit);
    const uint64_t mantissa = uint64_t{value} << (63 - top_bit);
    out[0] = static_cast<uint8_t>(exponent >> 8);
    out[1] = static_cast<uint8_t>(exponent);
    for (int i = 0; i < 8; ++i) out[2 + i] = static_cast<uint8_t>(mantissa >> (56 - 8 * i));
    return out;
}

std::vector<uint8_t> build_audio_file_header(const AudioFileHeaderFields &fields) {
    std::vector<uint8_t> out;
    ByteWriter writer(out);
    switch (fields.format) {
    case OutputFileFormat::wav:
        if (needs_rf64(fields))
            write_rf64(writer, fields);
        else
            write_wav(writer, fields);
        break;
    case OutputFileFormat::aiff: write_aiff(writer, fields); break;
    case OutputFileFormat::sun: write_sun(writer, fields); break;
    case OutputFileFormat::raw: break;
    }
    return out;
}

bool fits_wav_sizes(uint64_t data_bytes) { return as_size_field(data_bytes + wav_header_rest).has_value(); }

std::optional<uint64_t> largest_data_bytes(OutputFileFormat format, uint32_t channels) {
    if (format != OutputFileFormat::aiff || channels == 0) return std::nullopt;
    const uint64_t largest = unknown_size - 1 - aiff_header_rest;
    return largest - largest % frame_bytes(channels);
}

bool stores_big_endian_samples(OutputFileFormat format) {
    return format == OutputFileFormat::aiff || format == OutputFileFormat::sun;
}

} // namespace sotto
