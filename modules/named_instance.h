// Creating the instance of a module that opens what a name names (a file, standard
// input or output): the instance keeps a copy of the name, and the module's entry and
// engine for its error reports. Instances are made here and opened later by the module.
#pragma once

#include <cstdint>
#include <new>

#include "modules/module_report.h"
#include "sotto/types.h"

namespace sotto {

// `Instance` has the members `name` (a std::string), `entry` and `engine`.
// An absent or empty name is refused with `empty_name_message` as the report.
template <typename Instance>
int32_t new_named_instance(void **out, const char *name, ModuleEntry *entry, Engine *engine,
                           const char *empty_name_message) {
    if (out == nullptr) return STATUS_BAD_PARAMETER;
    *out = nullptr;
    if (name == nullptr || *name == '\0') {
        report_module_error(engine, entry, "internal error", empty_name_message);
        return STATUS_BAD_PARAMETER;
    }
    auto *instance = new (std::nothrow) Instance;
    if (instance == nullptr) return STATUS_NO_MEMORY;
    try {
        instance->name = name;
    } catch (const std::bad_alloc &) {
        delete instance;
        return STATUS_NO_MEMORY;
    }
    instance->entry = entry;
    instance->engine = engine;
    *out = instance;
    return STATUS_OK;
}

} // namespace sotto
