#include "codecs/mpeg/layer2/side_information.h"

#include <array>

#include "codecs/mpeg/bits/bit_window.h"

#include "codecs/mpeg/tables/scale_factor_table.h"

namespace sotto::mpeg {
namespace {

// By scale-factor selection: how many indexes follow (at most three, 18 bits, read as one
// field whose first index is the most significant) and where in that field each part's
// index lies. Reading them as one field spares a branch on the selection per channel.
struct Selection {
    uint32_t bits;
    std::array<uint32_t, 3> shift; // per part
};
constexpr std::array<Selection, 4> kSelections = {{
    {18, {12, 6, 0}}, // three indexes
    {12, {6, 6, 0}},  // parts 0 and 1 share the first
    {6, {0, 0, 0}},   // one for all three
    {12, {6, 0, 0}},  // parts 1 and 2 share the second
}};

void read_parts(BitWindow &bits, int32_t scfsi, std::array<float, 3> &parts) {
    const Selection &selection = kSelections[size_t(scfsi & 3)];
    const uint32_t indexes = bits.get(selection.bits);
    for (size_t part = 0; part < 3; ++part) parts[part] = kScaleFactors[(indexes >> selection.shift[part]) & 63];
}

} // namespace

void read_allocations(BitStream &stream, Layer2State &state) {
    BitWindow bits(stream);
    for (int32_t sb = 0; sb < state.sblimit; ++sb) {
        Layer2Subband &band = state.subbands[size_t(sb)];
        const uint32_t nbal = uint32_t(band.table_entry->nbal);
        const bool shared = state.channels == 1 || is_joint_subband(state, sb);
        band.allocation[0] = int32_t(bits.get(nbal));
        // A shared allocation is sent once but stored for both channels, so the later passes can
        // test allocation[ch] without asking about the mode.
        band.allocation[1] = shared ? band.allocation[0] : int32_t(bits.get(nbal));
    }
}

void read_scale_factor_selection(BitStream &stream, Layer2State &state) {
    BitWindow bits(stream);
    // Joint subbands share the allocation but not the selection: every channel reads.
    for (int32_t sb = 0; sb < state.sblimit; ++sb) {
        Layer2Subband &band = state.subbands[size_t(sb)];
        for (int32_t ch = 0; ch < state.channels; ++ch) {
            // Without a branch on the allocation, which follows the signal.
            const bool coded = band.allocation[size_t(ch)] != 0;
            const int32_t selection = int32_t(bits.peek32() >> 30);
            bits.skip(coded ? 2 : 0);
            if (coded) band.scfsi[size_t(ch)] = selection;
        }
    }
}

void read_scale_factors(BitStream &stream, Layer2State &state) {
    BitWindow bits(stream);
    for (int32_t sb = 0; sb < state.sblimit; ++sb) {
        Layer2Subband &band = state.subbands[size_t(sb)];
        for (int32_t ch = 0; ch < state.channels; ++ch) {
            const int32_t allocation = band.allocation[size_t(ch)];
            // A skipped channel's class and scale factors stay as they were; read_samples tests
            // the allocation before it uses either.
            if (allocation == 0) continue;
            read_parts(bits, band.scfsi[size_t(ch)], band.scalefactor[size_t(ch)]);
            // allocation < 2^nbal <= 16: always a row of the entry
            band.quant[size_t(ch)] = band.table_entry->classes[size_t(allocation)];
        }
    }
}

} // namespace sotto::mpeg
