// Property list: named string or integer values, and watchers called on every set and
// before every removal.
#include <cstring>
#include <new>

#include "engine/linked_list.h"
#include "engine/property_store.h"

using sotto::Property;

// The snapshot array is freed after this body by its unique_ptr; its entries only borrow names and
// texts, so they need no release of their own.
PropertyList::~PropertyList() {
    clear_properties();
    clear_watchers();
}

// Exact, case-sensitive match. Both setters look a name up here before linking a new node, so a
// name occurs at most once and cannot hold a string and an integer together.
Property *PropertyList::find(const char *name) const noexcept {
    for (Property *p = properties; p != nullptr; p = p->next) {
        if (std::strcmp(p->name.get(), name) == 0) {
            return p;
        }
    }
    return nullptr;
}

void PropertyList::link(Property *property) noexcept { sotto::link_first(properties, property); }

void PropertyList::unlink(Property *property) noexcept { sotto::unlink_node(properties, property); }

// The setters pass the address of the stored value, so a string watcher receives a pointer to the
// text pointer, not the text itself. property_remove passes null.
void PropertyList::notify(const Property &property, const void *value) const {
    for (const PropertyWatcher *w = watchers; w != nullptr; w = w->next) {
        if (std::strcmp(w->name.get(), property.name.get()) == 0) {
            w->callback(w->user_data, property.name.get(), value);
        }
    }
}

void PropertyList::clear_properties() noexcept { sotto::delete_all(properties); }

void PropertyList::clear_watchers() noexcept { sotto::delete_all(watchers); }

namespace {

// A new unlinked property with a copy of `name`, or null when memory runs out.
Property *new_property(const char *name, PropertyKind kind) {
    Property *property = new (std::nothrow) Property;
    if (property == nullptr) {
        return nullptr;
    }
    property->kind = kind;
    property->name = sotto::copy_text(name);
    if (!property->name) {
        // The destructor runs on a half-built property here; value is still zeroed, so even for a
        // string there is no text to free.
        delete property;
        return nullptr;
    }
    return property;
}

// The property `name` when it holds a value of `kind`; otherwise STATUS_NO_PROPERTY or
// STATUS_WRONG_KIND, with `found` left null.
int32_t find_of_kind(const PropertyList &list, const char *name, PropertyKind kind, const Property *&found) noexcept {
    found = nullptr;
    const Property *property = list.find(name);
    if (property == nullptr) {
        return STATUS_NO_PROPERTY;
    }
    if (property->kind != kind) {
        return STATUS_WRONG_KIND;
    }
    found = property;
    return STATUS_OK;
}

} // namespace

