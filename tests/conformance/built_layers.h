// Which layers the decoder handles so far; the conformance streams of the others are
// reported as skipped.
#pragma once

namespace sotto::conformance {

inline constexpr bool kLayer1Built = true;
inline constexpr bool kLayer2Built = true;
inline constexpr bool kLayer3Built = true;

} // namespace sotto::conformance
