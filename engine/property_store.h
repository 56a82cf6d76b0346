// The records behind a PropertyList: properties and watchers in doubly linked lists,
// newest first, and the array handed out by the last snapshot.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/owned_text.h"
#include "sotto/properties.h"

namespace sotto {

struct Property {
    OwnedText name;
    PropertyKind kind = PROPERTY_STRING;
    union {
        const char *text; // owned (allocated by copy_text) when kind is PROPERTY_STRING
        int32_t integer;
    } value{};
    Property *prev = nullptr;
    Property *next = nullptr;

    Property() = default;
    Property(const Property &) = delete;
    Property &operator=(const Property &) = delete;
    ~Property() { release_text(); }

    void release_text() noexcept {
        if (kind == PROPERTY_STRING) {
            delete[] value.text;
            value.text = nullptr;
        }
    }
};

} // namespace sotto

struct PropertyWatcher {
    sotto::OwnedText name;
    void *user_data = nullptr;
    PropertyWatchFn callback = nullptr;
    PropertyWatcher *next = nullptr;
    PropertyWatcher *prev = nullptr;
};

struct PropertyList {
    sotto::Property *properties = nullptr;
    PropertyWatcher *watchers = nullptr;
    std::unique_ptr<PropertySnapshotEntry[]> snapshot_entries;

    PropertyList() = default;
    PropertyList(const PropertyList &) = delete;
    PropertyList &operator=(const PropertyList &) = delete;
    ~PropertyList();

    sotto::Property *find(const char *name) const noexcept;
    void link(sotto::Property *property) noexcept;
    void unlink(sotto::Property *property) noexcept;
    void notify(const sotto::Property &property, const void *value) const;
    void clear_properties() noexcept;
    void clear_watchers() noexcept;
};
