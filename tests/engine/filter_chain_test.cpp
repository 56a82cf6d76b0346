/*
 * Checks how filters are inserted into, removed from and called along the chains in front of the
 * input and output modules. A call enters at the first filter, and each one either passes it to
 * node->next or, lacking that operation, is skipped, until the module is reached. The test filters
 * use the engine's Recorder as their instance and log their node id, so the order of the log shows
 * the order of the chain. The fixture starts the input first, and tests add filters to that
 * running chain.
 */
#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace {

// Filters record "<id>.<operation>" into the Recorder given through the Engine.
fakes::Recorder &recorder_of(FilterNode *node) { return *static_cast<fakes::Recorder *>(node->instance); }

// The instance is the Recorder itself, not an allocation of its own. All filters share it and are
// told apart by node id, and user_data must be set before a filter is inserted.
int32_t filter_new(void **instance, int32_t, Engine *engine) {
    *instance = engine->user_data;
    return STATUS_OK;
}

// Frees nothing, because the test owns the Recorder. It receives no node, so the entry carries no
// id.
void filter_delete(void *instance) { static_cast<fakes::Recorder *>(instance)->calls.push_back("filter.delete"); }

// Logs before passing on, so the entries run from the front of the chain to the module. Using next
// without a check relies on the module's terminal node following the last filter.
int32_t recording_read(FilterNode *node, void *buffer, uint32_t count) {
    recorder_of(node).calls.push_back(std::to_string(node->id) + ".read");
    return node->next->descriptor.input.read(node->next, buffer, count);
}

// Answers every read itself with 0xAB bytes.
int32_t rewriting_read(FilterNode *node, void *buffer, uint32_t count) {
    recorder_of(node).calls.push_back(std::to_string(node->id) + ".rewrite");
    // The rest of the chain still supplies the count and moves the input on; just the contents are
    // replaced. A zero or negative result skips the loop and is returned as it is.
    const int32_t n = node->next->descriptor.input.read(node->next, buffer, count);
    for (int32_t i = 0; i < n; ++i) {
        static_cast<uint8_t *>(buffer)[i] = 0xAB;
    }
    return n;
}

int32_t recording_write(FilterNode *node, const void *data, uint32_t bytes, uint32_t bps, uint32_t channels,
                        uint32_t rate) {
    recorder_of(node).calls.push_back(std::to_string(node->id) + ".write");
    return node->next->descriptor.output.write(node->next, data, bytes, bps, channels, rate);
}

// Sets no operation but read; the others stay empty, so calls to them pass the filter by.
InputFilter input_filter(const char *(*name)(void)) {
    InputFilter f{};
    f.version = MODULE_INTERFACE_VERSION;
    f.name = name;
    f.new_instance = filter_new;
    f.delete_instance = filter_delete;
    f.read = recording_read;
    return f;
}

const char *name_alpha() { return "alpha"; }
const char *name_beta() { return "beta"; }

class FilterChainTest : public EngineTest {
protected:
    // The engine must exist before the fakes are registered, and they must be registered before
    // the input starts. The log is cleared last, so tests begin without the opening calls.
    void SetUp() override {
        EngineTest::SetUp();
        register_fakes();
        start_input();
        recorder.calls.clear();
    }

    // Calls of one read through the input chain.
    std::string read_path() {
        // Clearing first makes the result independent of earlier calls. Each use also consumes one
        // byte of the input.
        recorder.calls.clear();
        uint8_t byte = 0;
        EXPECT_EQ(input_read(engine, &byte, 1), STATUS_OK);
        return recorder.calls_joined();
    }

    // Lists the filter ids in chain order. The callback cannot capture, so the vector travels
    // through user_data; the module's own node is not visited.
    std::vector<int32_t> ids() {
        std::vector<int32_t> seen;
        for_each_input_filter(engine, &seen, [](void *user_data, FilterNode *node) {
            static_cast<std::vector<int32_t> *>(user_data)->push_back(node->id);
        });
        return seen;
    }
};

