#include "fuzz/harness/fuzz_engine.h"

#include <string>

#include "fuzz/harness/null_output.h"

namespace sotto::fuzz {
namespace {

// Every decode step reads at least part of a frame or block, or delivers PCM that a
// decoding library holds (one FLAC frame, or one Ogg page, can fill many blocks), so a
// run of steps that consumes nothing means the player would spin forever on this input.
constexpr int kMaxStepsWithoutProgress = 16;
// PCM frames a stream may deliver without reading: more than the longest Ogg page
// (255 packets of 120 ms at 48 kHz) decodes to.
constexpr uint64_t kMaxFramesWithoutInput = uint64_t{1} << 22;

bool keeps_playing(int32_t status) {
    return status == STATUS_OK || status == STATUS_DECODE_ERROR || status == STATUS_AGAIN;
}

void ignore_report(void *, int32_t, int32_t, const char *, const char *) {}

} // namespace

FuzzEngine::FuzzEngine(std::initializer_list<CodecRegistration> codecs) {
    if (engine_new(&engine_) != STATUS_OK || engine_ == nullptr) {
        engine_ = nullptr;
        return;
    }
    for (CodecRegistration fill : codecs) {
        CodecModule codec{};
        fill(&codec);
        register_codec_module(engine_, &codec);
    }
    const InputModule input = memory_input_module();
    register_input_module(engine_, &input);
    const OutputModule output = null_output_module();
    register_output_module(engine_, &output);

    engine_->user_data = &source_;
    engine_->error_callback = ignore_report;
    output_open(engine_, kNullOutputName, -1);
    ready_ = output_start(engine_) == STATUS_OK;
}

FuzzEngine::~FuzzEngine() {
    if (engine_ != nullptr) {
        engine_delete(engine_);
    }
}

int32_t FuzzEngine::start_stream(const MemorySource &source, const char *name) {
    source_ = source;
    const std::string stream_name = std::string(kMemoryInputPrefix) + name;
    input_open(engine_, stream_name.c_str(), -1);
    return input_start(engine_);
}

int32_t FuzzEngine::play(size_t max_steps) {
    uint64_t last_position = engine_->input->position64;
    int without_progress = 0;
    uint64_t frames_without_input = 0;
    for (size_t step = 0; step < max_steps; ++step) {
        const int32_t status = decode_step(engine_);
        if (!keeps_playing(status)) {
            return status;
        }
        const uint64_t position = engine_->input->position64;
        const uint32_t frames = status == STATUS_OK ? engine_->pcm->frames : 0;
        if (position != last_position) {
            without_progress = 0;
            frames_without_input = 0;
        } else {
            frames_without_input += frames;
            without_progress = frames > 0 ? 0 : without_progress + 1;
        }
        last_position = position;
        if (without_progress > kMaxStepsWithoutProgress || frames_without_input > kMaxFramesWithoutInput) {
            __builtin_trap(); // the player would loop forever on this input
        }
    }
    return STATUS_OK;
}

void FuzzEngine::stop_stream() {
    output_control(engine_, nullptr, CONTROL_STREAM_END);
    input_stop(engine_);
}

} // namespace sotto::fuzz
