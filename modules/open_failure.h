// How a module reports a file it could not open: the system error is reported in
// words under the module's category and answered with a status. Each module lists the
// errors it names itself; any other error is STATUS_OPEN_FAILED with the system's text.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

#include "modules/module_report.h"
#include "sotto/types.h"

namespace sotto {

struct OpenErrorMeaning {
    int error;
    const char *message;
    int32_t status;
};

inline int32_t report_open_failure(Engine *engine, const ModuleEntry *entry, const char *category, int error,
                                   std::span<const OpenErrorMeaning> named_errors) {
    for (const OpenErrorMeaning &meaning : named_errors) {
        if (meaning.error == error) {
            report_module_error(engine, entry, category, meaning.message);
            return meaning.status;
        }
    }
    report_module_error(engine, entry, category, std::strerror(error));
    return STATUS_OPEN_FAILED;
}

} // namespace sotto
