// The Sun/NeXT audio codec (".au", ".snd"): integer, float, A-law and µ-law samples,
// delivered as 16-bit PCM.
#include <array>
#include <string_view>

#include "codecs/sun/sun_header.h"
#include "codecs/wave/sample_container_codec.h"
#include "sotto/builtin.h"

namespace sotto::sun {
namespace {

using namespace std::string_view_literals;

constexpr std::array mime_types{"audio/basic"sv, "audio/x-au"sv};
constexpr std::array extensions{"au"sv, "snd"sv};
constexpr DeviceDescription devices[] = {{"any sun audio stream", "", 0}};

constexpr SampleContainer container{
    {"Sun Audio Codec", "Version 1.0", devices}, mime_types, extensions, read_sun_layout};

} // namespace
} // namespace sotto::sun

extern "C" int32_t sun_codec_register(CodecModule *descriptor) {
    return sotto::register_sample_container_codec<sotto::sun::container>(descriptor);
}
