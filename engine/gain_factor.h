// Decibels as the factor they multiply samples by, worked out without the C math
// library (the player does not load it).
#pragma once

namespace sotto {

// 10^(decibels / 20), to within a few units in the last place; decibels beyond ±400
// count as ±400.
double gain_factor(double decibels);

} // namespace sotto
