// The output channel: the output module instance, its start and stop, and the write,
// control and inquire requests passed to it.
#include "engine/channel_instance.h"
#include "engine/engine_core.h"
#include "engine/report.h"

namespace {

// Selects the module by name in output_open. The number itself still goes to find_output_module;
// here it only decides which status a failed lookup returns.
constexpr int32_t kByName = -1;

// The output functions of one node. Each of them takes its node as the first argument, so the
// table and the node passed to it must belong together, as with head in the calls below.
OutputFilter &chain_of(FilterNode *node) { return node->descriptor.output; }

constexpr sotto::ChannelReports output_reports{"null output module", "null output instance", "output not open",
                                               "output not closed"};

} // namespace

extern "C" {

// The gate in front of start, stop, control and inquire: start asks for state 0, the other three
// for state 1. Any status but STATUS_OK ends the request before the module is called.
int32_t output_check_state(Engine *engine, uint32_t wanted) {
    if (!sotto::engine_usable(engine)) {
        return STATUS_BAD_PARAMETER;
    }
    return sotto::check_channel_state(engine, *engine->output, output_reports, wanted);
}

int32_t output_open(Engine *engine, const char *name, int32_t module_number) {
    if (!sotto::engine_usable(engine)) {
        return STATUS_BAD_PARAMETER;
    }
    // From here on the lookup and the new instance both get a text, even when the caller names
    // nothing.
    if (name == nullptr) {
        name = "";
    }
    ModuleEntry *entry = find_output_module(engine, module_number, name);
    if (entry == nullptr) {
        // A failed lookup with -1 gives STATUS_NO_OUTPUT_MODULE, with any other number, such as 3,
        // STATUS_NO_SUCH_MODULE.
        return module_number == kByName ? STATUS_NO_OUTPUT_MODULE : STATUS_NO_SUCH_MODULE;
    }
    return sotto::replace_instance(engine, *engine->output, entry, &entry->descriptor.output, name, output_release);
}

int32_t output_release(Engine *engine) {
    if (!sotto::engine_usable(engine)) {
        return STATUS_BAD_PARAMETER;
    }
    return sotto::release_instance(engine, *engine->output, output_reports, output_stop);
}

int32_t output_start(Engine *engine) {
    if (const int32_t status = output_check_state(engine, 0); status != STATUS_OK) {
        return status;
    }
    FilterNode *head = sotto::output_head(engine);
    // The chain opens before any field of the engine is changed here, so after a failed open the
    // channel still counts as stopped and start may be called again.
    const int32_t opened = chain_of(head).open(head);
    if (opened != STATUS_OK) {
        return opened;
    }
    // A zero format makes the first decoded block count as a format change.
    PcmBlock &pcm = *engine->pcm;
    pcm.channels = 0;
    pcm.bytes_per_sample = 0;
    pcm.sample_rate = 0;
    engine->output->capabilities = chain_of(head).capabilities(head);
    // Set only after the open succeeded; until then write, stop, control and inquire are turned
    // away.
    engine->output->state = 1;
    return STATUS_OK;
}

int32_t output_stop(Engine *engine) {
    if (const int32_t status = output_check_state(engine, 1); status != STATUS_OK) {
        return status;
    }
    // The channel is marked as stopped before the close, so it counts as stopped even when the
    // close fails. The close's status still goes to the caller.
    engine->output->capabilities = 0;
    engine->output->state = 0;
    FilterNode *head = sotto::output_head(engine);
    return chain_of(head).close(head);
}

int32_t output_write(Engine *engine, const void *data, uint32_t bytes, uint32_t bytes_per_sample, uint32_t channels,
                     uint32_t sample_rate) {
    if (!sotto::engine_usable(engine)) {
        return STATUS_BAD_PARAMETER;
    }
    // Compares the state directly instead of through output_check_state: a write to a stopped
    // output gets plain STATUS_INTERNAL.
    if (engine->output->state != 1) {
        return STATUS_INTERNAL;
    }
    FilterNode *head = sotto::output_head(engine);
    return chain_of(head).write(head, data, bytes, bytes_per_sample, channels, sample_rate);
}

int32_t output_control(Engine *engine, const OutputControl *control, uint32_t mask) {
    if (const int32_t status = output_check_state(engine, 1); status != STATUS_OK) {
        return status;
    }
    FilterNode *head = sotto::output_head(engine);
    return chain_of(head).control(head, control, mask);
}

int32_t output_inquire(Engine *engine, OutputControl *control, uint32_t mask) {
    if (const int32_t status = output_check_state(engine, 1); status != STATUS_OK) {
        return status;
    }
    // Tested after the state, so a null block on a stopped output gets the state's status, not
    // this report.
    if (control == nullptr) {
        return sotto::report_internal(engine, "null control block");
    }
    FilterNode *head = sotto::output_head(engine);
    return chain_of(head).inquire(head, control, mask);
}

int32_t output_command(Engine *engine, int32_t a, int32_t b, int32_t c) {
    if (!sotto::engine_usable(engine)) {
        return STATUS_BAD_PARAMETER;
    }
    // Needs an instance but not a started output, so a command can also be sent between
    // output_open and output_start.
    if (engine->output->instance == nullptr) {
        return STATUS_INTERNAL;
    }
    FilterNode *head = sotto::output_head(engine);
    return chain_of(head).command(head, a, b, c);
}

} // extern "C"
