// Plays a stream held in memory through a real engine with the FLAC, Vorbis and Opus
// codecs (and the WAVE codec), from an input that can seek like a file or not at all
// like a pipe, into an output that keeps every block with its format. A stream can
// also be pieced together from bytes and long runs of zeros that take no memory, so
// that streams past 4 GiB cost only their real bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "sotto/sotto.h"

namespace sotto::testing {

// Consecutive blocks of one format.
struct PcmRun {
    uint32_t sample_rate = 0;
    uint32_t channels = 0;
    std::vector<int16_t> samples;
    uint32_t frames() const { return channels == 0 ? 0 : static_cast<uint32_t>(samples.size() / channels); }
};

struct Playback {
    int32_t start_status = STATUS_OK;
    int32_t end_status = STATUS_OK;
    int decode_errors = 0;
    std::vector<PcmRun> runs;
    std::vector<uint32_t> format_masks;      // the masks of the format control requests
    CodecStreamInfo info{};                  // at the end of the stream
    uint64_t input_size = 0;                 // the input channel's, at the end
    uint64_t end_position = 0;               // where the input was at the end
    std::map<std::string, std::string> tags; // the id3/ string properties at the end
    std::vector<int16_t> all_samples() const;
};

// Bytes in memory followed by runs of zero bytes and more bytes, in any order.
class PiecedStream {
public:
    PiecedStream() = default;
    explicit PiecedStream(const std::vector<uint8_t> &bytes) { append(bytes); }
    void append(const std::vector<uint8_t> &bytes);
    void append_zeros(uint64_t count);
    uint64_t size() const { return size_; }
    // Copies the `count` bytes at `position` (which lie inside the stream) to `out`.
    void copy(uint64_t position, uint8_t *out, std::size_t count) const;

private:
    struct Piece {
        uint64_t start = 0;
        uint64_t length = 0;
        std::vector<uint8_t> bytes; // empty for a run of zeros
    };
    std::vector<Piece> pieces_;
    uint64_t size_ = 0;
};

using CodecRegistration = int32_t (*)(CodecModule *);

struct PlayOptions {
    bool seekable = true;
    int32_t mono_mode = 0;
    const char *mime_type = nullptr; // the type the input offers, as a recogniser would
    // Called once after the given number of decode steps (seeks, for example).
    std::size_t steps_before_action = 0;
    std::function<void(Engine *)> action;
};

class CodecSession {
public:
    explicit CodecSession(std::vector<CodecRegistration> codecs = default_codecs());
    ~CodecSession();
    CodecSession(const CodecSession &) = delete;
    CodecSession &operator=(const CodecSession &) = delete;

    // Plays `bytes` as the stream `name` (its extension may choose the codec).
    Playback play(const std::vector<uint8_t> &bytes, const std::string &name, const PlayOptions &options = {});
    Playback play(const PiecedStream &stream, const std::string &name, const PlayOptions &options = {});

    Engine *engine() const { return engine_; }
    static std::vector<CodecRegistration> default_codecs();

private:
    Engine *engine_ = nullptr;
};

} // namespace sotto::testing
