// Bytes 0-1 give the storage size (big-endian); the rest is a serialised snapshot read
// with the bounded reader into storage of exactly that size. What it reads must be
// well formed, must survive being written and read again, and must load into a
// property list.
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/harness/fuzz_bytes.h"
#include "fuzz/targets/targets.h"
#include "sotto/properties.h"

namespace sotto::fuzz {
namespace {

struct ListDeleter {
    void operator()(PropertyList *list) const { property_list_free(list); }
};

void require(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

bool inside(const void *pointer, const uint8_t *begin, size_t size) {
    const auto *p = static_cast<const uint8_t *>(pointer);
    return p >= begin && p < begin + size;
}

// A text lies in storage and ends there.
void require_text_in(const char *text, const uint8_t *storage, size_t size) {
    require(inside(text, storage, size));
    const size_t room = storage + size - reinterpret_cast<const uint8_t *>(text);
    require(std::memchr(text, 0, room) != nullptr);
}

void require_well_formed(const PropertySnapshot &snapshot, const uint8_t *storage, size_t size) {
    require(snapshot.count == 0 || static_cast<const void *>(snapshot.entries) == storage);
    require(uint64_t{snapshot.count} * sizeof(PropertySnapshotEntry) <= size);
    for (uint32_t i = 0; i < snapshot.count; ++i) {
        const PropertySnapshotEntry &entry = snapshot.entries[i];
        require_text_in(entry.name, storage, size);
        if (entry.kind == PROPERTY_STRING) {
            require_text_in(entry.value.text, storage, size);
        }
    }
}

bool same_entries(const PropertySnapshot &a, const PropertySnapshot &b) {
    if (a.count != b.count) {
        return false;
    }
    for (uint32_t i = 0; i < a.count; ++i) {
        const PropertySnapshotEntry &x = a.entries[i];
        const PropertySnapshotEntry &y = b.entries[i];
        if (std::strcmp(x.name, y.name) != 0 || x.kind != y.kind) {
            return false;
        }
        if (x.kind == PROPERTY_STRING && std::strcmp(x.value.text, y.value.text) != 0) {
            return false;
        }
        if (x.kind == PROPERTY_INTEGER && x.value.integer != y.value.integer) {
            return false;
        }
    }
    return true;
}

// Writing what was read and reading it back gives the same entries, through the
// bounded reader and through the unbounded one given the storage it documents.
void require_round_trip(const PropertySnapshot &snapshot) {
    const uint32_t length = property_snapshot_size(&snapshot);
    auto block = std::make_unique<uint8_t[]>(length);
    require(property_snapshot_write(&snapshot, block.get()) == length);

    const size_t storage_size = size_t{snapshot.count} * sizeof(PropertySnapshotEntry) + length;
    auto storage = std::make_unique<uint8_t[]>(storage_size);
    PropertySnapshot again{};
    const int32_t consumed = property_snapshot_read_bounded(&again, block.get(), length, storage.get(), storage_size);
    require(consumed == static_cast<int32_t>(length));
    require(same_entries(snapshot, again));

    auto unbounded_storage = std::make_unique<uint8_t[]>(storage_size);
    PropertySnapshot unbounded{};
    require(property_snapshot_read(&unbounded, block.get(), unbounded_storage.get()) == length);
    require(same_entries(snapshot, unbounded));
}

// Loads the entries into a list (later duplicates replace or clash with earlier ones)
// and takes the list's own snapshot and serialised form.
void load_into_list(const PropertySnapshot &snapshot) {
    PropertyList *raw = nullptr;
    if (property_list_new(&raw) != STATUS_OK) {
        return;
    }
    std::unique_ptr<PropertyList, ListDeleter> list(raw);
    for (uint32_t i = 0; i < snapshot.count; ++i) {
        const PropertySnapshotEntry &entry = snapshot.entries[i];
        if (entry.kind == PROPERTY_STRING) {
            property_set_string(list.get(), entry.name, entry.value.text);
        } else if (entry.kind == PROPERTY_INTEGER) {
            property_set_integer(list.get(), entry.name, entry.value.integer);
        }
    }
    PropertySnapshot own{};
    if (property_snapshot(list.get(), &own) == STATUS_OK) {
        std::vector<uint8_t> block(property_snapshot_size(&own) + 1);
        require(property_snapshot_write(&own, block.data()) + 1 == block.size());
    }
}

} // namespace

int fuzz_property_snapshot(const uint8_t *data, size_t size) {
    FuzzBytes bytes(data, size);
    const size_t storage_size = size_t{bytes.take_byte()} << 8 | bytes.take_byte();
    const auto block = bytes.rest();
    // Exactly sized, so that a write past the storage is reported.
    auto storage = std::make_unique<uint8_t[]>(storage_size == 0 ? 1 : storage_size);

    PropertySnapshot snapshot{};
    const int32_t consumed =
        property_snapshot_read_bounded(&snapshot, block.data(), block.size(), storage.get(), storage_size);
    if (consumed < 0) {
        require(consumed == STATUS_BAD_PARAMETER);
        return 0;
    }
    require(static_cast<size_t>(consumed) <= block.size());
    require_well_formed(snapshot, storage.get(), storage_size);
    require_round_trip(snapshot);
    load_into_list(snapshot);
    return 0;
}

} // namespace sotto::fuzz
