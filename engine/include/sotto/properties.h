/* Property lists: named string or integer values with watchers, snapshots and a
 * big-endian serialised form. */
#ifndef SOTTO_PROPERTIES_H
#define SOTTO_PROPERTIES_H

#include <stddef.h>
#include <stdint.h>

#include "sotto/status.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PropertyList PropertyList;
typedef struct PropertyWatcher PropertyWatcher;

typedef enum PropertyKind { PROPERTY_STRING = 0, PROPERTY_INTEGER = 1 } PropertyKind;

/* Called with (user data, property name, value) after a set, and with a null value
 * before a removal. The value points to the int32_t of an integer property, or to the
 * stored `const char *` of a string property. */
typedef void (*PropertyWatchFn)(void *user_data, const char *name, const void *value);

typedef struct PropertySnapshotEntry {
    const char *name;
    uint32_t kind;
    union {
        const char *text;
        int32_t integer;
    } value;
} PropertySnapshotEntry;

typedef struct PropertySnapshot {
    uint32_t count;
    PropertySnapshotEntry *entries;
} PropertySnapshot;

int32_t property_list_new(PropertyList **out);
int32_t property_list_free(PropertyList *list);
int32_t property_list_clear(PropertyList *list);

int32_t property_set_integer(PropertyList *list, const char *name, int32_t value);
int32_t property_get_integer(PropertyList *list, const char *name, int32_t *out);
int32_t property_set_string(PropertyList *list, const char *name, const char *text);
/* The buffer must hold the whole text and its NUL; prefer the bounded form. */
int32_t property_get_string(PropertyList *list, const char *name, char *out);
/* Bounded form: STATUS_BAD_PARAMETER when the text and its NUL do not fit in
 * `capacity` bytes (the buffer then holds a truncated, terminated copy). */
int32_t property_get_string_bounded(PropertyList *list, const char *name, char *out, size_t capacity);
int32_t property_remove(PropertyList *list, const char *name);

int32_t property_watch(PropertyList *list, const char *name, void *user_data, PropertyWatchFn callback,
                       PropertyWatcher **handle);
int32_t property_unwatch(PropertyList *list, PropertyWatcher *handle);

int32_t property_snapshot(PropertyList *list, PropertySnapshot *out);
uint32_t property_snapshot_size(const PropertySnapshot *snapshot);
uint32_t property_snapshot_write(const PropertySnapshot *snapshot, uint8_t *out);
/* Storage must hold count * sizeof(PropertySnapshotEntry) plus the block's length. */
uint32_t property_snapshot_read(PropertySnapshot *out, const uint8_t *bytes, void *storage);
/* Bounded form: reads at most `length` bytes of the block and writes at most
 * `storage_size` bytes of storage; returns the bytes consumed, or
 * STATUS_BAD_PARAMETER for a malformed or truncated block or too small a storage. */
int32_t property_snapshot_read_bounded(PropertySnapshot *out, const uint8_t *bytes, size_t length, void *storage,
                                       size_t storage_size);

#ifdef __cplusplus
}
#endif

#endif
