/*
 * Passes calls on to a single MPEG codec instance, which the first start creates and later starts
 * reuse. Settings and seeks that come before it exists are ignored, while decode needs a start
 * that succeeded.
 */
#include "codecs/wave/mpeg_in_wave.h"

#include "sotto/builtin.h"

namespace sotto {

MpegInWave::~MpegInWave() {
    if (instance_ != nullptr) module_.delete_instance(instance_);
}

int32_t MpegInWave::start(Engine *engine, const CodecSettings &settings) {
    if (instance_ == nullptr) {
        mpeg_codec_register(&module_);
        const int32_t status = module_.new_instance(&instance_, "audio/mpeg", nullptr, nullptr, engine);
        if (status != STATUS_OK) {
            // Null again, so the next start retries and the destructor has nothing to delete.
            instance_ = nullptr;
            return status;
        }
        ModuleInfo info{};
        module_.query(&info, QUERY_BLOCK_SIZE);
        block_bytes_ = info.block_size;
        // Given to a new instance only; later changes must come through set_settings.
        set_settings(settings, SETTINGS_MONO_MODE | SETTINGS_RATE_REDUCTION | SETTINGS_EQUALIZER);
    }
    return module_.start(instance_, "audio/mpeg", nullptr);
}

int32_t MpegInWave::decode(PcmBlock &block, CodecStreamInfo *info) { return module_.decode(instance_, &block, info); }

void MpegInWave::set_settings(const CodecSettings &settings, uint32_t mask) {
    if (instance_ != nullptr) module_.set_settings(instance_, &settings, mask);
}

void MpegInWave::seek(uint64_t position) {
    if (instance_ != nullptr) module_.seek64(instance_, position);
}

} // namespace sotto
