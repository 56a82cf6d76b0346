#include "codecs/library_codec/engine_stream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace sotto {

void EngineStream::restart() {
    peeked_start_ = peeked_end_ = 0;
    ended_ = false;
}

std::size_t EngineStream::read(void *buffer, std::size_t count) {
    auto *out = static_cast<uint8_t *>(buffer);
    const std::size_t from_peek = std::min(count, peeked_end_ - peeked_start_);
    std::memcpy(out, peeked_.data() + peeked_start_, from_peek);
    peeked_start_ += from_peek;
    if (from_peek == count || ended_) return from_peek;
    return from_peek + read_input(out + from_peek, count - from_peek);
}

std::size_t EngineStream::read_input(uint8_t *out, std::size_t count) {
    return size() != 0 ? read_known_size(out, count) : read_unknown_size(out, count);
}

// The input delivers all of a request or nothing, so with a known size the request is
// cut at the end of the input.
std::size_t EngineStream::read_known_size(uint8_t *out, std::size_t count) {
    const uint64_t left = size() > position() ? size() - position() : 0;
    const auto wanted = static_cast<uint32_t>(std::min<uint64_t>({count, left, INT32_MAX}));
    if (wanted == 0 || engine_->services.input_read(engine_, out, wanted) != STATUS_OK) {
        ended_ = true;
        return 0;
    }
    return wanted;
}

// Where the end is not known (a pipe), an all-or-nothing request that runs past it
// would lose the bytes it did get, so the input hands over what it has until the
// request is filled or the input ends.
std::size_t EngineStream::read_unknown_size(uint8_t *out, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const auto wanted = static_cast<uint32_t>(std::min<std::size_t>(count - done, INT32_MAX));
        uint32_t got = 0;
        if (engine_->services.input_read_some(engine_, out + done, wanted, &got) != STATUS_OK || got == 0) {
            ended_ = true;
            break;
        }
        done += got;
    }
    return done;
}

std::size_t EngineStream::peek(uint8_t *buffer, std::size_t count) {
    count = std::min(count, peek_capacity);
    // Move what is still peeked to the front, then top it up from the input.
    const std::size_t kept = peeked_end_ - peeked_start_;
    std::memmove(peeked_.data(), peeked_.data() + peeked_start_, kept);
    peeked_start_ = 0;
    peeked_end_ = kept;
    if (kept < count && !ended_) {
        peeked_end_ += read_input(peeked_.data() + kept, count - kept);
    }
    const std::size_t available = std::min(count, peeked_end_);
    std::memcpy(buffer, peeked_.data(), available);
    return available;
}

bool EngineStream::seek(int64_t offset, int whence) {
    if (!seekable()) return false;
    int64_t target = offset;
    if (whence == SEEK_CUR)
        target += tell();
    else if (whence == SEEK_END)
        target += static_cast<int64_t>(size());
    else if (whence != SEEK_SET)
        return false;
    if (target < 0 || static_cast<uint64_t>(target) > size()) return false;
    seeking_ = true;
    const int32_t status = engine_->services.input_seek64(engine_, static_cast<uint64_t>(target));
    seeking_ = false;
    peeked_start_ = peeked_end_ = 0;
    ended_ = false;
    return status == STATUS_OK;
}

int64_t EngineStream::tell() const {
    return static_cast<int64_t>(position()) - static_cast<int64_t>(peeked_end_ - peeked_start_);
}

uint64_t EngineStream::position() const { return engine_->input->position64; }

bool EngineStream::seekable() const { return (engine_->input->capabilities & INPUT_SEEKABLE) != 0 && size() != 0; }

uint64_t EngineStream::size() const { return engine_->input->size64; }

bool EngineStream::at_end() const {
    if (peeked_end_ > peeked_start_) return false;
    return ended_ || (size() != 0 && position() >= size());
}

} // namespace sotto
