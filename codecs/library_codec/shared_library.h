// A shared library opened at run time with dlopen, so that a program that never needs
// it neither maps it nor fails to start without it. A codec's function table names the
// functions it calls in an X-macro and is declared from it:
//   #define MY_FUNCTIONS(X) X(lib_open) X(lib_read)
//   SOTTO_LIBRARY_TABLE(MyLibrary, MY_FUNCTIONS)
// MyLibrary then has a pointer of the right type per function and
// `bool load(const char *file_name)`, true when the library and all of them were found.
#pragma once

#include <utility>

namespace sotto {

class SharedLibrary {
public:
    SharedLibrary() = default;
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary &) = delete;
    SharedLibrary &operator=(const SharedLibrary &) = delete;

    // Opens `file_name` (searched as the dynamic linker searches); false when it cannot.
    bool open(const char *file_name) noexcept;

    // The address of `name` in the library, or nullptr.
    void *symbol(const char *name) const noexcept;

    template <typename Function> bool resolve(const char *name, Function &function) const noexcept {
        function = reinterpret_cast<Function>(symbol(name));
        return function != nullptr;
    }

private:
    void *handle_ = nullptr;
};

} // namespace sotto

#define SOTTO_LIBRARY_POINTER(name) decltype(&::name) name = nullptr;
#define SOTTO_LIBRARY_RESOLVE(name) &&file.resolve(#name, name)
#define SOTTO_LIBRARY_TABLE(table, FUNCTIONS)                                                              \
    struct table {                                                                                         \
        ::sotto::SharedLibrary file;                                                                       \
        FUNCTIONS(SOTTO_LIBRARY_POINTER)                                                                   \
        bool load(const char *file_name) { return file.open(file_name) FUNCTIONS(SOTTO_LIBRARY_RESOLVE); } \
    };
