// How many times this test program has called operator new so far, on any thread.
#pragma once

#include <cstddef>

namespace sotto::testing {

std::size_t allocation_count();

} // namespace sotto::testing
