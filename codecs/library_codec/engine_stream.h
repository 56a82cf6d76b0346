// The engine's input as the byte stream a decoding library reads through its callbacks:
// reads of "up to n bytes", seeks relative to the start, the current position or the
// end, and the position, all of them 64-bit. Everything goes through the engine's
// input_read, input_read_some and input_seek64 services.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "sotto/engine.h"

namespace sotto {

class EngineStream {
public:
    explicit EngineStream(Engine *engine) : engine_(engine) {}

    // A new stream begins: forgets the peeked bytes, the end seen on the last one and
    // where the stream started.
    void restart();

    // Up to `count` bytes; fewer only at the end of the input or after a read error.
    std::size_t read(void *buffer, std::size_t count);

    // Looks at the next `count` bytes (fewer at the end of the input) without consuming
    // them: they are handed to the next reads. The view lasts until the next call.
    std::span<const uint8_t> peek(std::size_t count);

    // Drops the next `count` bytes (at most those peeked): the stream now starts after
    // them, and positions, seeks and the size count from there. For bytes in front of
    // the stream that its library would not pass.
    void skip_leading(std::size_t count);

    // `whence` is SEEK_SET, SEEK_CUR or SEEK_END. False on an input that cannot seek,
    // or for a position outside the stream.
    bool seek(int64_t offset, int whence);
    int64_t tell() const;

    bool seekable() const;
    // The stream's size in bytes, 0 when it is unknown (a pipe).
    uint64_t size() const;
    bool at_end() const;

    // True while the stream itself moves the input: the engine then tells the codec
    // about a seek that the codec asked for, which it must not take as a user's seek.
    bool seeking() const { return seeking_; }

private:
    std::size_t read_input(uint8_t *out, std::size_t count);
    std::size_t read_known_size(uint8_t *out, std::size_t count);
    std::size_t read_unknown_size(uint8_t *out, std::size_t count);
    uint64_t position() const;
    uint64_t input_size() const;
    std::size_t peeked_count() const { return peeked_.size() - peeked_start_; }

    Engine *engine_;
    std::vector<uint8_t> peeked_;
    std::size_t peeked_start_ = 0;
    uint64_t stream_start_ = 0; // input bytes before the stream
    bool ended_ = false;
    bool seeking_ = false;
};

} // namespace sotto
