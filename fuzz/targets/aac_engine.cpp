// An AAC or ALAC stream through the FFmpeg-based codec, typed as the file input's
// recogniser types it (the codec takes nothing else); options as in
// harness/library_codec_fuzz.h. Not part of the regular fuzz pass: what it finds
// inside FFmpeg is FFmpeg's to mend.
#include <algorithm>
#include <cstring>
#include <span>

#include "codecs/ffmpeg/ffmpeg_codec.h"
#include "fuzz/harness/library_codec_fuzz.h"
#include "fuzz/targets/targets.h"
#include "modules/input/content_recogniser.h"

namespace sotto::fuzz {

int fuzz_aac_engine(const uint8_t *data, size_t size) {
    const size_t options = std::min(library_codec_option_bytes(data, size), size);
    const std::span<const uint8_t> stream(data + options, size - options);
    const char *type = recognise_content(stream.first(std::min(stream.size(), content_peek_bytes)));
    if (type == nullptr || (std::strcmp(type, aac_adts_type) != 0 && std::strcmp(type, aac_mp4_type) != 0)) {
        return 0;
    }
    return fuzz_library_codec(aac_codec_register, "fuzz.m4a", data, size, type);
}

} // namespace sotto::fuzz
