// Module registration (version rule, required slots), lookup and queries.
#include "engine/module_registry.h"

#include <cstring>
#include <new>

#include "engine/descriptor_layout.h"
#include "engine/engine_core.h"
#include "engine/linked_list.h"
#include "engine/report.h"

namespace sotto {

// Entries leave the registry only all together, in clear(), so the head holds the highest number
// and one more is unused. After three calls the list reads 2, 1, 0; once emptied, numbering begins
// at 0 again.
int32_t ModuleRegistry::add(ModuleEntry *entry) noexcept {
    entry->number = head_ != nullptr ? head_->number + 1 : 0;
    entry->next = head_;
    head_ = entry;
    return entry->number;
}

// Walks from the newest entry. A negative number matches nothing and gives null, as does one not
// yet handed out.
ModuleEntry *ModuleRegistry::find_number(int32_t number) const noexcept {
    for (ModuleEntry *entry = head_; entry != nullptr; entry = entry->next) {
        if (entry->number == number) {
            return entry;
        }
    }
    return nullptr;
}

void ModuleRegistry::clear() noexcept { delete_all(head_); }

} // namespace sotto

namespace {

// Must stay equal to the constant of the same name in input_channel.cpp, which uses it to choose
// its status. ModuleRegistry::add never hands out a negative number.
constexpr int32_t kByName = -1;

// The entry numbered `number`, or for kByName the newest whose module `accepts` the
// stream.
template <typename Accepts>
ModuleEntry *find_module(const sotto::ModuleRegistry &registry, int32_t number, Accepts accepts) {
    // A lookup by number does not ask `accepts`, so a module can be named outright even for a
    // stream its probe would refuse.
    if (number != kByName) {
        return registry.find_number(number);
    }
    for (ModuleEntry *entry = registry.head(); entry != nullptr; entry = entry->next) {
        if (accepts(*entry)) {
            return entry;
        }
    }
    return nullptr;
}

// The first required slot that is empty, as the message naming it, or null.
template <typename Descriptor> const char *missing_stream_slot(const Descriptor &d) {
    // The two slots are required as a pair and share one message, since an instance that can be
    // made must also be deletable.
    if (d.new_instance == nullptr || d.delete_instance == nullptr) {
        return "null 'new' method in module";
    }
    if (d.open == nullptr) {
        return "null 'open' method in module";
    }
    if (d.close == nullptr) {
        return "null 'close' method in module";
    }
    return nullptr;
}

// `probe` is not required of input and output modules. One without it registers normally but is
// passed over in a lookup by name, so it can be reached by its number alone.
const char *missing_slot(const InputModule &d) {
    const char *missing = missing_stream_slot(d);
    if (missing == nullptr && d.read == nullptr) {
        missing = "null 'read' method in module";
    }
    return missing;
}

const char *missing_slot(const OutputModule &d) {
    const char *missing = missing_stream_slot(d);
    if (missing == nullptr && d.write == nullptr) {
        missing = "null 'write' method in module";
    }
    return missing;
}

// A codec has no `open` or `close` to check, but must bring `query` and `probe`: no default answer
// exists for codecs.
const char *missing_slot(const CodecModule &d) {
    if (d.query == nullptr) {
        return "null 'query' method";
    }
    if (d.probe == nullptr) {
        return "null 'probe' method in module";
    }
    if (d.new_instance == nullptr || d.delete_instance == nullptr) {
        return "null 'new' method in module";
    }
    if (d.decode == nullptr) {
        return "null 'decode' method in module";
    }
    return nullptr;
}

// These overloads pick the member of the entry's descriptor that matches the kind being
// registered. The second argument serves for its type alone, which lets register_module stay one
// template.
InputModule &descriptor_of(ModuleEntry &entry, const InputModule *) { return entry.descriptor.input; }
OutputModule &descriptor_of(ModuleEntry &entry, const OutputModule *) { return entry.descriptor.output; }
CodecModule &descriptor_of(ModuleEntry &entry, const CodecModule *) { return entry.descriptor.codec; }

// Shared by the three register functions. On success it returns the module's number, not
// STATUS_OK: the first module of a kind gives 0, the second 1. The registry and counter passed in
// must belong to the same kind. Nothing is added or counted when a check or the allocation fails.
template <typename Descriptor>
int32_t register_module(Engine *engine, const Descriptor *descriptor, sotto::ModuleRegistry &registry,
                        uint32_t &counter) {
    // Comes before any other slot is read, because the version decides which slots the descriptor
    // holds.
    if (!sotto::version_accepted(descriptor->version)) {
        return STATUS_BAD_VERSION;
    }
    if (const char *missing = missing_slot(*descriptor)) {
        return sotto::report_internal(engine, missing);
    }
    ModuleEntry *entry = new (std::nothrow) ModuleEntry{};
    if (entry == nullptr) {
        return STATUS_NO_MEMORY;
    }
    // Filled in before it is added, so that the registry does not hold an entry without its slots.
    sotto::copy_descriptor(descriptor_of(*entry, descriptor), *descriptor);
    entry->reserved = 0;
    const int32_t number = registry.add(entry);
    ++counter;
    return number;
}

// Fills the answer the engine gives for an input or output module without `query`.
int32_t default_query(ModuleInfo *info, uint32_t flags) {
    if (flags & QUERY_IDENTITY) {
        std::strcpy(info->name, "unknown module name");
        info->text[0] = '\0';
    }
    // `index` is an answer here but a question under QUERY_DEVICE, where it carries the number of
    // the device asked about.
    if (flags & QUERY_DEVICE_COUNT) {
        info->index = 1;
    }
    // Identity and device answers share `name` and `text`. Returning here keeps the module's name
    // when both are asked for: flags 0x5 give "unknown module name" and leave the device part
    // untouched.
    if (flags & QUERY_IDENTITY) {
        return STATUS_OK;
    }
    if (flags & QUERY_DEVICE) {
        // Matches the count of 1 given above: index 0 is the one device, and 1 or more is refused.
        if (info->index > 0) {
            return STATUS_BAD_PARAMETER;
        }
        std::strcpy(info->name, "unknown device name");
        info->flags = 1;
        info->text[0] = '\0';
    }
    return STATUS_OK;
}

// Since `query` is optional for input and output modules, one without it still answers with the
// placeholder names.
template <typename Descriptor>
int32_t query_stream_module(const Descriptor &descriptor, ModuleInfo *info, uint32_t flags) {
    return descriptor.query != nullptr ? descriptor.query(info, flags) : default_query(info, flags);
}

} // namespace

