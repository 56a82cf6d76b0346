#include "platform/alsa/alsa_library.h"

#include "platform/library_functions.h"

namespace sotto::platform {

namespace {

// alsa-lib writes its own diagnostics to standard error; this program prints nothing.
void ignore_alsa_message(const char *, int, const char *, int, const char *, ...) {}

} // namespace

std::shared_ptr<const AlsaLibrary> AlsaLibrary::load(const char *file_name) noexcept {
    std::shared_ptr<AlsaLibrary> library;
    try {
        library.reset(new AlsaLibrary());
    } catch (...) {
        return nullptr;
    }
    // Never unmapped, even after the last close: libasound keeps its parsed
    // configuration in globals and may leave plugin libraries and threads of its own
    // behind, none of which survive an unload.
    library->handle_ = open_library_for_good(file_name);
    if (library->handle_ == nullptr || !library->resolve_all()) {
        return nullptr;
    }
    library->snd_lib_error_set_handler(ignore_alsa_message);
    return library;
}

AlsaLibrary::~AlsaLibrary() {
    if (handle_ != nullptr) {
        dlclose(handle_);
    }
}

bool AlsaLibrary::resolve_all() {
#define SOTTO_ALSA_RESOLVE(name)                   \
    if (!resolve_function(handle_, #name, name)) { \
        return false;                              \
    }
    SOTTO_ALSA_FUNCTIONS(SOTTO_ALSA_RESOLVE)
#undef SOTTO_ALSA_RESOLVE
    return true;
}

} // namespace sotto::platform
