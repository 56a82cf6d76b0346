#include "modules/output/block_writer.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace sotto {
namespace {

constexpr std::size_t block_bytes = 64 * 1024;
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
    queued_.clear();
    queued_.reserve(block_bytes);
    written_ = 0;
    error_ = 0;
    wrote_first_block_ = false;
}

bool BlockWriter::append(const void *data, std::size_t bytes) {
    if (error_ != 0)
        return false;
    if (bytes == 0)
        return true;
    const auto *in = static_cast<const uint8_t *>(data);
    queued_.insert(queued_.end(), in, in + bytes);
    // The first samples go out at once, so a reader of a pipe starts without waiting
    // for a whole block.
    if (queued_.size() >= block_bytes || !wrote_first_block_) {
        wrote_first_block_ = true;
        return write_queued();
    }
    return true;
}

bool BlockWriter::flush() { return error_ == 0 && write_queued(); }

bool BlockWriter::write_queued() {
    std::size_t done = 0;
    while (done < queued_.size()) {
        if (stopping() && !ready_for_writing(descriptor_)) {
            error_ = EINTR;
            queued_.clear();
            return false;
        }
        const ssize_t n = ::write(descriptor_, queued_.data() + done, queued_.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            written_ += static_cast<uint64_t>(n);
            continue;
        }
        // A signal interrupts a write without losing it, unless it asks for a stop.
        if (n < 0 && errno == EINTR && !stopping())
            continue;
        error_ = n < 0 ? errno : EIO;
        queued_.clear();
        return false;
    }
    queued_.clear();
    return true;
}

} // namespace sotto
