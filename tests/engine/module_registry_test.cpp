/*
 * Checks how modules enter the engine's registry and how they are found and queried again.
 * Registration tests the version word and the required slots, then hands out numbers from 0
 * upwards, separately for inputs, outputs and codecs. Lookups and queries take such a number, or
 * -1 to let the probes decide, starting with the newest entry. The tests start without registered
 * modules and add their own, so the numbers and counts they expect follow directly from the order
 * of their registrations.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine_fixture.h"

namespace {

using RegistryTest = EngineTest;

TEST_F(RegistryTest, VersionWordIsMaskedToItsMiddleBytes) {
    struct Case {
        uint32_t version;
        bool accepted;
    };
    // Only the two middle bytes count: 0x400403FF and 0xFF040300 both reduce to 0x040300 and pass,
    // while 0x50300 differs in a byte that counts and fails. The accepted values are 0x0403 and
    // 0x0404.
    const Case cases[] = {{0x40300, true}, {0x40301, true},    {0x400403FF, true}, {0xFF040300, true},
                          {0x40400, true}, {0xFF0404FF, true}, {0x40200, false},   {0x50300, false},
                          {0x0, false},    {0x40500, false}};
    for (const Case &c : cases) {
        InputModule input = fakes::input_module();
        OutputModule output = fakes::output_module();
        CodecModule codec = fakes::codec_module();
        input.version = output.version = codec.version = c.version;
        const int32_t results[] = {register_input_module(engine, &input), register_output_module(engine, &output),
                                   register_codec_module(engine, &codec)};
        for (int32_t result : results) {
            if (c.accepted) {
                EXPECT_GE(result, 0) << std::hex << c.version;
            } else {
                EXPECT_EQ(result, STATUS_BAD_VERSION) << std::hex << c.version;
            }
        }
    }
    // A refused version shows only in the returned status; no error text is reported, in contrast
    // to an empty required slot.
    EXPECT_TRUE(recorder.errors.empty());
    // Six of the ten versions are accepted, each adding one module of each kind. Refused ones
    // leave the counts alone.
    EXPECT_EQ(engine->module_counts->input, 6u);
    EXPECT_EQ(engine->module_counts->output, 6u);
    EXPECT_EQ(engine->module_counts->codec, 6u);
}

// One required slot: its label for failure output, the error text expected without it, and a call
// that registers a descriptor lacking it.
struct SlotCase {
    const char *slot;
    const char *message;
    std::function<int32_t(Engine *)> register_without;
};

// Makes a registration attempt with a single slot emptied. The pointer to member picks the slot,
// so one template serves all three descriptor types. Everything is captured by value because the
// returned function runs long after these parameters are gone, and a fresh descriptor is built on
// each call.
template <typename Descriptor, typename Slot>
std::function<int32_t(Engine *)> without(Descriptor (*make)(), Slot Descriptor::*slot,
                                         int32_t (*registrar)(Engine *, const Descriptor *)) {
    return [=](Engine *engine) {
        Descriptor d = make();
        d.*slot = nullptr;
        return registrar(engine, &d);
    };
}

TEST_F(RegistryTest, MissingRequiredSlotsAreReported) {
    // The new and delete slots share one message, so an empty delete slot is also reported as
    // 'new'. The codec's query message has no "in module" at its end; the texts are compared
    // exactly.
    const SlotCase cases[] = {
        {"input new", "null 'new' method in module",
         without(fakes::input_module, &InputModule::new_instance, register_input_module)},
        {"input delete", "null 'new' method in module",
         without(fakes::input_module, &InputModule::delete_instance, register_input_module)},
        {"input open", "null 'open' method in module",
         without(fakes::input_module, &InputModule::open, register_input_module)},
        {"input close", "null 'close' method in module",
         without(fakes::input_module, &InputModule::close, register_input_module)},
        {"input read", "null 'read' method in module",
         without(fakes::input_module, &InputModule::read, register_input_module)},
        {"output new", "null 'new' method in module",
         without(fakes::output_module, &OutputModule::new_instance, register_output_module)},
        {"output delete", "null 'new' method in module",
         without(fakes::output_module, &OutputModule::delete_instance, register_output_module)},
        {"output open", "null 'open' method in module",
         without(fakes::output_module, &OutputModule::open, register_output_module)},
        {"output close", "null 'close' method in module",
         without(fakes::output_module, &OutputModule::close, register_output_module)},
        {"output write", "null 'write' method in module",
         without(fakes::output_module, &OutputModule::write, register_output_module)},
        {"codec query", "null 'query' method",
         without(fakes::codec_module, &CodecModule::query, register_codec_module)},
        {"codec probe", "null 'probe' method in module",
         without(fakes::codec_module, &CodecModule::probe, register_codec_module)},
        {"codec new", "null 'new' method in module",
         without(fakes::codec_module, &CodecModule::new_instance, register_codec_module)},
        {"codec delete", "null 'new' method in module",
         without(fakes::codec_module, &CodecModule::delete_instance, register_codec_module)},
        {"codec decode", "null 'decode' method in module",
         without(fakes::codec_module, &CodecModule::decode, register_codec_module)},
    };
    for (const SlotCase &c : cases) {
        recorder.errors.clear();
        EXPECT_EQ(c.register_without(engine), STATUS_INTERNAL) << c.slot;
        // Comparing the whole list also shows that one refusal reports exactly one error.
        EXPECT_EQ(recorder.errors, std::vector<std::string>{std::string("internal error: ") + c.message}) << c.slot;
    }
    EXPECT_EQ(engine->module_counts->input, 0u);
    EXPECT_EQ(engine->module_counts->output, 0u);
    EXPECT_EQ(engine->module_counts->codec, 0u);

    // The first empty slot in checking order is the one reported.
    CodecModule codec = fakes::codec_module();
    codec.query = nullptr;
    codec.decode = nullptr;
    recorder.errors.clear();
    // Both query and decode are empty here, and only query is named, so checking stops at the
    // first empty slot.
    register_codec_module(engine, &codec);
    EXPECT_EQ(last_error(), "internal error: null 'query' method");

    // Optional slots may be empty.
    InputModule input{};
    input.version = MODULE_INTERFACE_VERSION;
    const InputModule full = fakes::input_module();
    input.new_instance = full.new_instance;
    input.delete_instance = full.delete_instance;
    input.open = full.open;
    input.close = full.close;
    input.read = full.read;
    // A version and five slots are enough for an input. Getting number 0 also shows that the
    // refused attempts above used up no numbers.
    EXPECT_EQ(register_input_module(engine, &input), 0);
}

TEST_F(RegistryTest, NumbersCountUpAndLookupAsksTheNewestFirst) {
    OutputModule any = fakes::output_module();
    OutputModule wav = fakes::output_module();
    wav.probe = fakes::probe_wav;
    EXPECT_EQ(register_output_module(engine, &any), 0);
    EXPECT_EQ(register_output_module(engine, &wav), 1);
    // Registering a descriptor twice makes a second entry with its own number; duplicates are not
    // merged.
    EXPECT_EQ(register_output_module(engine, &any), 2); // the same descriptor again

    ModuleEntry *found = find_output_module(engine, -1, "out.wav");
    ASSERT_NE(found, nullptr);
    // Entries 0 and 2 accept any name and entry 1 accepts this one as well, so the answer 2 shows
    // that the newest is asked first.
    EXPECT_EQ(found->number, 2);
    EXPECT_EQ(found->reserved, 0);
    ASSERT_NE(find_output_module(engine, 1, nullptr), nullptr);
    // A lookup by number does not ask the probe, so the name may be null. Number 3 is one past the
    // last entry and finds nothing.
    EXPECT_EQ(find_output_module(engine, 1, nullptr)->descriptor.output.probe, fakes::probe_wav);
    EXPECT_EQ(find_output_module(engine, 3, nullptr), nullptr);
    EXPECT_EQ(engine->module_counts->output, 3u);

    // Entries without probe are skipped when choosing by name.
    InputModule no_probe = fakes::input_module();
    no_probe.probe = nullptr;
    InputModule wav_input = fakes::input_module();
    wav_input.probe = fakes::probe_wav;
    register_input_module(engine, &wav_input);
    register_input_module(engine, &no_probe);
    ASSERT_NE(find_input_module(engine, -1, "a.wav"), nullptr);
    // The newer entry, number 1, has no probe and is passed over, so the older one answers. For
    // "a.mp3" that one refuses, and the entry without probe does not serve as a fallback.
    EXPECT_EQ(find_input_module(engine, -1, "a.wav")->number, 0);
    EXPECT_EQ(find_input_module(engine, -1, "a.mp3"), nullptr);
}

// The file name is the same in both lookups, so only the MIME type decides: a null one is replaced
// by a type this probe accepts, while a given one is passed on and refused.
TEST_F(RegistryTest, CodecLookupOffersAudioUnknownWithoutMimeType) {
    CodecModule codec = fakes::codec_module();
    codec.probe = fakes::codec_probe_unknown_mime;
    register_codec_module(engine, &codec);
    EXPECT_NE(find_codec_module(engine, -1, nullptr, "song.mp3"), nullptr);
    EXPECT_EQ(find_codec_module(engine, -1, "audio/mpeg", "song.mp3"), nullptr);
}

TEST_F(RegistryTest, ModulesWithoutQueryGetTheDefaultAnswer) {
    InputModule input = fakes::input_module();
    input.query = nullptr;
    register_input_module(engine, &input);

    ModuleInfo info{};
    // The index carries values both ways: a device count query overwrites this 7 with 1, and a
    // device query reads it as the number of the device wanted.
    info.index = 7;
    EXPECT_EQ(query_input_module(engine, 0, &info, QUERY_IDENTITY | QUERY_DEVICE_COUNT), STATUS_OK);
    EXPECT_STREQ(info.name, "unknown module name");
    EXPECT_STREQ(info.text, "");
    EXPECT_EQ(info.index, 1);

    info = ModuleInfo{};
    info.index = 0;
    EXPECT_EQ(query_input_module(engine, 0, &info, QUERY_DEVICE), STATUS_OK);
    EXPECT_STREQ(info.name, "unknown device name");
    EXPECT_EQ(info.flags, 1u);

    info.index = 1;
    // The default answer knows a single device, index 0, so index 1 is out of range.
    EXPECT_EQ(query_input_module(engine, 0, &info, QUERY_DEVICE), STATUS_BAD_PARAMETER);
    // With the identity asked as well, the device part is not answered.
    EXPECT_EQ(query_input_module(engine, 0, &info, QUERY_IDENTITY | QUERY_DEVICE), STATUS_OK);
    EXPECT_EQ(query_input_module(engine, 5, &info, QUERY_IDENTITY), STATUS_NO_SUCH_MODULE);
    EXPECT_EQ(query_codec_module(engine, 0, &info, QUERY_IDENTITY), STATUS_NO_SUCH_MODULE);
}

// A query with -1 has no file name to offer, so the module chosen is the newest whose probe
// accepts a null name.
TEST_F(RegistryTest, QueriesByNameUseNoName) {
    OutputModule file = fakes::output_module();
    file.probe = fakes::probe_wav;
    file.query = [](ModuleInfo *info, uint32_t) -> int32_t {
        info->index = 11;
        return STATUS_OK;
    };
    OutputModule device = fakes::output_module();
    device.probe = fakes::probe_missing;
    device.query = [](ModuleInfo *info, uint32_t) -> int32_t {
        info->index = 22;
        return STATUS_OK;
    };
    register_output_module(engine, &device);
    // Registered last and therefore asked first. The 22 below thus proves that its probe refused
    // the null name, while asking for number 1 still reaches it and gives 11.
    register_output_module(engine, &file);
    ModuleInfo info{};
    EXPECT_EQ(query_output_module(engine, -1, &info, QUERY_DEVICE_COUNT), STATUS_OK);
    EXPECT_EQ(info.index, 22);
    EXPECT_EQ(query_output_module(engine, 1, &info, QUERY_DEVICE_COUNT), STATUS_OK);
    EXPECT_EQ(info.index, 11);

    CodecModule codec = fakes::codec_module();
    codec.probe = fakes::codec_probe_unknown_mime;
    register_codec_module(engine, &codec);
    info = ModuleInfo{};
    EXPECT_EQ(query_codec_module(engine, -1, &info, QUERY_BLOCK_SIZE), STATUS_OK);
    EXPECT_EQ(info.block_size, 4608u);
}

} // namespace
