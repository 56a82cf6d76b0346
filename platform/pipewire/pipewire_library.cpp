/*
 * Loads libpipewire and fills the table of function pointers through which it is called. shared
 * runs load once; load resolves every function before it calls any, so a library that lacks one is
 * never initialised.
 */
#include "platform/pipewire/pipewire_library.h"

#include <mutex>

#include "platform/library_functions.h"

namespace sotto::platform {

std::shared_ptr<const PipewireLibrary> PipewireLibrary::shared(const char *file_name) noexcept {
    static std::once_flag once;
    static std::shared_ptr<const PipewireLibrary> library;
    // The first call decides for the whole process: later file names are ignored, and a failed
    // load stays nullptr without another try.
    std::call_once(once, [file_name] { library = load(file_name); });
    return library;
}

std::shared_ptr<const PipewireLibrary> PipewireLibrary::load(const char *file_name) noexcept {
    std::shared_ptr<PipewireLibrary> library;
    try {
        library.reset(new PipewireLibrary());
    } catch (...) {
        return nullptr;
    }
    // Never unmapped: libpipewire keeps its plugins, loops and log in globals.
    void *handle = open_library_for_good(file_name);
    if (handle == nullptr || !library->resolve_all(handle)) {
        return nullptr;
    }
    library->pw_init(nullptr, nullptr);
    // This program prints nothing, whatever PIPEWIRE_DEBUG asks of the library.
    library->pw_log_set_level(SPA_LOG_LEVEL_NONE);
    return library;
}

bool PipewireLibrary::resolve_all(void *handle) {
#define SOTTO_PIPEWIRE_RESOLVE(name)              \
    if (!resolve_function(handle, #name, name)) { \
        return false;                             \
    }
    // Each listed name serves as both the symbol to look up and the member to fill; the first one
    // missing ends the function with false.
    SOTTO_PIPEWIRE_FUNCTIONS(SOTTO_PIPEWIRE_RESOLVE)
#undef SOTTO_PIPEWIRE_RESOLVE
    return true;
}

} // namespace sotto::platform