TEST_F(FilterChainTest, EmptyChainReachesTheModule) {
    EXPECT_EQ(read_path(), "input.read");
    EXPECT_TRUE(ids().empty());
    // With no filter inserted there is nothing to select, whether by place or by id, and the
    // failed attempts must leave the module reachable.
    for (int32_t which : {FILTER_FIRST, FILTER_LAST, 1, 3}) {
        EXPECT_EQ(remove_input_filter(engine, nullptr, which), STATUS_FAILED) << which;
        EXPECT_EQ(remove_output_filter(engine, nullptr, which), STATUS_FAILED) << which;
    }
    EXPECT_EQ(remove_input_filter(engine, "alpha", FILTER_BY_NAME), STATUS_FAILED);
    EXPECT_EQ(read_path(), "input.read");
}

TEST_F(FilterChainTest, PositionZeroPutsEachFilterJustBeforeTheModule) {
    const InputFilter f = input_filter(name_alpha);
    // Insertion returns the new filter's id. The position is 0 for the end of the chain,
    // FILTER_FIRST for the front, or the id of the filter to go before.
    EXPECT_EQ(insert_input_filter(engine, &f, 0), 1);
    EXPECT_EQ(insert_input_filter(engine, &f, 0), 2);
    EXPECT_EQ(read_path(), "1.read 2.read input.read");
    EXPECT_EQ(insert_input_filter(engine, &f, FILTER_FIRST), 3);
    EXPECT_EQ(insert_input_filter(engine, &f, 5), 4); // no filter 5: goes last
    EXPECT_EQ(insert_input_filter(engine, &f, 2), 5); // just before filter 2
    // From 1 2 the chain grows to 3 1 2, then 3 1 2 4, then 3 1 5 2 4. Ids follow the order of
    // insertion, not the place in the chain.
    EXPECT_EQ(ids(), (std::vector<int32_t>{3, 1, 5, 2, 4}));
    EXPECT_EQ(read_path(), "3.read 1.read 5.read 2.read 4.read input.read");
}

TEST_F(FilterChainTest, RemovalSelectorsAndIdReuse) {
    const InputFilter alpha = input_filter(name_alpha);
    const InputFilter beta = input_filter(name_beta);
    for (int i = 0; i < 4; ++i) {
        // The third insertion is the beta filter, so it gets id 3.
        insert_input_filter(engine, i == 2 ? &beta : &alpha, 0);
    }
    ASSERT_EQ(ids(), (std::vector<int32_t>{1, 2, 3, 4}));

    recorder.calls.clear();
    // On success the result matches the id at the head of the chain after the removal, not a
    // number of filters: 1 2 4 remain here, so it is 1.
    EXPECT_EQ(remove_input_filter(engine, "beta", FILTER_BY_NAME), 1);
    EXPECT_EQ(recorder.calls_joined(), "filter.delete");
    EXPECT_EQ(ids(), (std::vector<int32_t>{1, 2, 4}));
    EXPECT_EQ(remove_input_filter(engine, "beta", FILTER_BY_NAME), STATUS_FAILED);
    EXPECT_EQ(remove_input_filter(engine, "", FILTER_BY_NAME), STATUS_FAILED);
    EXPECT_EQ(remove_input_filter(engine, nullptr, FILTER_BY_NAME), STATUS_FAILED);

    EXPECT_EQ(remove_input_filter(engine, nullptr, FILTER_FIRST), 2);
    EXPECT_EQ(ids(), (std::vector<int32_t>{2, 4}));
    // Removing 4 leaves filter 2 alone at the head, hence 2.
    EXPECT_EQ(remove_input_filter(engine, nullptr, FILTER_LAST), 2);
    EXPECT_EQ(ids(), (std::vector<int32_t>{2}));
    EXPECT_EQ(remove_input_filter(engine, nullptr, 7), STATUS_FAILED);

    // Freed ids are given out again, smallest first.
    EXPECT_EQ(insert_input_filter(engine, &alpha, FILTER_FIRST), 1);
    // Filters 1 and 2 are in use by now, so 3 is the smallest free id.
    EXPECT_EQ(insert_input_filter(engine, &alpha, FILTER_FIRST), 3);
    EXPECT_EQ(ids(), (std::vector<int32_t>{3, 1, 2}));
    // Ids below 1 select filter 1.
    EXPECT_EQ(remove_input_filter(engine, nullptr, -9), 3);
    EXPECT_EQ(ids(), (std::vector<int32_t>{3, 2}));
    EXPECT_EQ(remove_input_filter(engine, nullptr, 2), 3);
    EXPECT_EQ(remove_input_filter(engine, nullptr, 3), 0); // only the terminal node is left
    EXPECT_EQ(read_path(), "input.read");
}

