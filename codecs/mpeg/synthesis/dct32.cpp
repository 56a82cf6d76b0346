/*
 * Instantiates the shared recursion on plain floats, one transform per call.
 */
#include "codecs/mpeg/synthesis/dct32.h"

#include "codecs/mpeg/synthesis/dct32_recursion.h"

namespace sotto::mpeg {

void dct32_scalar(const float *in, float *out) { dct_recursion<32>(in, out); }

} // namespace sotto::mpeg
