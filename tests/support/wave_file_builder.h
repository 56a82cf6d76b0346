// Builds RIFF/WAVE byte streams for tests: chunks in the order they are added, with
// pad bytes after odd-sized chunks and a "data" size field that may be overridden.
// RIFX streams have every number big-endian; RF64 streams carry 0xFFFFFFFF as their
// RIFF size and a "ds64" chunk added by the test.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sotto::testing {

constexpr uint16_t wave_format_pcm = 1;
constexpr uint16_t wave_format_float = 3;
constexpr uint16_t wave_format_extensible = 0xFFFE;

inline void put_le16(std::vector<uint8_t> &out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

inline void put_le32(std::vector<uint8_t> &out, uint32_t v) {
    put_le16(out, v & 0xFFFF);
    put_le16(out, v >> 16);
}

inline void put_le64(std::vector<uint8_t> &out, uint64_t v) {
    put_le32(out, static_cast<uint32_t>(v));
    put_le32(out, static_cast<uint32_t>(v >> 32));
}

inline void put_be16(std::vector<uint8_t> &out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

inline void put_be32(std::vector<uint8_t> &out, uint32_t v) {
    put_be16(out, v >> 16);
    put_be16(out, v & 0xFFFF);
}

enum class RiffForm { riff, rifx, rf64 };

// Interleaved 16-bit little-endian bytes of the given samples.
inline std::vector<uint8_t> pcm16_bytes(const std::vector<int16_t> &samples) {
    std::vector<uint8_t> out;
    for (int16_t s : samples) put_le16(out, static_cast<uint16_t>(s));
    return out;
}

// A ramp of 16-bit samples that differ from sample to sample.
inline std::vector<uint8_t> ramp_pcm16(std::size_t samples) {
    std::vector<int16_t> values(samples);
    for (std::size_t i = 0; i < samples; ++i) values[i] = static_cast<int16_t>(i * 37 - 16000);
    return pcm16_bytes(values);
}

struct FormatFields {
    uint16_t tag = wave_format_pcm;
    uint16_t channels = 2;
    uint32_t rate = 44100;
    uint16_t bits = 16;
    std::optional<uint32_t> byte_rate;   // default: rate × block align
    std::optional<uint16_t> sub_format;  // extensible: the GUID's format code
    std::optional<uint16_t> valid_bits;  // extensible: default all bits
    std::optional<uint16_t> block_align; // default: channels × whole bytes per sample
    std::vector<uint8_t> extension;      // bytes after a plain body (ADPCM parameters)
    uint32_t extra_bytes = 0;            // zero bytes appended to a plain body
};

inline FormatFields tagged_format(uint16_t tag, uint16_t channels, uint16_t bits) {
    FormatFields f;
    f.tag = tag;
    f.channels = channels;
    f.bits = bits;
    return f;
}

inline FormatFields pcm_format(uint16_t channels = 2, uint16_t bits = 16) {
    return tagged_format(wave_format_pcm, channels, bits);
}

inline FormatFields extensible_format(uint16_t sub_format, uint16_t channels, uint16_t bits) {
    FormatFields f = tagged_format(wave_format_extensible, channels, bits);
    f.sub_format = sub_format;
    return f;
}

inline FormatFields with_rate(FormatFields f, uint32_t rate) {
    f.rate = rate;
    return f;
}

inline FormatFields with_byte_rate(FormatFields f, uint32_t byte_rate) {
    f.byte_rate = byte_rate;
    return f;
}

inline FormatFields with_extra_bytes(FormatFields f, uint32_t extra) {
    f.extra_bytes = extra;
    return f;
}

class WaveFileBuilder {
public:
    explicit WaveFileBuilder(RiffForm form = RiffForm::riff) : form_(form) {}

    WaveFileBuilder &format(const FormatFields &f) {
        const uint16_t align = f.block_align.value_or(static_cast<uint16_t>(f.channels * ((f.bits + 7) / 8)));
        std::vector<uint8_t> body;
        put16(body, f.tag);
        put16(body, f.channels);
        put32(body, f.rate);
        put32(body, f.byte_rate.value_or(f.rate * align));
        put16(body, align);
        put16(body, f.bits);
        if (f.sub_format) {
            put16(body, 22);
            put16(body, f.valid_bits.value_or(f.bits));
            put32(body, 0);
            put_le16(body, *f.sub_format);
            const uint8_t suffix[] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                      0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
            body.insert(body.end(), std::begin(suffix), std::end(suffix));
        }
        body.insert(body.end(), f.extension.begin(), f.extension.end());
        body.insert(body.end(), f.extra_bytes, 0);
        return chunk("fmt ", body);
    }

    WaveFileBuilder &chunk(const std::string &id, const std::vector<uint8_t> &body,
                           std::optional<uint32_t> size_field = std::nullopt) {
        chunks_.insert(chunks_.end(), id.begin(), id.end());
        put32(chunks_, size_field.value_or(static_cast<uint32_t>(body.size())));
        chunks_.insert(chunks_.end(), body.begin(), body.end());
        if (body.size() % 2 != 0) chunks_.push_back(0);
        return *this;
    }

    WaveFileBuilder &data(const std::vector<uint8_t> &samples, std::optional<uint32_t> size_field = std::nullopt) {
        return chunk("data", samples, size_field);
    }

    // The "ds64" chunk of an RF64 stream: true RIFF and data sizes and the sample count.
    WaveFileBuilder &ds64(uint64_t riff_size, uint64_t data_size, uint64_t sample_count) {
        std::vector<uint8_t> body;
        put_le64(body, riff_size);
        put_le64(body, data_size);
        put_le64(body, sample_count);
        put_le32(body, 0);
        return chunk("ds64", body);
    }

    std::vector<uint8_t> bytes() const {
        const char *id = form_ == RiffForm::riff ? "RIFF" : form_ == RiffForm::rifx ? "RIFX" : "RF64";
        std::vector<uint8_t> out(id, id + 4);
        put32(out, form_ == RiffForm::rf64 ? 0xFFFFFFFFu : static_cast<uint32_t>(chunks_.size() + 4));
        out.insert(out.end(), {'W', 'A', 'V', 'E'});
        out.insert(out.end(), chunks_.begin(), chunks_.end());
        return out;
    }

private:
    void put16(std::vector<uint8_t> &out, uint32_t v) const {
        form_ == RiffForm::rifx ? put_be16(out, v) : put_le16(out, v);
    }
    void put32(std::vector<uint8_t> &out, uint32_t v) const {
        form_ == RiffForm::rifx ? put_be32(out, v) : put_le32(out, v);
    }

    RiffForm form_;
    std::vector<uint8_t> chunks_;
};

} // namespace sotto::testing
