#include "codecs/library_codec/shared_library.h"

#include <dlfcn.h>

namespace sotto {

SharedLibrary::~SharedLibrary() {
    if (handle_ != nullptr)
        dlclose(handle_);
}

bool SharedLibrary::open(const char *file_name) noexcept {
    if (handle_ != nullptr)
        return true;
    handle_ = dlopen(file_name, RTLD_NOW | RTLD_LOCAL);
    return handle_ != nullptr;
}

void *SharedLibrary::symbol(const char *name) const noexcept {
    return handle_ == nullptr ? nullptr : dlsym(handle_, name);
}

} // namespace sotto
