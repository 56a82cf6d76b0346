#include "platform/pulse/pulse_library.h"

#include <mutex>

#include "platform/library_functions.h"

namespace sotto::platform {

std::shared_ptr<const PulseLibrary> PulseLibrary::load(const char *file_name) noexcept {
    std::shared_ptr<PulseLibrary> library;
    try {
        library.reset(new PulseLibrary());
    } catch (...) {
        return nullptr;
    }
    // Never unmapped: libpulse keeps process-wide state (its memory pools, the shared
    // memory it set up) that does not survive an unload.
    library->handle_ = open_library_for_good(file_name);
    if (library->handle_ == nullptr || !library->resolve_all()) {
        return nullptr;
    }
    return library;
}

PulseLibrary::~PulseLibrary() {
    if (handle_ != nullptr) {
        dlclose(handle_);
    }
}

bool PulseLibrary::resolve_all() {
#define SOTTO_PULSE_RESOLVE(name)                  \
    if (!resolve_function(handle_, #name, name)) { \
        return false;                              \
    }
    SOTTO_PULSE_FUNCTIONS(SOTTO_PULSE_RESOLVE)
#undef SOTTO_PULSE_RESOLVE
    return true;
}

SharedPulseLibrary pulse_library() {
    static std::once_flag loaded;
    static SharedPulseLibrary library;
    std::call_once(loaded, [] { library = PulseLibrary::load(); });
    return library;
}

} // namespace sotto::platform
