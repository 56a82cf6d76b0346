// The engine's input as the byte stream a decoding library reads through its callbacks:
// reads of "up to n bytes", seeks relative to the start, the current position or the
// end, and the position, all of them 64-bit. Everything goes through the engine's
// input_read, input_read_some and input_seek64 services.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "sotto/engine.h"

namespace sotto {

class EngineStream {
public:
    explicit EngineStream(Engine *engine) : engine_(engine) {}

    // A new stream begins: forgets the peeked bytes and the end seen on the last one.
    void restart();

    // Up to `count` bytes; fewer only at the end of the input or after a read error.
    std::size_t read(void *buffer, std::size_t count);

    // Looks at the first bytes without consuming them: they are handed to the next reads.
    // Returns how many of the `count` (at most peek_capacity) bytes exist.
    std::size_t peek(uint8_t *buffer, std::size_t count);

    // `whence` is SEEK_SET, SEEK_CUR or SEEK_END. False on an input that cannot seek,
    // or for a position outside the input.
    bool seek(int64_t offset, int whence);
    int64_t tell() const;

    bool seekable() const;
    // The input's size in bytes, 0 when it is unknown (a pipe).
    uint64_t size() const;
    bool at_end() const;

    // True while the stream itself moves the input: the engine then tells the codec
    // about a seek that the codec asked for, which it must not take as a user's seek.
    bool seeking() const { return seeking_; }

    static constexpr std::size_t peek_capacity = 16;

private:
    std::size_t read_input(uint8_t *out, std::size_t count);
    std::size_t read_known_size(uint8_t *out, std::size_t count);
    std::size_t read_unknown_size(uint8_t *out, std::size_t count);
    uint64_t position() const;

    Engine *engine_;
    std::array<uint8_t, peek_capacity> peeked_{};
    std::size_t peeked_start_ = 0;
    std::size_t peeked_end_ = 0;
    bool ended_ = false;
    bool seeking_ = false;
};

} // namespace sotto
