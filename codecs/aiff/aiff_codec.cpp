// The AIFF codec: AIFF and AIFC files of integer, float, A-law and µ-law samples,
// delivered as 16-bit PCM.
#include <array>
#include <string_view>

#include "codecs/aiff/aiff_chunk_walk.h"
#include "codecs/wave/sample_container_codec.h"
#include "sotto/builtin.h"

namespace sotto::aiff {
namespace {

using namespace std::string_view_literals;

constexpr std::array mime_types{"audio/aiff"sv, "audio/x-aiff"sv};
constexpr std::array extensions{"aif"sv, "aiff"sv, "aifc"sv};
constexpr DeviceDescription devices[] = {{"any aiff stream", "", 0}};

constexpr SampleContainer container{
    {"AIFF Audio Codec", "Version 1.0", devices}, mime_types, extensions, read_aiff_layout};

} // namespace
} // namespace sotto::aiff

extern "C" int32_t aiff_codec_register(CodecModule *descriptor) {
    return sotto::register_sample_container_codec<sotto::aiff::container>(descriptor);
}
