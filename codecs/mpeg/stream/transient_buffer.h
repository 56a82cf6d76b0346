// A buffer for one large, short-lived read (a leading ID3v2 tag with its pictures),
// mapped on its own and unmapped when it goes. Freed heap memory stays resident (the
// allocator keeps it, below its 128 KiB mapping threshold), so a tag read from the heap
// would stay in the process's memory for the whole decode; this one leaves nothing.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace sotto::mpeg {

class TransientBuffer {
public:
    explicit TransientBuffer(std::size_t bytes) : bytes_(bytes) {
        void *pages =
            bytes == 0 ? MAP_FAILED : mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        data_ = pages == MAP_FAILED ? nullptr : static_cast<uint8_t *>(pages);
    }
    ~TransientBuffer() {
        if (data_ != nullptr) munmap(data_, bytes_);
    }
    TransientBuffer(const TransientBuffer &) = delete;
    TransientBuffer &operator=(const TransientBuffer &) = delete;

    // Null when the mapping failed.
    uint8_t *data() const { return data_; }

private:
    std::size_t bytes_;
    uint8_t *data_;
};

} // namespace sotto::mpeg
