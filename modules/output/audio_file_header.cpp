#include "modules/output/audio_file_header.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <string_view>

namespace sotto {
namespace {

constexpr uint32_t largest_field = std::numeric_limits<uint32_t>::max();
constexpr uint32_t sun_unknown_size = 0xFFFFFFFFu;
constexpr uint32_t sun_linear_16_encoding = 3;
// The smallest header readers accept: the 24 bytes of fields and a 4-byte empty note.
constexpr uint32_t sun_header_bytes = 28;
constexpr uint32_t wav_header_rest = 36;  // RIFF size = data + everything after "RIFF" size
constexpr uint32_t aiff_header_rest = 46; // FORM size = data + everything after FORM size

uint32_t saturate(uint64_t value) {
    return static_cast<uint32_t>(std::min<uint64_t>(value, largest_field));
}

class ByteWriter {
  public:
    explicit ByteWriter(std::vector<uint8_t> &out) : out_(out) {}

    void tag(std::string_view four) { out_.insert(out_.end(), four.begin(), four.end()); }
    void le16(uint32_t v) { put(v, 2, false); }
    void le32(uint32_t v) { put(v, 4, false); }
    void be16(uint32_t v) { put(v, 2, true); }
    void be32(uint32_t v) { put(v, 4, true); }
    void bytes(const std::array<uint8_t, 10> &b) { out_.insert(out_.end(), b.begin(), b.end()); }

  private:
    void put(uint32_t value, int count, bool big_endian) {
        for (int i = 0; i < count; ++i) {
            const int shift = 8 * (big_endian ? count - 1 - i : i);
            out_.push_back(static_cast<uint8_t>(value >> shift));
        }
    }
    std::vector<uint8_t> &out_;
};

void write_wav(ByteWriter &w, const AudioFileHeaderFields &f) {
    const uint64_t data = f.data_bytes.value_or(0);
    const uint64_t block = uint64_t{f.channels} * 2;
    w.tag("RIFF");
    w.le32(saturate(data + wav_header_rest));
    w.tag("WAVE");
    w.tag("fmt ");
    w.le32(16);
    w.le16(1);
    w.le16(f.channels);
    w.le32(f.sample_rate);
    w.le32(saturate(block * f.sample_rate));
    w.le16(static_cast<uint32_t>(block));
    w.le16(16);
    w.tag("data");
    w.le32(saturate(data));
}

void write_aiff(ByteWriter &w, const AudioFileHeaderFields &f) {
    const uint64_t data = f.data_bytes.value_or(0);
    const uint64_t frame_bytes = uint64_t{f.channels} * 2;
    const uint64_t frames = frame_bytes == 0 ? 0 : data / frame_bytes;
    w.tag("FORM");
    w.be32(saturate(data + aiff_header_rest));
    w.tag("AIFF");
    w.tag("COMM");
    w.be32(18);
    w.be16(f.channels);
    w.be32(saturate(frames));
    w.be16(16);
    w.bytes(extended_from_integer(f.sample_rate));
    w.tag("SSND");
    w.be32(saturate(data + 8));
    w.be32(0); // offset of the first sample
    w.be32(0); // block size: samples are not aligned to blocks
}

void write_sun(ByteWriter &w, const AudioFileHeaderFields &f) {
    // The largest value is the format's "unknown size", which is also the right
    // answer when the data outgrow the field.
    const uint32_t size = f.data_bytes ? saturate(*f.data_bytes) : sun_unknown_size;
    w.tag(".snd");
    w.be32(sun_header_bytes);
    w.be32(size);
    w.be32(sun_linear_16_encoding);
    w.be32(f.sample_rate);
    w.be32(f.channels);
    w.be32(0); // empty annotation
}

} // namespace

std::array<uint8_t, 10> extended_from_integer(uint32_t value) {
    std::array<uint8_t, 10> out{};
    if (value == 0)
        return out;
    const int top_bit = std::bit_width(value) - 1;
    const uint32_t exponent = 16383u + static_cast<uint32_t>(top_bit);
    const uint64_t mantissa = uint64_t{value} << (63 - top_bit);
    out[0] = static_cast<uint8_t>(exponent >> 8);
    out[1] = static_cast<uint8_t>(exponent);
    for (int i = 0; i < 8; ++i)
        out[2 + i] = static_cast<uint8_t>(mantissa >> (56 - 8 * i));
    return out;
}

std::vector<uint8_t> build_audio_file_header(const AudioFileHeaderFields &fields) {
    std::vector<uint8_t> out;
    ByteWriter writer(out);
    switch (fields.format) {
    case OutputFileFormat::wav:
        write_wav(writer, fields);
        break;
    case OutputFileFormat::aiff:
        write_aiff(writer, fields);
        break;
    case OutputFileFormat::sun:
        write_sun(writer, fields);
        break;
    case OutputFileFormat::raw:
        break;
    }
    return out;
}

bool stores_big_endian_samples(OutputFileFormat format) {
    return format == OutputFileFormat::aiff || format == OutputFileFormat::sun;
}

} // namespace sotto
