// The operations behind filter nodes: the terminal nodes that call the channel's module
// (with defaults for its absent optional operations) and the pass-on operations that
// stand in for the operations a filter leaves empty.
#pragma once

#include "sotto/filters.h"

namespace sotto {

InputFilter input_terminal_descriptor() noexcept;
OutputFilter output_terminal_descriptor() noexcept;

// Replaces every empty operation slot (open onward) with its pass-on operation; the
// empty 64-bit seek and size of a filter that has the 32-bit ones call those instead.
void fill_pass_on(InputFilter &filter) noexcept;
void fill_pass_on(OutputFilter &filter) noexcept;

} // namespace sotto
