/*
 * Copies texts into new heap arrays with one byte more for the terminating zero; the one-argument
 * form measures the text first.
 */
#include "engine/owned_text.h"

#include <cstring>
#include <new>

namespace sotto {

OwnedText copy_text(const char *text, std::size_t length) noexcept {
    OwnedText copy(new (std::nothrow) char[length + 1]);
    if (copy) {
        std::memcpy(copy.get(), text, length);
        copy[length] = '\0';
    }
    return copy;
}

OwnedText copy_text(const char *text) noexcept { return copy_text(text, std::strlen(text)); }

} // namespace sotto