extern "C" {

int32_t property_list_new(PropertyList **out) {
    if (out == nullptr) {
        return STATUS_BAD_PARAMETER;
    }
    *out = new (std::nothrow) PropertyList;
    return *out != nullptr ? STATUS_OK : STATUS_NO_MEMORY;
}

int32_t property_list_free(PropertyList *list) {
    // Deleting null does nothing, so a null list gives STATUS_OK too.
    delete list;
    return STATUS_OK;
}

int32_t property_list_clear(PropertyList *list) {
    if (list == nullptr) {
        return STATUS_BAD_PARAMETER;
    }
    // Goes around notify, so watchers are not told; they stay linked and match again once a
    // property of their name is set.
    list->clear_properties();
    return STATUS_OK;
}

int32_t property_set_integer(PropertyList *list, const char *name, int32_t value) {
    if (list == nullptr || name == nullptr) {
        return STATUS_BAD_PARAMETER;
    }
    Property *property = list->find(name);
    if (property != nullptr) {
        // A property keeps the kind it was created with; changing it takes a property_remove
        // first.
        if (property->kind != PROPERTY_INTEGER) {
            return STATUS_WRONG_KIND;
        }
        property->value.integer = value;
    } else {
        property = new_property(name, PROPERTY_INTEGER);
        if (property == nullptr) {
            return STATUS_NO_MEMORY;
        }
        property->value.integer = value;
        list->link(property);
    }
    // Comes after storing and linking, so a watcher that reads the property back gets the new
    // value. Setting an equal value notifies as well.
    list->notify(*property, &property->value.integer);
    return STATUS_OK;
}

int32_t property_get_integer(PropertyList *list, const char *name, int32_t *out) {
    if (list == nullptr || name == nullptr || out == nullptr) {
        return STATUS_BAD_PARAMETER;
    }
    const Property *property = nullptr;
    if (const int32_t status = find_of_kind(*list, name, PROPERTY_INTEGER, property); status != STATUS_OK) {
        return status;
    }
    *out = property->value.integer;
    return STATUS_OK;
}

int32_t property_set_string(PropertyList *list, const char *name, const char *text) {
    if (list == nullptr || name == nullptr || text == nullptr) {
        return STATUS_BAD_PARAMETER;
    }
    Property *property = list->find(name);
    if (property != nullptr && property->kind != PROPERTY_STRING) {
        return STATUS_WRONG_KIND;
    }
    // Copied before the old text is released: running out of memory leaves the old value in place,
    // and the argument may point into that old value.
    sotto::OwnedText copy = sotto::copy_text(text);
    if (!copy) {
        return STATUS_NO_MEMORY;
    }
    if (property != nullptr) {
        property->release_text();
    } else {
        property = new_property(name, PROPERTY_STRING);
        if (property == nullptr) {
            return STATUS_NO_MEMORY;
        }
        list->link(property);
    }
    // Ownership passes to the property, whose release_text frees the text later; until here copy
    // held it, so the early return above does not leak it.
    property->value.text = copy.release();
    list->notify(*property, &property->value.text);
    return STATUS_OK;
}

int32_t property_get_string(PropertyList *list, const char *name, char *out) {
    if (list == nullptr || name == nullptr || out == nullptr) {
        return STATUS_BAD_PARAMETER;
    }
    const Property *property = nullptr;
    if (const int32_t status = find_of_kind(*list, name, PROPERTY_STRING, property); status != STATUS_OK) {
        return status;
    }
    std::strcpy(out, property->value.text);
    return STATUS_OK;
}

int32_t property_get_string_bounded(PropertyList *list, const char *name, char *out, size_t capacity) {
    if (list == nullptr || name == nullptr || out == nullptr || capacity == 0) {
        return STATUS_BAD_PARAMETER;
    }
    const Property *property = nullptr;
    if (const int32_t status = find_of_kind(*list, name, PROPERTY_STRING, property); status != STATUS_OK) {
        return status;
    }
    const size_t length = std::strlen(property->value.text);
    // One byte is kept for the NUL. With "hello", capacity 6 copies all 5 bytes and gives
    // STATUS_OK; capacity 4 copies 3, leaving "hel" in the buffer, and gives STATUS_BAD_PARAMETER.
    // A caller can therefore still use the shortened text after that status.
    const size_t copied = length < capacity ? length : capacity - 1;
    std::memcpy(out, property->value.text, copied);
    out[copied] = '\0';
    return copied == length ? STATUS_OK : STATUS_BAD_PARAMETER;
}

int32_t property_remove(PropertyList *list, const char *name) {
    if (list == nullptr || name == nullptr) {
        return STATUS_BAD_PARAMETER;
    }
    Property *property = list->find(name);
    if (property == nullptr) {
        return STATUS_NO_PROPERTY;
    }
    // Must come before the unlink and delete, because the callback is handed the property's own
    // name.
    list->notify(*property, nullptr);
    list->unlink(property);
    delete property;
    return STATUS_OK;
}

// The property need not exist yet, since notify matches by name. Repeating a call with the same
// arguments adds a second watcher with its own handle, and the callback then runs twice per
// change. The list owns the watcher; the handle ends with property_unwatch or with the list.
int32_t property_watch(PropertyList *list, const char *name, void *user_data, PropertyWatchFn callback,
                       PropertyWatcher **handle) {
    if (list == nullptr || name == nullptr || callback == nullptr || handle == nullptr) {
        return STATUS_BAD_PARAMETER;
    }
    PropertyWatcher *watcher = new (std::nothrow) PropertyWatcher;
    if (watcher == nullptr) {
        return STATUS_NO_MEMORY;
    }
    watcher->name = sotto::copy_text(name);
    if (!watcher->name) {
        delete watcher;
        return STATUS_NO_MEMORY;
    }
    watcher->user_data = user_data;
    watcher->callback = callback;
    sotto::link_first(list->watchers, watcher);
    *handle = watcher;
    return STATUS_OK;
}

int32_t property_unwatch(PropertyList *list, PropertyWatcher *handle) {
    if (list == nullptr || handle == nullptr) {
        return STATUS_BAD_PARAMETER;
    }
    // The handle is only compared, not dereferenced, until it turns up in this list, so one from
    // another list ends in STATUS_FAILED.
    PropertyWatcher *watcher = list->watchers;
    while (watcher != nullptr && watcher != handle) {
        watcher = watcher->next;
    }
    if (watcher == nullptr) {
        return STATUS_FAILED;
    }
    sotto::unlink_node(list->watchers, watcher);
    delete watcher;
    return STATUS_OK;
}

} // extern "C"
