// The descriptor of the wave device output. The sound system behind it comes from a
// factory that each instance (and each query) calls, so that tests can run the module
// on the fake backend; `wave_output_register` uses the ALSA backend.
#pragma once

#include <memory>

#include "platform/sound_system.h"
#include "sotto/modules.h"

namespace sotto {

int32_t wave_output_query(platform::SoundSystem &system, ModuleInfo *info, uint32_t flags);
int32_t wave_output_new(void **instance, const char *name, ModuleEntry *entry, Engine *engine,
                        platform::SoundSystemFactory make_system);

// Every slot except `query` and `new`, which need the factory.
OutputModule wave_output_common_descriptor();

template <platform::SoundSystemFactory make_system> OutputModule wave_output_descriptor() {
    OutputModule descriptor = wave_output_common_descriptor();
    descriptor.query = [](ModuleInfo *info, uint32_t flags) -> int32_t {
        try {
            const std::unique_ptr<platform::SoundSystem> system = make_system();
            return system != nullptr ? wave_output_query(*system, info, flags) : STATUS_FAILED;
        } catch (...) {
            return STATUS_FAILED;
        }
    };
    descriptor.new_instance = [](void **instance, const char *name, ModuleEntry *entry, Engine *engine) -> int32_t {
        return wave_output_new(instance, name, entry, engine, make_system);
    };
    return descriptor;
}

} // namespace sotto
