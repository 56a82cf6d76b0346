// The input channel: the input module instance for the current stream, its start and
// stop (which also select and tell the codec), and the read and seek services.
#include <cmath>

#include "engine/channel_instance.h"
#include "engine/engine_core.h"
#include "engine/input_restart.h"
#include "engine/play_step.h"
#include "engine/stream_position.h"

namespace {

// Module number that asks for a choice by name. It cannot clash with a real number, since a
// registry numbers its modules from 0 upwards.
constexpr int32_t kByName = -1;

InputFilter &chain_of(FilterNode *node) { return node->descriptor.input; }

// Wipes progress, format, duration and elapsed time but keeps the property list itself: its
// pointer is saved across the assignment, which would otherwise null it, and the list is then
// emptied in place.
void reset_stream_info(Engine *engine) {
    StreamInfo &stream = *engine->stream;
    PropertyList *properties = stream.info.properties;
    stream = StreamInfo{};
    stream.info.properties = properties;
    property_list_clear(properties);
}

// Puts the input back to knowing nothing about its stream. Size 0 stands for an unknown size:
// input_start asks the chain for one while it is 0, and input_seek64 refuses to seek.
void reset_input_position(InputChannel &input) {
    input.capabilities = 0;
    sotto::set_input_size(input, 0);
    sotto::set_input_position(input, 0);
    input.mime_type = "unknown";
}

constexpr sotto::ChannelReports input_reports{"null input module", "null input instance", "input not open",
                                              "input not closed"};

// NaN and values below 0 become 0, values above 1 become 1.
float clamp_fraction(float fraction) {
    // Written as a negated test so that NaN is caught too: each comparison with NaN is false, so
    // `fraction <= 0.0f` would let it through.
    if (!(fraction > 0.0f)) {
        return 0.0f;
    }
    return fraction > 1.0f ? 1.0f : fraction;
}

// Tells the selected codec that the stream starts, and lets it scan a seekable one.
int32_t start_codec(Engine *engine) {
    const InputChannel &input = *engine->input;
    const CodecChannel &codec = *engine->codec;
    // `start` is optional, but when present its failure ends the whole start. It runs before
    // `scan`, so the codec knows the stream's type and name by then.
    if (codec.descriptor->start != nullptr) {
        if (const int32_t status = codec.descriptor->start(codec.instance, input.mime_type, input.name);
            status != STATUS_OK) {
            return status;
        }
    }
    // The result of `scan` is not looked at; a codec that learns nothing from it still plays. It
    // gets the stream's info to work on, and is skipped for an input that cannot seek.
    if ((input.capabilities & INPUT_SEEKABLE) && codec.descriptor->scan != nullptr) {
        codec.descriptor->scan(codec.instance, &engine->stream->info);
    }
    return STATUS_OK;
}

} // namespace

namespace sotto {

// Seeks the chain directly instead of calling input_seek64, which would also need a known size,
// call codec_seek and rewrite progress and elapsed time. The stream's info and properties are
// kept, unlike in input_start. If the seek fails, the codec stays stopped and the recorded
// position is unchanged.
int32_t restart_input(Engine *engine) {
    InputChannel &input = *engine->input;
    if (input.state != 1 || !(input.capabilities & INPUT_SEEKABLE) || !codec_selected(engine)) {
        return STATUS_FAILED;
    }
    const CodecChannel &codec = *engine->codec;
    if (codec.descriptor->stop != nullptr) {
        codec.descriptor->stop(codec.instance);
    }
    FilterNode *head = input_head(engine);
    if (const int32_t status = chain_of(head).seek64(head, 0); status != STATUS_OK) {
        return status;
    }
    set_input_position(input, 0);
    return start_codec(engine);
}

} // namespace sotto

