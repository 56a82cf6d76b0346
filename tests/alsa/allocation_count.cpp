// Replaces the global operator new of this test program with one that counts its calls.
// The other forms of new and delete of the C++ library fall back on these.
#include "allocation_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> calls{0};

} // namespace

void *operator new(std::size_t size) {
    calls.fetch_add(1, std::memory_order_relaxed);
    if (void *memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void operator delete(void *memory) noexcept { std::free(memory); }
void operator delete(void *memory, std::size_t) noexcept { std::free(memory); }

namespace sotto::testing {

std::size_t allocation_count() { return calls.load(std::memory_order_relaxed); }

} // namespace sotto::testing
