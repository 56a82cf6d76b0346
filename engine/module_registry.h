// One registry of modules of one kind: ModuleEntry records, newest first, owned here.
#pragma once

#include <cstdint>

#include "sotto/modules.h"

namespace sotto {

class ModuleRegistry {
public:
    ModuleRegistry() = default;
    ModuleRegistry(const ModuleRegistry &) = delete;
    ModuleRegistry &operator=(const ModuleRegistry &) = delete;
    ~ModuleRegistry() { clear(); }

    ModuleEntry *head() const noexcept { return head_; }

    // Takes ownership of `entry`, numbers it one above the current head (0 for the first)
    // and makes it the head; returns its number.
    int32_t add(ModuleEntry *entry) noexcept;

    ModuleEntry *find_number(int32_t number) const noexcept;

    void clear() noexcept;

private:
    ModuleEntry *head_ = nullptr;
};

} // namespace sotto
