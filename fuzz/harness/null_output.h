// An output module that checks and discards the PCM it is given. Its decode buffer is
// allocated at exactly the size the engine asks for, so that a codec writing past its
// declared block size is caught by the address sanitizer.
#pragma once

#include "sotto/modules.h"

namespace sotto::fuzz {

inline constexpr const char *kNullOutputName = "null";

OutputModule null_output_module();

} // namespace sotto::fuzz
