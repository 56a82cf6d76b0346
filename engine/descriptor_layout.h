// Which descriptor layouts the engine accepts, and how many bytes of a descriptor its
// version holds: a module or filter built to the base layout ends before the optional
// slots added since, and nothing past its end may be read.
#pragma once

#include <cstddef>
#include <cstring>

#include "sotto/filters.h"
#include "sotto/modules.h"

namespace sotto {

inline uint32_t layout_of(uint32_t version) { return version & MODULE_VERSION_MASK; }

inline bool version_accepted(uint32_t version) {
    const uint32_t layout = layout_of(version);
    return layout == (MODULE_INTERFACE_BASE_VERSION & MODULE_VERSION_MASK) ||
           layout == (MODULE_INTERFACE_VERSION & MODULE_VERSION_MASK);
}

// The size of the base layout of each descriptor: up to its first optional slot.
template <typename Descriptor> constexpr std::size_t base_layout_bytes() { return sizeof(Descriptor); }
template <> constexpr std::size_t base_layout_bytes<InputModule>() { return offsetof(InputModule, seek64); }
template <> constexpr std::size_t base_layout_bytes<CodecModule>() { return offsetof(CodecModule, byte_to_fraction64); }
template <> constexpr std::size_t base_layout_bytes<InputFilter>() { return offsetof(InputFilter, seek64); }

// Bytes of `descriptor` that its version word says it holds (the version is accepted).
template <typename Descriptor> std::size_t layout_bytes(const Descriptor &descriptor) {
    return layout_of(descriptor.version) == (MODULE_INTERFACE_BASE_VERSION & MODULE_VERSION_MASK)
               ? base_layout_bytes<Descriptor>()
               : sizeof(Descriptor);
}

// Copies what `from` holds into `to`; the slots past its layout become null.
template <typename Descriptor> void copy_descriptor(Descriptor &to, const Descriptor &from) {
    to = Descriptor{};
    std::memcpy(&to, &from, layout_bytes(from));
}

} // namespace sotto
