/*
 * Puts the wave output behind a C-style table of functions. The slots take an opaque instance
 * pointer, turn it back into a WaveOutput and forward the call, with exceptions converted to a
 * status on the guarded calls. The query describes the module or one device and needs no instance;
 * creation parses the device name, builds a sound system and hands both to a new WaveOutput, which
 * the caller owns until the delete slot is called. Both share one numbering, where index 0 is the
 * default device and index n is the sound system's device n - 1.
 */
#include "modules/output/wave_output_module.h"

#include <cstdio>
#include <new>
#include <string>

#include "modules/output/wave_output.h"
#include "modules/output/wave_output_name.h"
#include "platform/alsa/alsa_sound_system.h"
#include "sotto/builtin.h"

namespace sotto {

namespace {

constexpr char MODULE_NAME[] = "Win32 Sound Driver Interface";
constexpr char MODULE_VERSION[] = "Version 1.3";
constexpr uint32_t DEFAULT_DEVICE_FLAG = 2;

WaveOutput *as_output(void *instance) { return static_cast<WaveOutput *>(instance); }

// Nothing may leave through the C interface: a failure there is the given status.
template <typename Operation> auto guarded(Operation operation, decltype(operation()) on_failure) noexcept {
    try {
        return operation();
    } catch (...) {
        return on_failure;
    }
}

int32_t wave_probe(const char *name) { return probe_wave_device_name(name); }

int32_t wave_delete(void *instance) {
    // Deleting null is a no-op, so no check is needed. The lambda returns 0 only to give `guarded`
    // a result type; that result is dropped.
    guarded(
        [&] {
            delete as_output(instance);
            return 0;
        },
        0);
    return STATUS_OK;
}

int32_t wave_open(void *instance) {
    return instance == nullptr ? STATUS_INTERNAL
                               : guarded([&] { return as_output(instance)->open(); }, STATUS_OPEN_FAILED);
}

int32_t wave_close(void *instance) {
    // An exception while closing still reports STATUS_OK, whereas `wave_open` turns one into
    // STATUS_OPEN_FAILED.
    return instance == nullptr ? STATUS_INTERNAL : guarded([&] { return as_output(instance)->close(); }, STATUS_OK);
}

int32_t wave_write(void *instance, const void *data, uint32_t bytes, uint32_t bytes_per_sample, uint32_t channels,
                   uint32_t sample_rate) {
    (void)sample_rate;
    if (instance == nullptr) {
        return -1;
    }
    // Failure is -1 here, for a null instance as well as for an exception, and not one of the
    // STATUS_ values the neighbouring slots use.
    return guarded([&] { return as_output(instance)->write(data, bytes, bytes_per_sample, channels); }, -1);
}

void *wave_get_buffer(void *instance, uint32_t min_bytes) {
    if (instance == nullptr) {
        return nullptr;
    }
    return guarded([&] { return as_output(instance)->get_buffer(min_bytes); }, static_cast<void *>(nullptr));
}

int32_t wave_control(void *instance, const OutputControl *record, uint32_t mask) {
    return instance == nullptr ? STATUS_INTERNAL
                               : guarded([&] { return as_output(instance)->control(record, mask); }, STATUS_OK);
}

int32_t wave_inquire(void *instance, OutputControl *record, uint32_t mask) {
    return instance == nullptr ? STATUS_INTERNAL
                               : guarded([&] { return as_output(instance)->inquire(record, mask); }, STATUS_OK);
}

int32_t wave_delay(void *instance, uint32_t *milliseconds) {
    if (instance == nullptr || milliseconds == nullptr) {
        return STATUS_BAD_PARAMETER;
    }
    return guarded([&] { return as_output(instance)->delay(*milliseconds); }, STATUS_OK);
}

uint32_t wave_capabilities(void *instance) {
    // Can be asked without an instance: null yields the class constant, while a live instance
    // answers for itself.
    return instance == nullptr ? WaveOutput::CAPABILITIES : as_output(instance)->capabilities();
}

} // namespace

int32_t wave_output_query(platform::SoundSystem &system, ModuleInfo *info, uint32_t flags) {
    if (info == nullptr) {
        return STATUS_BAD_PARAMETER;
    }
    const uint32_t count = system.device_count();
    if (flags & QUERY_IDENTITY) {
        // `sizeof` gives the capacity because these fields are arrays inside the struct; snprintf
        // cuts longer text to fit and still terminates it.
        std::snprintf(info->name, sizeof info->name, "%s", MODULE_NAME);
        std::snprintf(info->text, sizeof info->text, "%s", MODULE_VERSION);
    }
    if (flags & QUERY_DEVICE_COUNT) {
        // One more than the real devices, for the default device at index 0: two devices give 3,
        // which makes 0, 1 and 2 valid indexes.
        info->index = static_cast<int32_t>(count + 1);
    }
    // Identity and count requests end here even when QUERY_DEVICE is also set. The device part
    // would overwrite the name and text just filled in, and would read its input from `index`,
    // which the count has replaced.
    if ((flags & (QUERY_IDENTITY | QUERY_DEVICE_COUNT)) || !(flags & QUERY_DEVICE)) {
        return STATUS_OK;
    }
    const int32_t index = info->index;
    // An index equal to `count` is valid because of the extra entry at 0: with two devices, index
    // 2 is device 1 and index 3 is refused.
    if (index < 0 || static_cast<uint32_t>(index) > count) {
        return STATUS_BAD_PARAMETER;
    }
    std::string product;
    const uint32_t device = index == 0 ? platform::DEFAULT_DEVICE : static_cast<uint32_t>(index - 1);
    if (system.device_name(device, product) != platform::PlatformResult::ok) {
        return STATUS_FAILED;
    }
    // The name is in the form `wave_device_for_name` takes back: index 3 gives "/dev/wave/3",
    // which parses to device 2 again, and index 0 parses to the default device.
    std::snprintf(info->name, sizeof info->name, "%s%d", WAVE_DEVICE_PREFIX, index);
    std::snprintf(info->text, sizeof info->text, "%s", product.c_str());
    info->flags = index == 0 ? DEFAULT_DEVICE_FLAG : 0;
    return STATUS_OK;
}

int32_t wave_output_new(void **instance, const char *name, ModuleEntry *entry, Engine *engine,
                        platform::SoundSystemFactory make_system) {
    if (instance == nullptr) {
        return STATUS_BAD_PARAMETER;
    }
    *instance = nullptr;
    try {
        WaveDeviceChoice choice;
        // The name is parsed before the sound system is made, so a bad name is refused without
        // starting a backend.
        const int32_t status = wave_device_for_name(name, choice);
        if (status != STATUS_OK) {
            return status;
        }
        std::unique_ptr<platform::SoundSystem> system = make_system();
        if (system == nullptr) {
            return STATUS_NO_MEMORY;
        }
        *instance = new WaveOutput(std::move(system), choice.device_id, entry, engine, std::move(choice.device_name));
        return STATUS_OK;
    } catch (...) {
        // Whatever is thrown above, by the parsing, the factory or the constructor, ends as
        // STATUS_NO_MEMORY. `*instance` is still null then, since it is assigned only after
        // construction has succeeded.
        return STATUS_NO_MEMORY;
    }
}

OutputModule wave_output_common_descriptor() {
    OutputModule descriptor{};
    descriptor.version = MODULE_INTERFACE_VERSION;
    descriptor.probe = wave_probe;
    descriptor.delete_instance = wave_delete;
    descriptor.open = wave_open;
    descriptor.close = wave_close;
    descriptor.write = wave_write;
    descriptor.get_buffer = wave_get_buffer;
    descriptor.control = wave_control;
    descriptor.inquire = wave_inquire;
    descriptor.delay = wave_delay;
    descriptor.capabilities = wave_capabilities;
    descriptor.command = nullptr;
    return descriptor;
}

} // namespace sotto

// The factory is a template argument, so the query and new slots know which backend to build
// without carrying any state.
extern "C" int32_t wave_output_register(OutputModule *descriptor) {
    if (descriptor == nullptr) {
        return STATUS_BAD_PARAMETER;
    }
    *descriptor = sotto::wave_output_descriptor<sotto::platform::make_alsa_sound_system>();
    return STATUS_OK;
}
