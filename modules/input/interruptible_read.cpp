#include "modules/input/interruptible_read.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace sotto {
namespace {

// Short enough that a stop is seen at once, long enough that a stalled writer costs
// next to nothing.
constexpr int slice_ms = 20;

} // namespace

// Slices rather than a wake-up from the signal handler: the interrupt may come from any
// thread or handler of the host, and it needs nothing from the engine but its flag.
bool await_readable(int descriptor, const Engine *engine) {
    pollfd readable{descriptor, POLLIN, 0};
    for (;;) {
        if (engine_interrupted(engine)) return false;
        readable.revents = 0;
        const int ready = ::poll(&readable, 1, slice_ms);
        if (ready > 0 && readable.revents != 0) return !engine_interrupted(engine);
        if (ready < 0 && errno != EINTR) return true; // the read itself reports the fault
    }
}

std::size_t read_once(int descriptor, uint8_t *out, std::size_t count, const Engine *engine, bool may_wait) {
    for (;;) {
        if (may_wait && !await_readable(descriptor, engine)) return 0;
        const ssize_t got = ::read(descriptor, out, count);
        if (got > 0) return static_cast<std::size_t>(got);
        // A signal that asked for no stop, or a descriptor that another process made
        // non-blocking, is waited out; the end and every other error end the stream.
        if (got == 0 || !may_wait || (errno != EINTR && errno != EAGAIN)) return 0;
    }
}

} // namespace sotto
