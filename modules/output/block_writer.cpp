#include "modules/output/block_writer.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace sotto {
namespace {

constexpr std::size_t block_bytes = 32 * 1024;
// How long a stopping writer waits for a reader to take more.
constexpr int stopping_wait_ms = 200;

bool ready_for_writing(int descriptor) {
    pollfd wanted{descriptor, POLLOUT, 0};
    return poll(&wanted, 1, stopping_wait_ms) > 0;
}

} // namespace

void BlockWriter::start(int descriptor, std::function<bool()> stopping) {
    descriptor_ = descriptor;
    stopping_ = std::move(stopping);
    if (!block_) block_ = std::make_unique_for_overwrite<uint8_t[]>(block_bytes);
    queued_bytes_ = 0;
    written_ = 0;
    error_ = 0;
    wrote_first_block_ = false;
}

bool BlockWriter::append(const void *data, std::size_t bytes) {
    if (error_ != 0) return false;
    const auto *in = static_cast<const uint8_t *>(data);
    while (bytes > 0) {
        const std::size_t taken = std::min(bytes, block_bytes - queued_bytes_);
        std::memcpy(block_.get() + queued_bytes_, in, taken);
        queued_bytes_ += taken;
        in += taken;
        bytes -= taken;
        // The first samples go out at once, so a reader of a pipe starts without waiting
        // for a whole block.
        if (queued_bytes_ == block_bytes || !wrote_first_block_) {
            wrote_first_block_ = true;
            if (!write_queued()) return false;
        }
    }
    return true;
}

bool BlockWriter::flush() { return error_ == 0 && write_queued(); }

bool BlockWriter::write_queued() {
    std::size_t done = 0;
    while (done < queued_bytes_) {
        if (stopping() && !ready_for_writing(descriptor_)) return fail(EINTR);
        const ssize_t n = ::write(descriptor_, block_.get() + done, queued_bytes_ - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            written_ += static_cast<uint64_t>(n);
            continue;
        }
        // A signal interrupts a write without losing it, unless it asks for a stop.
        if (n < 0 && errno == EINTR && !stopping()) continue;
        return fail(n < 0 ? errno : EIO);
    }
    queued_bytes_ = 0;
    return true;
}

bool BlockWriter::fail(int error) {
    error_ = error;
    queued_bytes_ = 0;
    return false;
}

} // namespace sotto
