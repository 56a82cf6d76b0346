// A first-in first-out queue in one array used as a ring. It allocates only when it
// holds more elements than ever before, so a queue that buffers pass through for a
// whole stream stops allocating after its first few buffers (std::deque allocates and
// frees a block every few elements that pass through it).
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace sotto::platform {

template <typename T> class RingQueue {
public:
    bool empty() const { return count_ == 0; }
    std::size_t size() const { return count_; }

    // Element `index` counted from the front; index < size().
    T &operator[](std::size_t index) { return slots_[slot(index)]; }
    const T &operator[](std::size_t index) const { return slots_[slot(index)]; }
    T &front() { return (*this)[0]; }
    const T &front() const { return (*this)[0]; }

    void push_back(const T &value) {
        if (count_ == slots_.size()) {
            grow();
        }
        slots_[slot(count_)] = value;
        ++count_;
    }

    // The queue must not be empty.
    void pop_front() {
        head_ = slot(1);
        --count_;
    }

    void clear() {
        head_ = 0;
        count_ = 0;
    }

private:
    static constexpr std::size_t FIRST_CAPACITY = 16;

    std::size_t slot(std::size_t index) const {
        const std::size_t position = head_ + index;
        return position < slots_.size() ? position : position - slots_.size();
    }

    // Doubles the array and unrolls the ring into it, front first.
    void grow() {
        std::vector<T> larger(std::max(FIRST_CAPACITY, 2 * slots_.size()));
        for (std::size_t i = 0; i < count_; ++i) {
            larger[i] = (*this)[i];
        }
        slots_.swap(larger);
        head_ = 0;
    }

    std::vector<T> slots_;
    std::size_t head_ = 0;
    std::size_t count_ = 0;
};

} // namespace sotto::platform
