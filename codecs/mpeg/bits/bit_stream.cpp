#include "codecs/mpeg/bits/bit_stream.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "codecs/mpeg/cpu_features.h"

namespace sotto::mpeg {

// Every frame's bytes pass through here once: clones with byte shuffles turn a vector of
// bytes into big-endian words at a time.
#if defined(__x86_64__)
SOTTO_TARGET_CLONES("avx2", "ssse3", "default")
#endif
void load_frame_bytes(BitStream &s, const uint8_t *bytes, uint32_t count) {
    count = std::min(count, kFrameBufferBytes);
    const uint32_t words = count / 4;
    uint32_t *out = s.frame_words.data();
    for (uint32_t i = 0; i < words; ++i) {
        uint32_t word;
        std::memcpy(&word, bytes + 4 * i, sizeof word);
        out[i] = std::endian::native == std::endian::little ? __builtin_bswap32(word) : word;
    }
    // The last bytes of a count that is not a multiple of four go to the top of a word.
    const uint8_t *tail = bytes + 4 * words;
    switch (count % 4) {
    case 1: out[words] = uint32_t(tail[0]) << 24; break;
    case 2: out[words] = uint32_t(tail[0]) << 24 | uint32_t(tail[1]) << 16; break;
    case 3: out[words] = uint32_t(tail[0]) << 24 | uint32_t(tail[1]) << 16 | uint32_t(tail[2]) << 8; break;
    default: break;
    }
    set_loaded_bytes(s, count);
}

} // namespace sotto::mpeg
