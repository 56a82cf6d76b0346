/*
 * Carries channel calls along a filter chain to the module at its end. A call enters at the head
 * node; a slot that the filter left empty holds a pass-on operation, which repeats the call on the
 * next node, until the terminal node turns it into a call on the module that the engine's channel
 * holds at that moment. Input filters that have only the older 32-bit or plain read operations get
 * narrowing versions, which route the newer calls through the filter's own function. The scheme
 * depends on each node having all its operations filled, since neighbours call them without a null
 * test.
 */
#include "engine/filter_operations.h"

#include <cstdint>
#include <limits>

#include "sotto/engine.h"

namespace {

// The terminal node's instance is the Engine; its calls go to the channel's module.
Engine *engine_of(FilterNode *node) { return static_cast<Engine *>(node->instance); }

// Looked up anew on each call, so a change of module takes effect without touching the chain. It
// is null while the channel has no module.
const InputModule *input_module(FilterNode *node) { return engine_of(node)->input->descriptor; }
void *input_instance(FilterNode *node) { return engine_of(node)->input->instance; }
const OutputModule *output_module(FilterNode *node) { return engine_of(node)->output->descriptor; }
void *output_instance(FilterNode *node) { return engine_of(node)->output->instance; }

// FilterChain::select stops before the terminal, so this name cannot select it for removal.
const char *terminal_name() { return "module"; }

// 4294967295, the highest position that a 32-bit seek can be given without losing bits.
constexpr uint64_t kLargest32 = std::numeric_limits<uint32_t>::max();

namespace input_terminal {

// The open, close and read slots are called without a null test, so an input module has to supply
// them. The operations further down are optional and are tested before use.
int32_t open(FilterNode *node) {
    const InputModule *m = input_module(node);
    return m != nullptr ? m->open(input_instance(node)) : STATUS_FAILED;
}

int32_t close(FilterNode *node) {
    const InputModule *m = input_module(node);
    return m != nullptr ? m->close(input_instance(node)) : STATUS_FAILED;
}

int32_t read(FilterNode *node, void *buffer, uint32_t count) {
    const InputModule *m = input_module(node);
    return m != nullptr ? m->read(input_instance(node), buffer, count) : STATUS_FAILED;
}

// A module without seek gives the same failure as a channel without a module.
int32_t seek(FilterNode *node, uint32_t position) {
    const InputModule *m = input_module(node);
    return m != nullptr && m->seek != nullptr ? m->seek(input_instance(node), position) : STATUS_FAILED;
}

// Without a module or the operation, the input counts as not seekable.
uint32_t seekable(FilterNode *node) {
    const InputModule *m = input_module(node);
    return m != nullptr && m->seekable != nullptr ? m->seekable(input_instance(node)) : 0;
}

// Here 0 also stands for a size that no module could tell.
uint32_t size(FilterNode *node) {
    const InputModule *m = input_module(node);
    return m != nullptr && m->size != nullptr ? m->size(input_instance(node)) : 0;
}

int32_t command(FilterNode *node, int32_t a, int32_t b, int32_t c) {
    const InputModule *m = input_module(node);
    return m != nullptr && m->command != nullptr ? m->command(input_instance(node), a, b, c) : STATUS_FAILED;
}

// A module without the 64-bit operations reaches only the first 4 GiB.
int32_t seek64(FilterNode *node, uint64_t position) {
    const InputModule *m = input_module(node);
    if (m != nullptr && m->seek64 != nullptr) {
        return m->seek64(input_instance(node), position);
    }
    // Position 4294967295 still goes to the 32-bit seek; 4294967296 fails, where a bare cast would
    // have turned it into a seek to 0.
    return position <= kLargest32 ? seek(node, static_cast<uint32_t>(position)) : STATUS_FAILED;
}

uint64_t size64(FilterNode *node) {
    const InputModule *m = input_module(node);
    // Falls back to the terminal's own 32-bit size, which handles a missing module or operation
    // and gives 0.
    return m != nullptr && m->size64 != nullptr ? m->size64(input_instance(node)) : size(node);
}

// A module without it delivers a byte at a time: its all-or-nothing read would lose
// the bytes of a larger request that runs past the end.
int32_t read_some(FilterNode *node, void *buffer, uint32_t count) {
    const InputModule *m = input_module(node);
    if (m != nullptr && m->read_some != nullptr) {
        return m->read_some(input_instance(node), buffer, count);
    }
    return read(node, buffer, 1);
}

} // namespace input_terminal

namespace output_terminal {

// As on the input side, open, close and write are required of an output module, and the remaining
// operations are optional.
int32_t open(FilterNode *node) {
    const OutputModule *m = output_module(node);
    return m != nullptr ? m->open(output_instance(node)) : STATUS_FAILED;
}

int32_t close(FilterNode *node) {
    const OutputModule *m = output_module(node);
    return m != nullptr ? m->close(output_instance(node)) : STATUS_FAILED;
}

int32_t write(FilterNode *node, const void *data, uint32_t bytes, uint32_t bytes_per_sample, uint32_t channels,
              uint32_t sample_rate) {
    const OutputModule *m = output_module(node);
    return m != nullptr ? m->write(output_instance(node), data, bytes, bytes_per_sample, channels, sample_rate)
                        : STATUS_FAILED;
}

// Null tells decode_block to decode into the engine's default buffer, provided the codec's block
// fits there.
void *get_buffer(FilterNode *node, uint32_t min_bytes) {
    const OutputModule *m = output_module(node);
    return m != nullptr && m->get_buffer != nullptr ? m->get_buffer(output_instance(node), min_bytes) : nullptr;
}

// A module without controls reports success, so that format announcements from decode_step do not
// fail on it.
int32_t control(FilterNode *node, const OutputControl *control, uint32_t mask) {
    const OutputModule *m = output_module(node);
    return m != nullptr && m->control != nullptr ? m->control(output_instance(node), control, mask) : STATUS_OK;
}

int32_t inquire(FilterNode *node, OutputControl *control, uint32_t mask) {
    const OutputModule *m = output_module(node);
    if (m != nullptr && m->inquire != nullptr) {
        return m->inquire(output_instance(node), control, mask);
    }
    // With no module to ask, fixed settings are given: two channels, levels of 100, a balance of
    // 50 and port 1. The mask is not consulted, and the other fields keep what the caller put
    // there.
    if (control == nullptr) {
        return STATUS_BAD_PARAMETER;
    }
    control->channels = 2;
    control->mixer_level = 100;
    control->volume = 100;
    control->balance = 50;
    control->port = 1;
    return STATUS_OK;
}

// On failure the caller's value is left alone here; write_frames tests the status and uses a delay
// of 0.
int32_t delay(FilterNode *node, uint32_t *delay) {
    const OutputModule *m = output_module(node);
    return m != nullptr && m->delay != nullptr ? m->delay(output_instance(node), delay) : STATUS_FAILED;
}

uint32_t capabilities(FilterNode *node) {
    const OutputModule *m = output_module(node);
    return m != nullptr && m->capabilities != nullptr ? m->capabilities(output_instance(node))
                                                      : OUTPUT_DEFAULT_CAPABILITIES;
}

int32_t command(FilterNode *node, int32_t a, int32_t b, int32_t c) {
    const OutputModule *m = output_module(node);
    return m != nullptr && m->command != nullptr ? m->command(output_instance(node), a, b, c) : STATUS_FAILED;
}

} // namespace output_terminal

// Pass-on operations: the same call on the next node toward the module.
namespace input_pass_on {

// These rely on two rules. An inserted node has a next node, because the terminal ends the chain,
// and that node's slots are filled. The call hands over node->next, not node, so the receiver
// finds its own instance and its own successor.
int32_t open(FilterNode *node) { return node->next->descriptor.input.open(node->next); }
int32_t close(FilterNode *node) { return node->next->descriptor.input.close(node->next); }
int32_t read(FilterNode *node, void *buffer, uint32_t count) {
    return node->next->descriptor.input.read(node->next, buffer, count);
}
int32_t seek(FilterNode *node, uint32_t position) { return node->next->descriptor.input.seek(node->next, position); }
uint32_t seekable(FilterNode *node) { return node->next->descriptor.input.seekable(node->next); }
uint32_t size(FilterNode *node) { return node->next->descriptor.input.size(node->next); }

// Keeps the full 64-bit position, so a filter that does not deal with seeking puts no 4 GiB limit
// on the nodes behind it.
int32_t seek64(FilterNode *node, uint64_t position) {
    return node->next->descriptor.input.seek64(node->next, position);
}

uint64_t size64(FilterNode *node) { return node->next->descriptor.input.size64(node->next); }
int32_t read_some(FilterNode *node, void *buffer, uint32_t count) {
    return node->next->descriptor.input.read_some(node->next, buffer, count);
}
int32_t command(FilterNode *node, int32_t a, int32_t b, int32_t c) {
    return node->next->descriptor.input.command(node->next, a, b, c);
}

} // namespace input_pass_on

// For a filter with its own 32-bit seek or size but not the 64-bit one, or its own
// read but not read_some: its own operation, so that it still sees every call.
namespace input_narrowing {

// Calls the node's own seek, not the next node's. Position 5000000000 is refused here, even if the
// module could reach it; cut to 32 bits it would land at 705032704.
int32_t seek64(FilterNode *node, uint64_t position) {
    return position <= kLargest32 ? node->descriptor.input.seek(node, static_cast<uint32_t>(position)) : STATUS_FAILED;
}

// The filter's own answer, widened; a 64-bit size known further down the chain is not asked for.
uint64_t size64(FilterNode *node) { return node->descriptor.input.size(node); }

// Asks for one byte for the same reason as the terminal's read_some: a larger all-or-nothing read
// could lose the bytes before the end.
int32_t read_some(FilterNode *node, void *buffer, uint32_t) { return node->descriptor.input.read(node, buffer, 1); }

} // namespace input_narrowing

namespace output_pass_on {

// The same rules hold as for the input side: a next node exists and its slots are filled.
int32_t open(FilterNode *node) { return node->next->descriptor.output.open(node->next); }
int32_t close(FilterNode *node) { return node->next->descriptor.output.close(node->next); }
int32_t write(FilterNode *node, const void *data, uint32_t bytes, uint32_t bytes_per_sample, uint32_t channels,
              uint32_t sample_rate) {
    return node->next->descriptor.output.write(node->next, data, bytes, bytes_per_sample, channels, sample_rate);
}
// The buffer comes from further down the chain, so a filter without this operation leaves the
// choice to the nodes behind it.
void *get_buffer(FilterNode *node, uint32_t min_bytes) {
    return node->next->descriptor.output.get_buffer(node->next, min_bytes);
}
int32_t control(FilterNode *node, const OutputControl *control, uint32_t mask) {
    return node->next->descriptor.output.control(node->next, control, mask);
}
int32_t inquire(FilterNode *node, OutputControl *control, uint32_t mask) {
    return node->next->descriptor.output.inquire(node->next, control, mask);
}
int32_t delay(FilterNode *node, uint32_t *delay) { return node->next->descriptor.output.delay(node->next, delay); }
uint32_t capabilities(FilterNode *node) { return node->next->descriptor.output.capabilities(node->next); }
int32_t command(FilterNode *node, int32_t a, int32_t b, int32_t c) {
    return node->next->descriptor.output.command(node->next, a, b, c);
}

} // namespace output_pass_on

// Leaves a slot the filter has set untouched. Both arguments must deduce the same function pointer
// type, so an operation with the wrong signature does not compile.
template <typename Slot> void fill(Slot &slot, Slot pass_on) {
    if (slot == nullptr) {
        slot = pass_on;
    }
}

} // namespace

