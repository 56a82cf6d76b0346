// Property snapshots and their big-endian serialised form:
//   count (4) then per entry: kind (1), name length L (2), name and NUL (L + 1),
//   and for strings the text length V (2) and text and NUL (V + 1), for integers the
//   value (4).
// Lengths are 16-bit, so an entry whose name or text has 65536 bytes or more cannot be
// written; such entries are left out of the block (and out of its count).
#include <cstring>
#include <limits>
#include <new>

#include "engine/property_store.h"

namespace {

// Largest length, NUL not counted, that the two-byte length fields can hold.
constexpr size_t kMaxSerialisedLength = 0xFFFF;

// The block keeps only the low 8 bits of the kind word; they decide the record's layout.
uint8_t serialised_kind(const PropertySnapshotEntry &entry) { return static_cast<uint8_t>(entry.kind); }

size_t text_length(const char *text) { return text != nullptr ? std::strlen(text) : 0; }

// Serialised size of one entry, or 0 when the entry cannot be serialised.
size_t entry_size(const PropertySnapshotEntry &entry) {
    if (entry.name == nullptr) {
        return 0;
    }
    const size_t name_length = text_length(entry.name);
    if (name_length > kMaxSerialisedLength) {
        return 0;
    }
    // The 4 is the kind byte, two length bytes and the name's NUL; a string adds two length bytes
    // and a NUL, hence the 3 below. Name "artist" with text "Bach" takes 6 + 4 + 4 + 3 = 17 bytes.
    // A kind that is neither string nor integer is written as its name alone. These sums must
    // match what property_snapshot_write puts out.
    size_t size = name_length + 4;
    if (serialised_kind(entry) == PROPERTY_STRING) {
        if (entry.value.text == nullptr) {
            return 0;
        }
        const size_t value_length = text_length(entry.value.text);
        if (value_length > kMaxSerialisedLength) {
            return 0;
        }
        size += value_length + 3;
    } else if (serialised_kind(entry) == PROPERTY_INTEGER) {
        size += 4;
    }
    return size;
}

// Calls `visit(entry, size)` for every entry that goes into the block, in order; entries
// are dropped once the block would pass what a 32-bit size can express.
template <typename Visit> uint32_t for_each_serialised(const PropertySnapshot &snapshot, Visit visit) {
    // Starts at 4 for the count field that precedes the entries.
    uint64_t total = 4;
    uint32_t count = 0;
    if (snapshot.entries == nullptr) {
        return count;
    }
    for (uint32_t i = 0; i < snapshot.count; ++i) {
        const size_t size = entry_size(snapshot.entries[i]);
        if (size == 0 || total + size > std::numeric_limits<uint32_t>::max()) {
            // Skips just this entry; a later, smaller one may still fit.
            continue;
        }
        total += size;
        ++count;
        visit(snapshot.entries[i], size);
    }
    return count;
}

// High byte first: 0x1234 becomes 0x12, 0x34. Like the other put functions, it returns the
// position after what it wrote, so calls can be chained.
uint8_t *put_u16(uint8_t *out, uint32_t value) {
    out[0] = static_cast<uint8_t>(value >> 8);
    out[1] = static_cast<uint8_t>(value);
    return out + 2;
}

uint8_t *put_u32(uint8_t *out, uint32_t value) {
    out[0] = static_cast<uint8_t>(value >> 24);
    out[1] = static_cast<uint8_t>(value >> 16);
    return put_u16(out + 2, value);
}

// The length must fit in 16 bits, which entry_size has already checked for each entry that gets
// here. The NUL is copied but not counted in the length.
uint8_t *put_text(uint8_t *out, const char *text) {
    const size_t length = std::strlen(text);
    out = put_u16(out, static_cast<uint32_t>(length));
    std::memcpy(out, text, length + 1);
    return out + length + 1;
}

// Reads a serialised block within `length` bytes into storage of `storage_size` bytes.
class BlockReader {
public:
    BlockReader(const uint8_t *bytes, size_t length, uint8_t *storage, size_t storage_size)
        : bytes_(bytes), length_(length), storage_(storage), storage_size_(storage_size) {}

