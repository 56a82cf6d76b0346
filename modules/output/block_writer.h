// Writes a file descriptor in large blocks and knows exactly how many bytes reached it.
// The file output hands it every header and sample byte; one write() system call per
// block of 32 KiB instead of one per decoded frame keeps a pipe consumer's cost low. The
// block is filled to the brim and written, so the writer never holds more than one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace sotto {

class BlockWriter {
public:
    // Starts writing to `descriptor` (not owned), forgetting any earlier state. Once
    // `stopping` answers true, a write that a signal interrupts is not taken up again and
    // a reader that takes nothing for a while (a stalled pipe) is no longer waited for:
    // the rest is dropped, as after a failed write.
    void start(int descriptor, std::function<bool()> stopping = {});

    // Queues the bytes and writes full blocks. False once any write has failed: from
    // then on nothing more is written, so the file holds an unbroken prefix of what
    // it was given.
    bool append(const void *data, std::size_t bytes);

    // Writes everything queued. False when a write failed (now or earlier).
    bool flush();

    // Bytes that write() accepted, counted from start().
    uint64_t bytes_written() const { return written_; }
    // The system error of the first failed write, 0 while none failed.
    int error() const { return error_; }

private:
    bool write_queued();
    bool fail(int error);

    bool stopping() const { return stopping_ && stopping_(); }

    int descriptor_ = -1;
    std::function<bool()> stopping_;
    // One block, allocated by the first start(); `queued_bytes_` of it wait for write().
    std::unique_ptr<uint8_t[]> block_;
    std::size_t queued_bytes_ = 0;
    uint64_t written_ = 0;
    int error_ = 0;
    bool wrote_first_block_ = false;
};

} // namespace sotto
