#include "codecs/library_codec/engine_stream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace sotto {

void EngineStream::restart() {
    peeked_.clear();
    peeked_start_ = 0;
    stream_start_ = 0;
    ended_ = false;
}

std::size_t EngineStream::read(void *buffer, std::size_t count) {
    auto *out = static_cast<uint8_t *>(buffer);
    const std::size_t from_peek = std::min(count, peeked_count());
    if (from_peek != 0) std::memcpy(out, peeked_.data() + peeked_start_, from_peek);
    peeked_start_ += from_peek;
    if (peeked_start_ == peeked_.size() && !peeked_.empty()) {
        // A long look ahead (the search for a first Ogg page) is not kept for the stream.
        peeked_.clear();
        peeked_.shrink_to_fit();
        peeked_start_ = 0;
    }
    if (from_peek == count || ended_) return from_peek;
    return from_peek + read_input(out + from_peek, count - from_peek);
}

std::size_t EngineStream::read_input(uint8_t *out, std::size_t count) {
    return input_size() != 0 ? read_known_size(out, count) : read_unknown_size(out, count);
}

// The input delivers all of a request or nothing, so with a known size the request is
// cut at the end of the input.
std::size_t EngineStream::read_known_size(uint8_t *out, std::size_t count) {
    const uint64_t left = input_size() > position() ? input_size() - position() : 0;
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

std::span<const uint8_t> EngineStream::peek(std::size_t count) {
    if (peeked_start_ != 0) {
        peeked_.erase(peeked_.begin(), peeked_.begin() + static_cast<std::ptrdiff_t>(peeked_start_));
        peeked_start_ = 0;
    }
    const std::size_t kept = peeked_.size();
    if (kept < count && !ended_) {
        peeked_.resize(count);
        peeked_.resize(kept + read_input(peeked_.data() + kept, count - kept));
    }
    return std::span<const uint8_t>(peeked_).first(std::min(count, peeked_.size()));
}

void EngineStream::skip_leading(std::size_t count) {
    count = std::min(count, peeked_count());
    peeked_start_ += count;
    stream_start_ = position() - peeked_count();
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
    const int32_t status = engine_->services.input_seek64(engine_, stream_start_ + static_cast<uint64_t>(target));
    seeking_ = false;
    peeked_.clear();
    peeked_.shrink_to_fit();
    peeked_start_ = 0;
    ended_ = false;
    return status == STATUS_OK;
}

int64_t EngineStream::tell() const {
    return static_cast<int64_t>(position() - stream_start_) - static_cast<int64_t>(peeked_count());
}

uint64_t EngineStream::position() const { return engine_->input->position64; }

bool EngineStream::seekable() const { return (engine_->input->capabilities & INPUT_SEEKABLE) != 0 && size() != 0; }

uint64_t EngineStream::input_size() const { return engine_->input->size64; }

uint64_t EngineStream::size() const { return input_size() > stream_start_ ? input_size() - stream_start_ : 0; }

bool EngineStream::at_end() const {
    if (peeked_count() != 0) return false;
    return ended_ || (input_size() != 0 && position() >= input_size());
}

} // namespace sotto
