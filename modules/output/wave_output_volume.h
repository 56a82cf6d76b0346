// The wave device's volume word (left level in the low 16 bits, right level in the high
// 16 bits) computed from a volume in percent and a left/right balance (0.0 full left,
// 0.5 centre, 1.0 full right), and read back as percent.
#pragma once

#include <cstdint>

namespace sotto {

// A new volume at the given balance. The louder side gets the full level; the other is
// scaled down by the balance.
uint32_t volume_word_for_percent(uint32_t percent, float balance);

// Keeps the louder of the two current levels and spreads it by the new balance.
uint32_t volume_word_for_balance(uint32_t current_word, float balance);

// The balance a volume word stands for; 0.5 when both levels are 0.
float balance_of_volume_word(uint32_t word);

// The louder level as percent of 65535, truncated.
uint32_t percent_of_volume_word(uint32_t word);

// Percent 0 to 100 as the balance fraction, in single precision.
float balance_from_percent(uint32_t percent);

} // namespace sotto
