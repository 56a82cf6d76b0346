// The engine's private block, behind Engine::core.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/filter_chain.h"
#include "engine/module_registry.h"
#include "engine/play_step.h"
#include "sotto/engine.h"

struct EngineCore {
    static constexpr std::size_t kDefaultBufferBytes = 8192;

    // Where codecs decode when the output offers no buffer of its own.
    alignas(16) std::array<uint8_t, kDefaultBufferBytes> default_buffer{};
    // settings.equalizer points into `equalizer` while one is stored.
    CodecSettings settings{};
    std::unique_ptr<int8_t[]> equalizer;
    sotto::FilterChain input_chain;
    sotto::FilterChain output_chain;
    sotto::ModuleRegistry input_modules;
    sotto::ModuleRegistry output_modules;
    sotto::ModuleRegistry codec_modules;
    PropertyList *engine_properties = nullptr;
    // The play controls of the started stream, while it has any.
    std::unique_ptr<sotto::PlayState> play;
    // Set by engine_interrupt, possibly from a signal handler: lock-free by requirement.
    std::atomic<bool> interrupted{false};
    static_assert(std::atomic<bool>::is_always_lock_free);
};

namespace sotto {

// An engine made by engine_new (operations refuse a null engine).
inline bool engine_usable(const Engine *engine) { return engine != nullptr && engine->core != nullptr; }

// Head nodes of the chains; every channel call goes through them.
inline FilterNode *input_head(Engine *engine) { return engine->core->input_chain.head(); }
inline FilterNode *output_head(Engine *engine) { return engine->core->output_chain.head(); }

// The codec channel holds a codec instance that its operations can be called with.
inline bool codec_selected(const Engine *engine) {
    return engine->codec->descriptor != nullptr && engine->codec->instance != nullptr;
}

} // namespace sotto