    // Bytes consumed, or 0 when the block is malformed, truncated or does not fit.
    size_t read(PropertySnapshot &out) {
        uint32_t count = 0;
        if (!get_u32(count)) {
            return 0;
        }
        // Storage holds the entry table first and the copied texts right behind it. The product is
        // taken in 64 bits so that a huge count cannot wrap to a small table size where size_t has
        // 32 bits.
        const uint64_t table_size = uint64_t{count} * sizeof(PropertySnapshotEntry);
        if (table_size > storage_size_) {
            return 0;
        }
        auto *entries = reinterpret_cast<PropertySnapshotEntry *>(storage_);
        text_offset_ = static_cast<size_t>(table_size);
        for (uint32_t i = 0; i < count; ++i) {
            PropertySnapshotEntry entry{};
            if (!read_entry(entry)) {
                return 0;
            }
            std::memcpy(&entries[i], &entry, sizeof entry);
        }
        // The result is filled in only after each entry was read, so a malformed block leaves it
        // untouched. An empty block consumes its 4 count bytes, which keeps it distinct from the 0
        // that means failure.
        out.count = count;
        out.entries = entries;
        return offset_;
    }

private:
    // The offset never passes the length, so this subtraction cannot wrap, whereas adding n to the
    // offset could.
    bool available(size_t n) const { return n <= length_ - offset_; }

    bool get_u8(uint8_t &value) {
        if (!available(1)) {
            return false;
        }
        value = bytes_[offset_++];
        return true;
    }

    bool get_u16(uint32_t &value) {
        if (!available(2)) {
            return false;
        }
        value = (uint32_t{bytes_[offset_]} << 8) | bytes_[offset_ + 1];
        offset_ += 2;
        return true;
    }

    bool get_u32(uint32_t &value) {
        uint32_t high = 0;
        uint32_t low = 0;
        // Checking all four bytes first keeps a truncated value from being half consumed.
        if (!available(4) || !get_u16(high) || !get_u16(low)) {
            return false;
        }
        value = (high << 16) | low;
        return true;
    }

    // A length-prefixed text that must end in its NUL, copied into the text area.
    bool get_text(const char *&text) {
        uint32_t length = 0;
        // The order matters: the length must be known to lie within the block before the byte at
        // its end is tested for NUL. The text offset stays within the storage size, so the last
        // subtraction cannot wrap.
        if (!get_u16(length) || !available(size_t{length} + 1) || bytes_[offset_ + length] != 0 ||
            size_t{length} + 1 > storage_size_ - text_offset_) {
            return false;
        }
        char *copy = reinterpret_cast<char *>(storage_ + text_offset_);
        std::memcpy(copy, bytes_ + offset_, size_t{length} + 1);
        offset_ += size_t{length} + 1;
        text_offset_ += size_t{length} + 1;
        text = copy;
        return true;
    }

    bool read_entry(PropertySnapshotEntry &entry) {
        uint8_t kind = 0;
        if (!get_u8(kind) || !get_text(entry.name)) {
            return false;
        }
        entry.kind = kind;
        // Mirrors the writer: a string has a second text, an integer four bytes, and another kind
        // no value, which then stays zeroed.
        if (kind == PROPERTY_STRING) {
            return get_text(entry.value.text);
        }
        if (kind == PROPERTY_INTEGER) {
            uint32_t value = 0;
            if (!get_u32(value)) {
                return false;
            }
            entry.value.integer = static_cast<int32_t>(value);
        }
        return true;
    }

    const uint8_t *bytes_;
    size_t length_;
    size_t offset_ = 0;
    uint8_t *storage_;
    size_t storage_size_;
    size_t text_offset_ = 0;
};

// The entry table lies at the very start of the storage, so the storage needs the alignment of an
// entry; the texts behind it need none.
bool storage_aligned(const void *storage) {
    return reinterpret_cast<uintptr_t>(storage) % alignof(PropertySnapshotEntry) == 0;
}

} // namespace

