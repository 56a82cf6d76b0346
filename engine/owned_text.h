// Heap copies of NUL-terminated texts that report a failed allocation as a null result
// instead of throwing, so that callers can turn it into STATUS_NO_MEMORY.
#pragma once

#include <cstddef>
#include <memory>

namespace sotto {

using OwnedText = std::unique_ptr<char[]>;

// A copy of `text` (which must not be null), or null when memory runs out.
OwnedText copy_text(const char *text) noexcept;

// Same, for a text of `length` bytes that need not be terminated; the copy is.
OwnedText copy_text(const char *text, std::size_t length) noexcept;

} // namespace sotto
