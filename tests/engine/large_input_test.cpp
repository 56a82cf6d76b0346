// Input positions and sizes past 4 GiB: the channel keeps them whole, mirrors them into
// its 32-bit fields as far as those reach, and hands them to modules and codecs through
// their 64-bit slots, or their 32-bit ones while the position fits.
#include <cstdint>

#include "engine_fixture.h"

namespace {

// The 1 is widened before the shift, so the multiples built from it are computed in 64 bits. 6 GiB
// is 6442450944, past the 32-bit limit of 4294967295.
constexpr uint64_t kGiB = uint64_t{1} << 30;
constexpr uint64_t kSixGiB = 6 * kGiB;
constexpr uint32_t kLargest32 = 0xFFFFFFFFu;

class LargeInputTest : public EngineTest {
protected:
    // Expects number 0 for all three modules, so it must run once, on an engine with none
    // registered. A failing ASSERT leaves only this helper, not the test that called it.
    void register_modules(const InputModule &input, const CodecModule &codec) {
        const OutputModule output = fakes::output_module();
        ASSERT_EQ(register_input_module(engine, &input), 0);
        ASSERT_EQ(register_codec_module(engine, &codec), 0);
        ASSERT_EQ(register_output_module(engine, &output), 0);
    }
};

TEST_F(LargeInputTest, PositionsAndSizesPast4GiBReachModuleAndCodec) {
    recorder.input_size64 = kSixGiB;
    recorder.byte_fraction = 0.25f;
    recorder.time_to_byte = 0.75f;
    register_modules(fakes::input_module64(), fakes::codec_module64());
    start_input();
    const InputChannel &input = *engine->input;
    EXPECT_EQ(input.size64, kSixGiB);
    EXPECT_EQ(input.size, kLargest32) << "the 32-bit size holds as much as fits";

    // The low 32 bits of this position are 1 GiB + 3, a plausible-looking value. A truncated
    // position would thus differ both from the target and from the saturated 32-bit field.
    const uint64_t target = 5 * kGiB + 3;
    ASSERT_EQ(input_seek64(engine, target), STATUS_OK);
    EXPECT_EQ(input.position64, target);
    EXPECT_EQ(input.position, kLargest32);
    EXPECT_EQ(recorder.input_seeks64, std::vector<uint64_t>{target});
    EXPECT_EQ(recorder.codec_seeks64, std::vector<uint64_t>{target});
    EXPECT_EQ(recorder.fraction_positions64, std::vector<uint64_t>{target});
    // Where both widths are available, only the 64-bit slot is called, so a seek is not delivered
    // twice.
    EXPECT_TRUE(recorder.input_seeks.empty() && recorder.codec_seeks.empty());

    uint8_t bytes[100];
    ASSERT_EQ(engine->services.input_read(engine, bytes, 100), STATUS_OK);
    EXPECT_EQ(input.position64, target + 100);

    ASSERT_EQ(input_seek_fraction(engine, 0.75f), STATUS_OK);
    // The codec's 0.75 of 6 GiB is 4.5 GiB, a byte position that itself lies past 32 bits.
    EXPECT_EQ(input.position64, kSixGiB / 4 * 3);
    ASSERT_EQ(engine->services.input_seek64(engine, kSixGiB + 1), STATUS_OK);
    EXPECT_EQ(input.position64, kSixGiB) << "a seek past the end lands on the size";
    ASSERT_EQ(input_seek(engine, 1000), STATUS_OK);
    EXPECT_EQ(input.position64, 1000u);
    // Once the position fits again, the 32-bit field leaves its limit and agrees with the 64-bit
    // one.
    EXPECT_EQ(input.position, 1000u);
}

// Without a fraction from the codec, progress is 4.5 GiB / 6 GiB = 0.75. Dividing the 32-bit
// fields would give 1.0, as both sit at their limit. Decoding a block updates progress too, so it
// is checked again afterwards.
TEST_F(LargeInputTest, ProgressFollowsTheWholePosition) {
    recorder.input_size64 = kSixGiB;
    CodecModule codec = fakes::codec_module64();
    codec.byte_to_fraction = nullptr;
    codec.byte_to_fraction64 = nullptr;
    register_modules(fakes::input_module64(), codec);
    start_input();
    ASSERT_EQ(input_seek64(engine, 4 * kGiB + kGiB / 2), STATUS_OK);
    EXPECT_FLOAT_EQ(engine->stream->progress, 0.75f);
    recorder.blocks.push_back(fakes::Block{});
    ASSERT_EQ(decode_block(engine, nullptr), STATUS_OK);
    EXPECT_FLOAT_EQ(engine->stream->progress, 0.75f);
}

// Modules made for 32-bit positions keep working: their seek gets every position that
// fits, and a position past 4 GiB is refused instead of wrapping around.
TEST_F(LargeInputTest, ModulesWithoutThe64BitSlotsGetPositionsThatFit) {
    recorder.input_data.assign(5000, 7);
    register_modules(fakes::input_module(), fakes::codec_module());
    start_input();
    EXPECT_EQ(engine->input->size64, 5000u);
    ASSERT_EQ(input_seek64(engine, 1234), STATUS_OK);
    EXPECT_EQ(recorder.input_seeks, std::vector<uint32_t>{1234});
    EXPECT_EQ(recorder.codec_seeks, std::vector<uint32_t>{1234});

    InputModule narrow = fakes::input_module64();
    // This module reports a size past 4 GiB but can only seek with 32 bits, so the size check
    // passes and the refusal must come from the seek itself.
    narrow.seek64 = nullptr;
    recorder.input_size64 = kSixGiB;
    input_release(engine);
    ASSERT_EQ(register_input_module(engine, &narrow), 1);
    start_input("big.mp3");
    EXPECT_EQ(engine->input->size64, kSixGiB) << "the size comes from size64";
    // 5 GiB cut to 32 bits would be 1 GiB, a valid but wrong place in the stream.
    EXPECT_EQ(input_seek64(engine, 5 * kGiB), STATUS_FAILED);
    EXPECT_EQ(recorder.input_seeks, std::vector<uint32_t>{1234}) << "not called with a wrapped position";
}

// A filter with only the 32-bit seek and size still sees those calls; one with neither
// passes the 64-bit calls on to the module.
TEST_F(LargeInputTest, FiltersWithout64BitSlotsAreNotBypassed) {
    struct Seen {
        // The filter's seek is a lambda without captures, so it needs storage reachable without an
        // object. A local struct cannot have static data members, hence the static inside a
        // function. It outlives the test, which is why it is cleared first.
        static std::vector<uint32_t> &seeks() {
            static std::vector<uint32_t> list;
            return list;
        }
    };
    Seen::seeks().clear();
    recorder.input_size64 = kSixGiB;
    register_modules(fakes::input_module64(), fakes::codec_module64());
    InputFilter passing{};
    passing.version = MODULE_INTERFACE_VERSION;
    passing.name = [] { return "passing"; };
    ASSERT_GT(insert_input_filter(engine, &passing, FILTER_FIRST), 0);
    start_input();
    ASSERT_EQ(input_seek64(engine, 5 * kGiB), STATUS_OK);
    EXPECT_EQ(recorder.input_seeks64, std::vector<uint64_t>{5 * kGiB});
    input_stop(engine);

    InputFilter own_seek = passing;
    own_seek.name = [] { return "own seek"; };
    own_seek.seek = [](FilterNode *node, uint32_t position) {
        Seen::seeks().push_back(position);
        // Hands the call to the next node, so the rest of the chain and the module still get the
        // seek.
        return node->next->descriptor.input.seek(node->next, position);
    };
    ASSERT_GT(insert_input_filter(engine, &own_seek, FILTER_FIRST), 0);
    ASSERT_EQ(input_start(engine), STATUS_OK);
    ASSERT_EQ(input_seek64(engine, 77), STATUS_OK);
    EXPECT_EQ(Seen::seeks(), std::vector<uint32_t>{77});
    // The filter's 32-bit seek cannot take this position. The call fails instead of going around
    // the filter to the module, which could have handled it.
    EXPECT_EQ(input_seek64(engine, 5 * kGiB), STATUS_FAILED);
}

} // namespace
