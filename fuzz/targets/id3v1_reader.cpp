// The input is the whole file handed to the ID3v1 tag reader, through a memory file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "fuzz/targets/targets.h"
#include "modules/input/id3v1_reader.h"
#include "sotto/engine.h"

namespace sotto::fuzz {
namespace {

constexpr size_t kTagSize = 128;
constexpr size_t kLongestField = 30;

struct EngineDeleter {
    void operator()(Engine *engine) const { engine_delete(engine); }
};

struct Descriptor {
    int number;
    ~Descriptor() {
        if (number >= 0) ::close(number);
    }
};

// Published texts never exceed their field, and a file without a tag publishes nothing.
void check_published(PropertyList *properties, bool has_tag) {
    PropertySnapshot snapshot{};
    if (property_snapshot(properties, &snapshot) != STATUS_OK) {
        return;
    }
    if (!has_tag && snapshot.count != 0) {
        __builtin_trap();
    }
    for (uint32_t i = 0; i < snapshot.count; ++i) {
        const PropertySnapshotEntry &entry = snapshot.entries[i];
        if (entry.kind == PROPERTY_STRING && std::strlen(entry.value.text) > kLongestField) {
            __builtin_trap();
        }
    }
}

} // namespace

int fuzz_id3v1_reader(const uint8_t *data, size_t size) {
    Engine *raw_engine = nullptr;
    if (engine_new(&raw_engine) != STATUS_OK || raw_engine == nullptr) {
        return 0;
    }
    std::unique_ptr<Engine, EngineDeleter> engine(raw_engine);

    const Descriptor file{memfd_create("id3v1", MFD_CLOEXEC)};
    if (file.number < 0 || ::write(file.number, data, size) != static_cast<ssize_t>(size) ||
        lseek(file.number, 0, SEEK_SET) != 0) {
        return 0;
    }
    read_id3v1_tag(file.number, engine.get());
    if (lseek(file.number, 0, SEEK_CUR) != 0) {
        __builtin_trap(); // the file must be left where it was
    }
    const bool has_tag = size >= kTagSize && std::memcmp(data + size - kTagSize, "TAG", 3) == 0;
    check_published(engine->stream->info.properties, has_tag);
    return 0;
}

} // namespace sotto::fuzz
