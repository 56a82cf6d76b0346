// Layer III per-frame and per-channel state shared by the side information reader,
// the Huffman decoder, requantisation and stereo processing, and the hybrid filter bank.
#pragma once

#include <array>
#include <cstdint>

#include "codecs/mpeg/layer_decoders.h"

namespace sotto::mpeg {

struct GranuleInfo {
    int32_t part2_3_length = 0;
    int32_t part2_length = 0;
    int32_t big_values = 0;
    int32_t global_gain = 0;
    int32_t scalefac_compress = 0;
    int32_t window_switching_flag = 0;
    int32_t block_type = 0;
    int32_t mixed_block_flag = 0;
    std::array<int32_t, 3> table_select{};
    std::array<int32_t, 3> subblock_gain{};
    int32_t region0_count = 0;
    int32_t region1_count = 0;
    int32_t region1_start = 0;
    int32_t region2_start = 0;
    int32_t preflag = 0;
    int32_t scalefac_scale = 0;
    int32_t count1table_select = 0;
    std::array<std::array<int32_t, 3>, 13> scalefac_s{}; // [band][window]; band 12 stays 0
    std::array<int32_t, 22> scalefac_l{};                // band 21 stays 0
    // Bit widths the scale factors were read with (lower sampling frequencies): the
    // largest value of a width marks an intensity band that is not intensity coded.
    std::array<uint8_t, 13> slen_s{};
    std::array<uint8_t, 22> slen_l{};
};

struct Layer3Channel {
    alignas(32) std::array<float, 576> xr{};                        // line 18 * sb + k
    alignas(32) std::array<std::array<float, 32>, 18> hybrid_out{}; // [time slot][subband]
    // The second halves of the last blocks, laid out as hybrid_out, so that the vector
    // kernels add and store whole rows of subbands.
    alignas(32) std::array<std::array<float, 32>, 18> overlap{}; // [entry][subband]
    int32_t zero_subbands = 0;
};

struct Layer3State {
    int32_t main_data_begin = 0;
    int32_t total_part2_3_bits = 0;
    int32_t private_bits = 0;
    std::array<std::array<int32_t, 4>, 2> scfsi{};
    std::array<std::array<GranuleInfo, 2>, 2> granules{}; // [granule][channel]
    int32_t granule_count = 0;
    int32_t ms_stereo = 0;
    int32_t intensity_stereo = 0;
    std::array<Layer3Channel, 2> channels{};
    int32_t rate_shift = 0;
    Engine *engine = nullptr;
};

// Hybrid filter bank of one granule and channel.
void alias_reduce(const GranuleInfo &granule, Layer3Channel &channel);
void hybrid_transform(const GranuleInfo &granule, Layer3Channel &channel, int32_t rate_shift);
void imdct_long(Layer3Channel &channel, int32_t subband, int32_t block_type);
void imdct_short(Layer3Channel &channel, int32_t subband);
void overlap_only(Layer3Channel &channel, int32_t subband);
// The same for subbands first .. end - 1.
void overlap_only_from(Layer3Channel &channel, int32_t first, int32_t end);
// A frame without reachable main data: 18 write_silence calls per granule on each
// output present (left first), then the history is emptied.
void layer3_silence(int32_t granule_count, SynthesisState *left, SynthesisState *right);

} // namespace sotto::mpeg