extern "C" {

// The entries borrow names and texts from the properties, and the list owns the array. A snapshot
// therefore holds only until one of its strings is set again, a property is removed, the list is
// cleared or freed, or the next snapshot is taken. Integers are copied.
int32_t property_snapshot(PropertyList *list, PropertySnapshot *out) {
    if (list == nullptr || out == nullptr) {
        return STATUS_BAD_PARAMETER;
    }
    // Drops the previous snapshot's array before anything else, so it is gone even when this call
    // ends with STATUS_NO_MEMORY.
    list->snapshot_entries.reset();
    out->count = 0;
    out->entries = nullptr;
    uint32_t count = 0;
    for (const sotto::Property *p = list->properties; p != nullptr; p = p->next) {
        ++count;
    }
    if (count == 0) {
        return STATUS_OK;
    }
    list->snapshot_entries.reset(new (std::nothrow) PropertySnapshotEntry[count]);
    if (!list->snapshot_entries) {
        return STATUS_NO_MEMORY;
    }
    PropertySnapshotEntry *entry = list->snapshot_entries.get();
    for (const sotto::Property *p = list->properties; p != nullptr; p = p->next, ++entry) {
        entry->name = p->name.get();
        entry->kind = p->kind;
        if (p->kind == PROPERTY_STRING) {
            entry->value.text = p->value.text;
        } else {
            entry->value.integer = p->value.integer;
        }
    }
    out->count = count;
    out->entries = list->snapshot_entries.get();
    return STATUS_OK;
}

uint32_t property_snapshot_size(const PropertySnapshot *snapshot) {
    if (snapshot == nullptr) {
        return 0;
    }
    // Adds up the same entries that property_snapshot_write emits, as both go through
    // for_each_serialised, which also keeps the sum within 32 bits. An empty snapshot gives 4, a
    // null one 0.
    uint64_t total = 4;
    for_each_serialised(*snapshot, [&](const PropertySnapshotEntry &, size_t size) { total += size; });
    return static_cast<uint32_t>(total);
}

// There is no capacity argument: the buffer must have at least the bytes that
// property_snapshot_size returns for the same, unchanged snapshot.
uint32_t property_snapshot_write(const PropertySnapshot *snapshot, uint8_t *out) {
    if (snapshot == nullptr || out == nullptr) {
        return 0;
    }
    uint8_t *cursor = out + 4;
    const uint32_t count = for_each_serialised(*snapshot, [&](const PropertySnapshotEntry &entry, size_t) {
        *cursor++ = serialised_kind(entry);
        cursor = put_text(cursor, entry.name);
        if (serialised_kind(entry) == PROPERTY_STRING) {
            cursor = put_text(cursor, entry.value.text);
        } else if (serialised_kind(entry) == PROPERTY_INTEGER) {
            cursor = put_u32(cursor, static_cast<uint32_t>(entry.value.integer));
        }
    });
    // The count goes in last, into the 4 bytes skipped at the start, because entries that cannot
    // be serialised are only found out during the walk.
    put_u32(out, count);
    return static_cast<uint32_t>(cursor - out);
}

int32_t property_snapshot_read_bounded(PropertySnapshot *out, const uint8_t *bytes, size_t length, void *storage,
                                       size_t storage_size) {
    if (out == nullptr || bytes == nullptr || storage == nullptr || !storage_aligned(storage)) {
        return STATUS_BAD_PARAMETER;
    }
    BlockReader reader(bytes, length, static_cast<uint8_t *>(storage), storage_size);
    const size_t consumed = reader.read(*out);
    // The byte count is returned as an int32_t, so a larger one is refused.
    if (consumed == 0 || consumed > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        return STATUS_BAD_PARAMETER;
    }
    return static_cast<int32_t>(consumed);
}

uint32_t property_snapshot_read(PropertySnapshot *out, const uint8_t *bytes, void *storage) {
    if (out == nullptr || bytes == nullptr || storage == nullptr || !storage_aligned(storage)) {
        return 0;
    }
    constexpr size_t unlimited = std::numeric_limits<size_t>::max() / 2;
    BlockReader reader(bytes, unlimited, static_cast<uint8_t *>(storage), unlimited);
    return static_cast<uint32_t>(reader.read(*out));
}

} // extern "C"
