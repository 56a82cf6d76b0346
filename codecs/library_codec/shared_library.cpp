#include "codecs/library_codec/shared_library.h"

#include <dlfcn.h>

namespace sotto {

SharedLibrary::~SharedLibrary() {
    if (handle_ != nullptr) dlclose(handle_);
}

bool SharedLibrary::open(const char *file_name) noexcept {
    if (handle_ != nullptr) return true;
    // Kept mapped after the last close: a later stream of the format need not load it
    // again, and reports of the memory checkers can still name it.
    handle_ = dlopen(file_name, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    return handle_ != nullptr;
}

void *SharedLibrary::symbol(const char *name) const noexcept {
    return handle_ == nullptr ? nullptr : dlsym(handle_, name);
}

} // namespace sotto