extern "C" {

int32_t register_input_module(Engine *engine, const InputModule *descriptor) {
    if (!sotto::engine_usable(engine) || descriptor == nullptr) {
        return STATUS_BAD_PARAMETER;
    }
    // The registry and the counter have to be of one kind; the template cannot tell if they are
    // mixed up.
    return register_module(engine, descriptor, engine->core->input_modules, engine->module_counts->input);
}

int32_t register_output_module(Engine *engine, const OutputModule *descriptor) {
    if (!sotto::engine_usable(engine) || descriptor == nullptr) {
        return STATUS_BAD_PARAMETER;
    }
    return register_module(engine, descriptor, engine->core->output_modules, engine->module_counts->output);
}

int32_t register_codec_module(Engine *engine, const CodecModule *descriptor) {
    if (!sotto::engine_usable(engine) || descriptor == nullptr) {
        return STATUS_BAD_PARAMETER;
    }
    return register_module(engine, descriptor, engine->core->codec_modules, engine->module_counts->codec);
}

// A probe accepts by returning 0. When several would accept, the module registered last wins, so a
// later module can take over names from an earlier one.
ModuleEntry *find_input_module(Engine *engine, int32_t number, const char *name) {
    if (!sotto::engine_usable(engine)) {
        return nullptr;
    }
    return find_module(engine->core->input_modules, number, [name](const ModuleEntry &entry) {
        return entry.descriptor.input.probe != nullptr && entry.descriptor.input.probe(name) == 0;
    });
}

ModuleEntry *find_output_module(Engine *engine, int32_t number, const char *name) {
    if (!sotto::engine_usable(engine)) {
        return nullptr;
    }
    return find_module(engine->core->output_modules, number, [name](const ModuleEntry &entry) {
        return entry.descriptor.output.probe != nullptr && entry.descriptor.output.probe(name) == 0;
    });
}

// The probe sees both the MIME type and the stream name and may decide on either. A missing type
// is offered as "audio/unknown", while a null `stream_name` is passed on as it is.
ModuleEntry *find_codec_module(Engine *engine, int32_t number, const char *mime_type, const char *stream_name) {
    if (!sotto::engine_usable(engine)) {
        return nullptr;
    }
    const char *offered = mime_type != nullptr ? mime_type : "audio/unknown";
    return find_module(engine->core->codec_modules, number, [offered, stream_name](const ModuleEntry &entry) {
        return entry.descriptor.codec.probe != nullptr && entry.descriptor.codec.probe(offered, stream_name) == 0;
    });
}

int32_t query_input_module(Engine *engine, int32_t number, ModuleInfo *info, uint32_t flags) {
    if (!sotto::engine_usable(engine) || info == nullptr) {
        return STATUS_BAD_PARAMETER;
    }
    // The null name matters just for number -1, when the probes are called with null until one
    // accepts. Any other number leads straight to its entry.
    const ModuleEntry *entry = find_input_module(engine, number, nullptr);
    return entry != nullptr ? query_stream_module(entry->descriptor.input, info, flags) : STATUS_NO_SUCH_MODULE;
}

int32_t query_output_module(Engine *engine, int32_t number, ModuleInfo *info, uint32_t flags) {
    if (!sotto::engine_usable(engine) || info == nullptr) {
        return STATUS_BAD_PARAMETER;
    }
    const ModuleEntry *entry = find_output_module(engine, number, nullptr);
    return entry != nullptr ? query_stream_module(entry->descriptor.output, info, flags) : STATUS_NO_SUCH_MODULE;
}

int32_t query_codec_module(Engine *engine, int32_t number, ModuleInfo *info, uint32_t flags) {
    if (!sotto::engine_usable(engine) || info == nullptr) {
        return STATUS_BAD_PARAMETER;
    }
    // For number -1 the probes are offered "audio/unknown" and a null stream name.
    ModuleEntry *entry = find_codec_module(engine, number, nullptr, nullptr);
    if (entry == nullptr) {
        return STATUS_NO_SUCH_MODULE;
    }
    const CodecModule &codec = entry->descriptor.codec;
    return codec.query != nullptr ? codec.query(info, flags) : STATUS_FAILED;
}

} // extern "C"