// A filter with just a version and a name can be inserted, takes an id and stays out of the way of
// each call tried here.
TEST_F(FilterChainTest, AbsentOperationsPassOn) {
    InputFilter passive{};
    passive.version = MODULE_INTERFACE_VERSION;
    passive.name = name_alpha;
    ASSERT_EQ(insert_input_filter(engine, &passive, 0), 1);
    EXPECT_EQ(read_path(), "input.read");
    // The fake input returns the sum of the arguments, so 3 shows that they went through
    // unchanged.
    EXPECT_EQ(input_command(engine, 1, 1, 1), 3);
    EXPECT_EQ(input_seek(engine, 10), STATUS_OK);
    EXPECT_EQ(recorder.input_seeks, std::vector<uint32_t>{10});

    OutputFilter out{};
    out.version = MODULE_INTERFACE_VERSION;
    out.name = name_beta;
    // Output filters are numbered separately: this one gets id 1 although an input filter already
    // has it.
    ASSERT_EQ(insert_output_filter(engine, &out, 0), 1);
    start_output();
    OutputControl control{};
    EXPECT_EQ(output_inquire(engine, &control, CONTROL_VOLUME), STATUS_OK);
    // 42 is what the fake output fills in, so the inquiry passed the filter and reached the
    // module.
    EXPECT_EQ(control.volume, 42u);
    EXPECT_EQ(output_command(engine, 2, 2, 2), 8);
}

TEST_F(FilterChainTest, AReadOnlyFilterRewritesEveryBlock) {
    InputFilter rewriter{};
    rewriter.version = MODULE_INTERFACE_VERSION;
    rewriter.name = name_alpha;
    rewriter.new_instance = filter_new;
    rewriter.read = rewriting_read;
    ASSERT_EQ(insert_input_filter(engine, &rewriter, 0), 1);
    uint8_t bytes[4] = {};
    ASSERT_EQ(input_read(engine, bytes, 4), STATUS_OK);
    EXPECT_EQ(bytes[0], 0xAB);
    EXPECT_EQ(bytes[3], 0xAB);
    // The engine's position follows the bytes delivered, whether or not a filter changed them.
    EXPECT_EQ(engine->input->position, 4u);
}

