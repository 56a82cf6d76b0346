// The codec channel: selecting the codec for a started input, and the settings
// (mono mode, rate reduction, equalizer) that every codec receives.
#include <algorithm>
#include <cstring>
#include <new>

#include "engine/engine_core.h"

namespace {

constexpr int32_t kByName = -1;
constexpr uint32_t kAllSettings = SETTINGS_MONO_MODE | SETTINGS_RATE_REDUCTION | SETTINGS_EQUALIZER;

// Gives the stored settings to the selected codec; STATUS_OK when there is none to tell.
int32_t push_settings(Engine *engine, uint32_t mask) {
    const CodecChannel &codec = *engine->codec;
    if (!sotto::codec_selected(engine) || codec.descriptor->set_settings == nullptr) {
        return STATUS_OK;
    }
    return codec.descriptor->set_settings(codec.instance, &engine->core->settings, mask);
}

// Lets the selected codec fill the stored settings for `mask`, when it can.
void pull_settings(Engine *engine, uint32_t mask) {
    const CodecChannel &codec = *engine->codec;
    if (sotto::codec_selected(engine) && codec.descriptor->get_settings != nullptr) {
        codec.descriptor->get_settings(codec.instance, &engine->core->settings, mask);
        // The equalizer storage stays the engine's, whatever the codec wrote.
        engine->core->settings.equalizer = engine->core->equalizer.get();
    }
}

// Stores one whole-number setting (selected by its `mask` bit) and tells the codec.
int32_t set_setting(Engine *engine, int32_t CodecSettings::*setting, uint32_t mask, int32_t value) {
    if (!sotto::engine_usable(engine)) {
        return STATUS_BAD_PARAMETER;
    }
    engine->core->settings.*setting = value;
    return push_settings(engine, mask);
}

// One whole-number setting as the codec has it, or as stored when it cannot say.
int32_t get_setting(Engine *engine, int32_t CodecSettings::*setting, uint32_t mask) {
    if (!sotto::engine_usable(engine)) {
        return STATUS_BAD_PARAMETER;
    }
    pull_settings(engine, mask);
    return engine->core->settings.*setting;
}

} // namespace

extern "C" {

int32_t select_codec(Engine *engine) {
    if (!sotto::engine_usable(engine)) {
        return STATUS_BAD_PARAMETER;
    }
    const InputChannel &input = *engine->input;
    ModuleEntry *entry = find_codec_module(engine, kByName, input.mime_type, input.name);
    if (entry == nullptr) {
        return STATUS_NO_CODEC;
    }
    CodecChannel &codec = *engine->codec;
    if (codec.instance != nullptr) {
        if (codec.descriptor == &entry->descriptor.codec) {
            return STATUS_OK;
        }
        if (codec.descriptor != nullptr) {
            codec.descriptor->delete_instance(codec.instance);
        }
        codec.instance = nullptr;
    }
    codec.descriptor = &entry->descriptor.codec;
    const int32_t status = codec.descriptor->new_instance(&codec.instance, input.mime_type, input.name, entry, engine);
    if (status != STATUS_OK) {
        codec.descriptor = nullptr;
        codec.instance = nullptr;
        return status;
    }
    ModuleInfo info{};
    codec.descriptor->query(&info, QUERY_BLOCK_SIZE | QUERY_CODEC_FLAGS);
    codec.block_size = info.block_size;
    codec.capabilities = info.flags;
    if (codec.descriptor->set_settings != nullptr) {
        codec.descriptor->set_settings(codec.instance, &engine->core->settings, kAllSettings);
    }
    return STATUS_OK;
}

int32_t set_mono_mode(Engine *engine, int32_t mode) {
    return set_setting(engine, &CodecSettings::mono_mode, SETTINGS_MONO_MODE, mode);
}

int32_t get_mono_mode(Engine *engine) { return get_setting(engine, &CodecSettings::mono_mode, SETTINGS_MONO_MODE); }

int32_t set_rate_reduction(Engine *engine, int32_t reduction) {
    return set_setting(engine, &CodecSettings::rate_reduction, SETTINGS_RATE_REDUCTION, reduction);
}

int32_t get_rate_reduction(Engine *engine) {
    return get_setting(engine, &CodecSettings::rate_reduction, SETTINGS_RATE_REDUCTION);
}

int32_t set_equalizer(Engine *engine, const int8_t *gains) {
    if (!sotto::engine_usable(engine)) {
        return STATUS_BAD_PARAMETER;
    }
    EngineCore &core = *engine->core;
    if (gains != nullptr) {
        if (!core.equalizer) {
            core.equalizer.reset(new (std::nothrow) int8_t[EQUALIZER_BYTES]);
            if (!core.equalizer) {
                return STATUS_NO_MEMORY;
            }
        }
        std::memcpy(core.equalizer.get(), gains, EQUALIZER_BYTES);
    } else {
        core.equalizer.reset();
    }
    core.settings.equalizer = core.equalizer.get();
    return push_settings(engine, SETTINGS_EQUALIZER);
}

int32_t get_equalizer(Engine *engine, int8_t *gains) {
    if (!sotto::engine_usable(engine) || gains == nullptr) {
        return STATUS_BAD_PARAMETER;
    }
    const EngineCore &core = *engine->core;
    if (core.equalizer) {
        std::memcpy(gains, core.equalizer.get(), EQUALIZER_BYTES);
    } else {
        std::fill_n(gains, EQUALIZER_BYTES, int8_t{0});
    }
    return STATUS_OK;
}

} // extern "C"