namespace sotto {

// All operations are set, because pass-on calls do not test for null. The new and delete slots
// stay null: the terminal's instance is the engine, which the chain must not create or delete.
InputFilter input_terminal_descriptor() noexcept {
    InputFilter d{};
    d.version = MODULE_INTERFACE_VERSION;
    d.name = terminal_name;
    d.open = input_terminal::open;
    d.close = input_terminal::close;
    d.read = input_terminal::read;
    d.seek = input_terminal::seek;
    d.seekable = input_terminal::seekable;
    d.size = input_terminal::size;
    d.command = input_terminal::command;
    d.seek64 = input_terminal::seek64;
    d.size64 = input_terminal::size64;
    d.read_some = input_terminal::read_some;
    return d;
}

// Complete for the same reason as the input terminal, again with no new or delete slot.
OutputFilter output_terminal_descriptor() noexcept {
    OutputFilter d{};
    d.version = MODULE_INTERFACE_VERSION;
    d.name = terminal_name;
    d.open = output_terminal::open;
    d.close = output_terminal::close;
    d.write = output_terminal::write;
    d.get_buffer = output_terminal::get_buffer;
    d.control = output_terminal::control;
    d.inquire = output_terminal::inquire;
    d.delay = output_terminal::delay;
    d.capabilities = output_terminal::capabilities;
    d.command = output_terminal::command;
    return d;
}

void fill_pass_on(InputFilter &f) noexcept {
    // These three come first because they test whether the filter brought its own seek, size and
    // read. Once the plain slots below are filled, those tests would be true for each filter, and
    // a filter without seek would get the narrowing seek64 and lose positions past 4 GiB. For
    // example, a filter with only read gets the narrowing read_some but the pass-on seek64 and
    // size64.
    fill(f.seek64, f.seek != nullptr ? input_narrowing::seek64 : input_pass_on::seek64);
    fill(f.size64, f.size != nullptr ? input_narrowing::size64 : input_pass_on::size64);
    fill(f.read_some, f.read != nullptr ? input_narrowing::read_some : input_pass_on::read_some);
    fill(f.open, input_pass_on::open);
    fill(f.close, input_pass_on::close);
    fill(f.read, input_pass_on::read);
    fill(f.seek, input_pass_on::seek);
    fill(f.seekable, input_pass_on::seekable);
    fill(f.size, input_pass_on::size);
    fill(f.command, input_pass_on::command);
}

// No output slot is chosen by looking at another one, so the order is free here. Name, new and
// delete are not filled: they concern the filter itself and have nothing to pass on.
void fill_pass_on(OutputFilter &f) noexcept {
    fill(f.open, output_pass_on::open);
    fill(f.close, output_pass_on::close);
    fill(f.write, output_pass_on::write);
    fill(f.get_buffer, output_pass_on::get_buffer);
    fill(f.control, output_pass_on::control);
    fill(f.inquire, output_pass_on::inquire);
    fill(f.delay, output_pass_on::delay);
    fill(f.capabilities, output_pass_on::capabilities);
    fill(f.command, output_pass_on::command);
}

} // namespace sotto