// input_read_some hands over what the module has at hand; a module or a filter that
// reads only all or nothing is asked for one byte at a time, so that nothing is lost at
// the end and no filter is bypassed.
TEST_F(FilterChainTest, ReadsOfWhatIsAtHand) {
    struct Case {
        const char *name;
        bool module_reads_some;
        InputFilter filter;
        // Bytes and log expected from the first read: 7 where the partial read reaches the module,
        // 1 where a single-byte read takes its place.
        uint32_t first_got;
        const char *first_calls;
    };
    InputFilter own_read = input_filter(name_alpha);
    InputFilter passive{};
    passive.version = MODULE_INTERFACE_VERSION;
    passive.name = name_beta;
    const Case cases[] = {
        {"all-or-nothing module", false, {}, 1, "input.read"},
        {"module reading some", true, {}, 7, "input.read_some"},
        {"filter with its own read", true, own_read, 1, "1.read input.read"},
        {"filter without a read", true, passive, 7, "input.read_some"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the previous round: the input is released before another module is registered,
        // and the old filter is removed so that the next one gets id 1 again. In the first round
        // there is no filter to remove, so the result is ignored.
        input_release(engine);
        remove_input_filter(engine, nullptr, FILTER_FIRST);
        const InputModule module = c.module_reads_some ? fakes::input_module_reading_some() : fakes::input_module();
        ASSERT_GE(register_input_module(engine, &module), 0);
        // Cases written with {} have no name, which marks them as having no filter.
        if (c.filter.name != nullptr) {
            ASSERT_EQ(insert_input_filter(engine, &c.filter, FILTER_FIRST), 1);
        }
        // Ten bytes are more than the fake's limit of 7, so the partial reads take two rounds, 7
        // and 3, and the single-byte reads take ten.
        recorder.input_data.assign(10, 0x5A);
        start_input();
        recorder.calls.clear();
        uint8_t bytes[64] = {};
        uint32_t got = 0;
        ASSERT_EQ(input_read_some(engine, bytes, sizeof bytes, &got), STATUS_OK);
        EXPECT_EQ(got, c.first_got);
        EXPECT_EQ(recorder.calls_joined(), c.first_calls);
        EXPECT_EQ(bytes[got - 1], 0x5A);
        // The buffer began as zeros, so this shows that nothing was written past the reported
        // count.
        EXPECT_EQ(bytes[got], 0);
        EXPECT_EQ(engine->input->position64, got);
        uint32_t total = got;
        // The loop ends at the first status other than STATUS_OK, which must come with a count of
        // 0.
        while (input_read_some(engine, bytes, sizeof bytes, &got) == STATUS_OK) {
            total += got;
        }
        EXPECT_EQ(got, 0u) << "nothing at the end";
        EXPECT_EQ(total, 10u) << "every byte, up to the last";
        EXPECT_EQ(engine->input->position64, 10u);
    }
    // Starts at 5 to show that a refused call resets the count.
    uint32_t got = 5;
    EXPECT_EQ(input_read_some(engine, nullptr, 4, &got), STATUS_BAD_PARAMETER);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(engine->services.input_read_some(engine, nullptr, 4, nullptr), STATUS_BAD_PARAMETER);
}

TEST_F(FilterChainTest, OutputFiltersSeeTheDecodedBlocks) {
    OutputFilter out{};
    out.version = MODULE_INTERFACE_VERSION;
    out.name = name_beta;
    out.new_instance = filter_new;
    out.write = recording_write;
    ASSERT_EQ(insert_output_filter(engine, &out, FILTER_FIRST), 1);
    start_output();
    // Two channels, 44100 Hz and 16 frames; the remaining fields keep their defaults, so no input
    // is read and no escape raised.
    recorder.blocks = {{2, 44100, 16}};
    recorder.calls.clear();
    ASSERT_EQ(decode_step(engine), STATUS_OK);
    // The filter has no control operation, so output.control appears without an entry of its own,
    // while the write passes through it first.
    EXPECT_EQ(recorder.calls_joined(), "codec.decode output.control 1.write output.write");
}

TEST_F(FilterChainTest, InsertionRefusesBadDescriptors) {
    InputFilter f = input_filter(name_alpha);
    EXPECT_EQ(insert_input_filter(engine, nullptr, 0), STATUS_BAD_PARAMETER);
    EXPECT_EQ(insert_input_filter(engine, &f, -2), STATUS_BAD_PARAMETER);
    f.version = 0x40200;
    EXPECT_EQ(insert_input_filter(engine, &f, 0), STATUS_BAD_VERSION);
    // This version is accepted: the refusals that follow have other causes, and the last insertion
    // succeeds with it.
    f.version = 0x7F0403AA;
    f.name = nullptr;
    EXPECT_EQ(insert_input_filter(engine, &f, 0), STATUS_BAD_PARAMETER);
    f.name = name_alpha;
    // A failure status from new_instance must come back unchanged, and the chain must stay empty.
    f.new_instance = [](void **, int32_t, Engine *) -> int32_t { return STATUS_NO_MEMORY; };
    EXPECT_EQ(insert_input_filter(engine, &f, 0), STATUS_NO_MEMORY);
    EXPECT_TRUE(ids().empty());
    f.new_instance = filter_new;
    // Getting id 1 shows that the refused insertions used up no ids.
    EXPECT_EQ(insert_input_filter(engine, &f, 0), 1);
}

// Creates its own engine because deletion is what it tests. No module is opened, so the log holds
// just the filters' entries: two from the input chain and one from the output chain.
TEST(FilterChain, EngineDeleteDeletesEveryInsertedFilter) {
    fakes::Recorder recorder;
    Engine *engine = nullptr;
    ASSERT_EQ(engine_new(&engine), STATUS_OK);
    engine->user_data = &recorder;
    const InputFilter in = input_filter(name_alpha);
    OutputFilter out{};
    out.version = MODULE_INTERFACE_VERSION;
    out.name = name_beta;
    out.new_instance = filter_new;
    out.delete_instance = filter_delete;
    insert_input_filter(engine, &in, 0);
    insert_input_filter(engine, &in, 0);
    insert_output_filter(engine, &out, 0);
    engine_delete(engine);
    EXPECT_EQ(recorder.calls_joined(), "filter.delete filter.delete filter.delete");
}

} // namespace