extern "C" {

// State 0 is an input that is not started and 1 a started one. input_start sets 1 once the chain
// has opened, and input_stop sets 0 again.
int32_t input_check_state(Engine *engine, uint32_t wanted) {
    if (!sotto::engine_usable(engine)) {
        return STATUS_BAD_PARAMETER;
    }
    return sotto::check_channel_state(engine, *engine->input, input_reports, wanted);
}

int32_t input_open(Engine *engine, const char *name, int32_t module_number) {
    if (!sotto::engine_usable(engine)) {
        return STATUS_BAD_PARAMETER;
    }
    // Replaced before the lookup, so that the probes and the new instance are handed a string and
    // not null.
    if (name == nullptr) {
        name = "";
    }
    ModuleEntry *entry = find_input_module(engine, module_number, name);
    if (entry == nullptr) {
        // The status tells the two lookups apart: no module accepted the name, or no module has
        // that number.
        return module_number == kByName ? STATUS_NO_INPUT_MODULE : STATUS_NO_SUCH_MODULE;
    }
    return sotto::replace_instance(engine, *engine->input, entry, &entry->descriptor.input, name, input_release);
}

int32_t input_release(Engine *engine) {
    if (!sotto::engine_usable(engine)) {
        return STATUS_BAD_PARAMETER;
    }
    return sotto::release_instance(engine, *engine->input, input_reports, input_stop);
}

// Takes an opened input from state 0 to 1: clears what is left of the last stream, opens the
// chain, learns size and capabilities, then selects and starts the codec and last the play
// controls. The clearing has to come before `open`, because what `open` records about the new
// stream must survive.
int32_t input_start(Engine *engine) {
    if (const int32_t status = input_check_state(engine, 0); status != STATUS_OK) {
        return status;
    }
    InputChannel &input = *engine->input;
    reset_stream_info(engine);
    reset_input_position(input);
    FilterNode *head = sotto::input_head(engine);
    const int32_t opened = chain_of(head).open(head);
    // The state is still 0 here, so there is nothing for input_stop to undo.
    if (opened != STATUS_OK) {
        return opened;
    }
    // Set before the codec is selected and started, since input_read, input_read_some and
    // input_seek64 refuse to work in state 0 and the codec may read while it starts. input_stop
    // below needs state 1 as well.
    input.state = 1;
    // A size already recorded while opening is kept; the chain is asked when none was.
    if (input.size64 == 0) {
        sotto::set_input_size(input, chain_of(head).size64(head));
    }
    input.capabilities = chain_of(head).seekable(head);

    int32_t status = select_codec(engine);
    if (status == STATUS_OK) {
        status = start_codec(engine);
    }
    if (status == STATUS_OK) {
        status = sotto::start_play_controls(engine);
    }
    // Undoes the open through the normal stop. The status of input_stop is dropped so that the
    // caller sees the failure that caused it.
    if (status != STATUS_OK) {
        input_stop(engine);
        return status;
    }
    return STATUS_OK;
}

// Needs state 1, so a second stop is answered by the state check. The input goes to state 0 and
// the codec is stopped whatever `close` returns; that result is kept and returned at the end.
int32_t input_stop(Engine *engine) {
    if (const int32_t status = input_check_state(engine, 1); status != STATUS_OK) {
        return status;
    }
    sotto::stop_play_controls(engine);
    reset_input_position(*engine->input);
    FilterNode *head = sotto::input_head(engine);
    const int32_t closed = chain_of(head).close(head);
    engine->input->state = 0;
    // By now the state is 0, so a codec that tries to read or seek from its `stop` is turned away
    // by the state check instead of reaching the closed chain.
    const CodecChannel &codec = *engine->codec;
    if (sotto::codec_selected(engine) && codec.descriptor->stop != nullptr) {
        codec.descriptor->stop(codec.instance);
    }
    return closed;
}

// Turns the chain's answer into a status: a positive count becomes STATUS_OK and moves the
// position on by that many bytes, 0 becomes STATUS_END_OF_INPUT, and a negative value is passed on
// as the error.
int32_t input_read(Engine *engine, void *buffer, uint32_t count) {
    if (const int32_t status = input_check_state(engine, 1); status != STATUS_OK) {
        return status;
    }
    FilterNode *head = sotto::input_head(engine);
    const int32_t n = chain_of(head).read(head, buffer, count);
    if (n > 0) {
        InputChannel &input = *engine->input;
        sotto::set_input_position(input, input.position64 + static_cast<uint32_t>(n));
        return STATUS_OK;
    }
    return n == 0 ? STATUS_END_OF_INPUT : n;
}

int32_t input_read_some(Engine *engine, void *buffer, uint32_t count, uint32_t *got) {
    if (got == nullptr) {
        return STATUS_BAD_PARAMETER;
    }
    *got = 0;
    if (const int32_t status = input_check_state(engine, 1); status != STATUS_OK) {
        return status;
    }
    // The chain reports its count as an int32_t, so a larger request could not be answered. The
    // limit also keeps the casts of `count` below from turning negative.
    if (buffer == nullptr || count == 0 || count > static_cast<uint32_t>(INT32_MAX)) {
        return STATUS_BAD_PARAMETER;
    }
    FilterNode *head = sotto::input_head(engine);
    const int32_t n = chain_of(head).read_some(head, buffer, count);
    // A count above the request is cut down to it: with `count` 100 and an answer of 120, `*got`
    // and the position both grow by 100.
    if (n > 0) {
        InputChannel &input = *engine->input;
        *got = static_cast<uint32_t>(n < static_cast<int32_t>(count) ? n : static_cast<int32_t>(count));
        sotto::set_input_position(input, input.position64 + *got);
        return STATUS_OK;
    }
    return n == 0 ? STATUS_END_OF_INPUT : n;
}

int32_t input_seek(Engine *engine, uint32_t position) { return input_seek64(engine, position); }

// Moves to a byte position and brings the position, progress, elapsed time and codec along before
// the chain itself seeks; the chain's status is the result. Refused for an input without
// INPUT_SEEKABLE or with size 0, which would be the divisor below.
int32_t input_seek64(Engine *engine, uint64_t position) {
    if (const int32_t status = input_check_state(engine, 1); status != STATUS_OK) {
        return status;
    }
    InputChannel &input = *engine->input;
    if (!(input.capabilities & INPUT_SEEKABLE) || input.size64 == 0) {
        return STATUS_FAILED;
    }
    // The size itself is allowed and means the end of the stream.
    if (position > input.size64) {
        position = input.size64;
    }
    sotto::set_input_position(input, position);

    StreamInfo &stream = *engine->stream;
    // Divided as doubles because a float has 24 significant bits, too few for exact byte positions
    // past 16 MiB. A progress of 0.25 in a stream of 200000 ms gives 200000 * 0.25 * 0.001 = 50
    // seconds elapsed.
    stream.progress = sotto::codec_byte_fraction(
        engine, position, static_cast<float>(static_cast<double>(position) / static_cast<double>(input.size64)));
    const double seconds = static_cast<double>(stream.info.duration_ms) * stream.progress * 0.001;
    split_seconds(static_cast<float>(seconds), &stream.elapsed);
    sotto::codec_seek(engine, position);
    FilterNode *head = sotto::input_head(engine);
    return chain_of(head).seek64(head, position);
}

// Takes a fraction of the playing time. A codec that can map time to bytes changes it into a
// fraction of the size; without one, the two are taken as equal. For a size of 1000, time fraction
// 0.5 mapped to 0.4 seeks to byte 400. The state check is left to input_seek64.
int32_t input_seek_fraction(Engine *engine, float fraction) {
    if (!sotto::engine_usable(engine)) {
        return STATUS_BAD_PARAMETER;
    }
    fraction = clamp_fraction(fraction);
    const CodecChannel &codec = *engine->codec;
    if (sotto::codec_selected(engine) && codec.descriptor->time_to_byte_fraction != nullptr) {
        // The codec's answer is clamped as well, because converting a negative or NaN target to
        // uint64_t is undefined.
        fraction = clamp_fraction(codec.descriptor->time_to_byte_fraction(codec.instance, fraction));
    }
    const double target = std::trunc(static_cast<double>(engine->input->size64) * fraction);
    return input_seek64(engine, static_cast<uint64_t>(target));
}

int32_t input_seek_seconds(Engine *engine, float seconds) {
    if (!sotto::engine_usable(engine)) {
        return STATUS_BAD_PARAMETER;
    }
    if (seconds < 0.0f) {
        seconds = 0.0f;
    }
    const uint32_t duration_ms = engine->stream->info.duration_ms;
    // With no known duration there is nothing to divide by, so the seek goes to the start.
    // Otherwise 30 seconds of 120000 ms give 30 * 1000 / 120000 = 0.25, and a time past the end is
    // clamped to 1 by input_seek_fraction.
    if (duration_ms == 0) {
        return input_seek_fraction(engine, 0.0f);
    }
    return input_seek_fraction(engine, static_cast<float>(seconds * 1000.0 / duration_ms));
}

int32_t input_seek_time(Engine *engine, const ElapsedTime *time) {
    if (time == nullptr) {
        return STATUS_BAD_PARAMETER;
    }
    return input_seek_seconds(engine, time_to_seconds(time));
}

// Asks for an instance but not for a started input, so a command reaches the chain in state 0 as
// well as in state 1.
int32_t input_command(Engine *engine, int32_t a, int32_t b, int32_t c) {
    if (!sotto::engine_usable(engine)) {
        return STATUS_BAD_PARAMETER;
    }
    if (engine->input->instance == nullptr) {
        return STATUS_INTERNAL;
    }
    FilterNode *head = sotto::input_head(engine);
    return chain_of(head).command(head, a, b, c);
}

} // extern "C"
