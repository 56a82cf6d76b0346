// The play stage on decoded blocks of 1152 stereo frames: what a gain, a fade (with the
// frames a fade-out holds back) and a range cost per frame, next to passing blocks on
// untouched.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "engine/gain_factor.h"
#include "engine/play_stage.h"

namespace {

using sotto::PlaySettings;
using sotto::PlayStage;

constexpr uint32_t kFrames = 1152;
constexpr uint32_t kChannels = 2;

void run_stage(benchmark::State &state, const PlaySettings &settings) {
    std::mt19937 random(5);
    std::uniform_int_distribution<int> value(-20000, 20000);
    std::vector<int16_t> block(kFrames * kChannels);
    for (int16_t &s : block) s = static_cast<int16_t>(value(random));
    PlayStage stage(settings);
    stage.set_rate(44100);
    stage.set_gain_factor(sotto::gain_factor(settings.gain_db));
    std::vector<int16_t> out;
    out.reserve(block.size() * 4);
    for (auto _ : state) {
        out.clear();
        stage.take(block, kChannels, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}

void BM_Untouched(benchmark::State &state) {
    PlaySettings settings;
    settings.passes = 2; // active, but neither gain nor fade
    run_stage(state, settings);
}

void BM_Gain(benchmark::State &state) {
    PlaySettings settings;
    settings.gain_db = -6.5;
    run_stage(state, settings);
}

void BM_FadeHeldBack(benchmark::State &state) {
    PlaySettings settings;
    settings.fade_ms = 2000;
    settings.gain_db = -6.5;
    run_stage(state, settings);
}

BENCHMARK(BM_Untouched);
BENCHMARK(BM_Gain);
BENCHMARK(BM_FadeHeldBack);

} // namespace
