// The private exception that carries a decoder error from raise_decode_error back to
// decode_block, which catches it and returns STATUS_DECODE_ERROR.
#pragma once

namespace sotto {

struct DecodeEscape {};

} // namespace sotto
