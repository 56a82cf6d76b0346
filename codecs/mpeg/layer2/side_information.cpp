/*
 * Reads a Layer II frame's side information into the subband records, in three passes over the
 * coded subbands that must run in order. The allocations come first, because a channel whose
 * allocation is 0 has no bits in the two later passes. The selections come next, because they set
 * how many scale factors the last pass reads.
 */
#include "codecs/mpeg/layer2/side_information.h"

#include "codecs/mpeg/bit_window.h"

#include "codecs/mpeg/tables/scale_factor_table.h"

namespace sotto::mpeg {
namespace {

// Reads one 6-bit index for each distinct scale factor and copies it to the parts that share it:
// three reads for 0, two for 1 and 3, one for 2.
void read_parts(BitWindow &bits, int32_t scfsi, std::array<float, 3> &parts) {
    auto next = [&bits] { return kScaleFactors[bits.get(6)]; };
    switch (scfsi) {
    case 0:
        parts[0] = next();
        parts[1] = next();
        parts[2] = next();
        break;
    case 1:
        parts[0] = parts[1] = next();
        parts[2] = next();
        break;
    case 2:
        parts[0] = parts[1] = parts[2] = next();
        break;
    default:
        parts[0] = next();
        parts[1] = parts[2] = next();
        break;
    }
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
        for (int32_t ch = 0; ch < state.channels; ++ch)
            if (band.allocation[size_t(ch)] != 0) band.scfsi[size_t(ch)] = int32_t(bits.get(2));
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
