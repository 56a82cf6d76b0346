// The Layer III hybrid filter bank: single transforms and whole granules.
#include <benchmark/benchmark.h>

#include <random>

#include "codecs/mpeg/layer3/layer3_state.h"

namespace {

using sotto::mpeg::GranuleInfo;
using sotto::mpeg::Layer3Channel;

// A channel with noise between -1 and 1 in its spectral lines. The fixed seed gives the same lines
// in each benchmark and each run, so timings can be compared.
Layer3Channel random_channel() {
    Layer3Channel channel{};
    std::mt19937 random(42);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    for (float &line : channel.xr) {
        line = value(random);
    }
    return channel;
}

// Side information with just the fields that describe the block shape. The switching flag follows
// from the block type, since type 0 is the normal window and needs no switching.
GranuleInfo granule_of(int block_type, int mixed) {
    GranuleInfo granule{};
    granule.window_switching_flag = block_type != 0 ? 1 : 0;
    granule.block_type = block_type;
    granule.mixed_block_flag = mixed;
    return granule;
}

void BM_ImdctLong(benchmark::State &state) {
    Layer3Channel channel = random_channel();
    for (auto _ : state) {
        // 32 subbands of 18 lines make up one granule of 576 lines; an item in the result is one
        // subband's transform.
        for (int sb = 0; sb < 32; ++sb) {
            sotto::mpeg::imdct_long(channel, sb, 0);
        }
        // Makes the compiler assume that the channel's memory is read here, so the stores of the
        // transforms have to be carried out.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 32);
}
BENCHMARK(BM_ImdctLong);

void BM_ImdctShort(benchmark::State &state) {
    Layer3Channel channel = random_channel();
    for (auto _ : state) {
        // The same 32 subbands as the long case, so the time per item compares directly with
        // BM_ImdctLong.
        for (int sb = 0; sb < 32; ++sb) {
            sotto::mpeg::imdct_short(channel, sb);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 32);
}
BENCHMARK(BM_ImdctShort);

// One granule of one channel: alias reduction and the transform of all subbands
// (range(0): block type, range(1): mixed flag).
void BM_GranuleFilterBank(benchmark::State &state) {
    const GranuleInfo granule = granule_of(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const Layer3Channel source = random_channel();
    Layer3Channel channel = source;
    for (auto _ : state) {
        // Gives each iteration the same input lines whatever the previous pass left in xr. The
        // copy is part of the measured time, and the rest of the channel's state runs on from pass
        // to pass.
        channel.xr = source.xr;
        // Alias reduction works on the spectral lines and so has to come before the transform that
        // consumes them.
        sotto::mpeg::alias_reduce(granule, channel);
        sotto::mpeg::hybrid_transform(granule, channel, 0);
        benchmark::ClobberMemory();
    }
    // Items are spectral lines here (32 * 18), not transforms, so the rate is not comparable with
    // the single-transform benchmarks.
    state.SetItemsProcessed(state.iterations() * 576);
}
// Normal long blocks, pure short blocks, and short blocks with the mixed flag set.
BENCHMARK(BM_GranuleFilterBank)->Args({0, 0})->Args({2, 0})->Args({2, 1});

void BM_AliasReduce(benchmark::State &state) {
    const GranuleInfo granule = granule_of(0, 0);
    Layer3Channel channel = random_channel();
    // The lines are not restored between iterations: each pass works on what the one before it
    // left.
    for (auto _ : state) {
        sotto::mpeg::alias_reduce(granule, channel);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 576);
}
BENCHMARK(BM_AliasReduce);

// The transform of one granule of one channel alone (range(0): block type).
void BM_HybridTransform(benchmark::State &state) {
    const GranuleInfo granule = granule_of(static_cast<int>(state.range(0)), 0);
    Layer3Channel channel = random_channel();
    for (auto _ : state) {
        sotto::mpeg::hybrid_transform(granule, channel, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 576);
}
// Type 0 measures the long transform and type 2 the short one, both without the mixed flag.
BENCHMARK(BM_HybridTransform)->Arg(0)->Arg(2);

} // namespace
