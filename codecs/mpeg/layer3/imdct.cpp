// The fast transforms of one subband.
#include "codecs/mpeg/layer3/imdct.h"

#include "codecs/mpeg/layer3/imdct_kernel.h"

namespace sotto::mpeg {

void imdct36(const float *in, float *out) { imdct_kernel::imdct36(in, out); }

void imdct12(const float *in, int stride, float *out) { imdct_kernel::imdct12(in, stride, out); }

} // namespace sotto::mpeg
