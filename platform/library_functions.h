// Loading a system library at run time: it is opened for the rest of the run (libraries
// such as libasound, libpulse and libpipewire keep state in globals, and plugin
// libraries or threads of their own, that do not survive an unload) and each function
// of the table that calls it is looked up by name.
#pragma once

#include <dlfcn.h>

namespace sotto::platform {

// The library in `file_name`, never to be unmapped, or nullptr.
inline void *open_library_for_good(const char *file_name) {
    return dlopen(file_name, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
}

// Sets `function` to the library's function called `name`; false when it has none.
template <typename Function> bool resolve_function(void *handle, const char *name, Function &function) {
    function = reinterpret_cast<Function>(dlsym(handle, name));
    return function != nullptr;
}

} // namespace sotto::platform
