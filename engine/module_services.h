// The service table that modules call back into.
#pragma once

#include "sotto/services.h"

namespace sotto {

ModuleServices module_services() noexcept;

} // namespace sotto
