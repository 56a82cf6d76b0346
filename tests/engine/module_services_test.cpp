/*
 * Calls the engine through its services table, the set of function pointers offered to modules.
 * Stream properties and engine properties are two separate lists: changing the first marks the
 * stream info as changed, while changing the second notifies watchers. The input services act on
 * the engine's open input and go through the same state checks as the direct calls, so they need
 * input_open and input_start first.
 */
#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace {

using ServicesTest = EngineTest;

// The flag is raised whether or not the list changed, so a set flag means that metadata may
// differ, not that it does.
TEST_F(ServicesTest, StreamSettersFlagMetadataEvenWhenTheyFail) {
    const ModuleServices &s = engine->services;
    engine->stream->info.changes = 0;
    EXPECT_EQ(s.stream_set_string(engine, nullptr, "x"), STATUS_BAD_PARAMETER);
    EXPECT_EQ(engine->stream->info.changes, INFO_METADATA_CHANGED);

    engine->stream->info.changes = 0;
    EXPECT_EQ(s.stream_remove(engine, "missing"), STATUS_NO_PROPERTY);
    EXPECT_EQ(engine->stream->info.changes, INFO_METADATA_CHANGED);

    engine->stream->info.changes = INFO_TYPE_CHANGED;
    EXPECT_EQ(s.stream_set_integer(engine, "id3/genre", 17), STATUS_OK);
    // The metadata bit is added to those already set; a pending type change must not be lost.
    EXPECT_EQ(engine->stream->info.changes, INFO_TYPE_CHANGED | INFO_METADATA_CHANGED);
}

TEST_F(ServicesTest, StreamGettersReadTheStreamListWithoutFlagging) {
    const ModuleServices &s = engine->services;
    ASSERT_EQ(s.stream_set_integer(engine, "id3/genre", 17), STATUS_OK);
    ASSERT_EQ(s.stream_set_string(engine, "id3/title", "Song"), STATUS_OK);
    // The two setters above raised the flag, so it is cleared to show that the getters leave it
    // alone.
    engine->stream->info.changes = 0;

    int32_t genre = 0;
    EXPECT_EQ(s.stream_get_integer(engine, "id3/genre", &genre), STATUS_OK);
    EXPECT_EQ(genre, 17);
    // The title is a string, and asking for it as an integer fails instead of converting it.
    EXPECT_EQ(s.stream_get_integer(engine, "id3/title", &genre), STATUS_WRONG_KIND);
    char title[8];
    EXPECT_EQ(s.stream_get_string(engine, "id3/title", title), STATUS_OK);
    EXPECT_STREQ(title, "Song");
    EXPECT_EQ(engine->stream->info.changes, 0u);

    // The stream list is the StreamInfo's, not the engine-wide one.
    EXPECT_EQ(property_get_integer(engine->stream->info.properties, "id3/genre", &genre), STATUS_OK);
    EXPECT_EQ(s.engine_get_integer(engine, "id3/genre", &genre), STATUS_NO_PROPERTY);
    EXPECT_EQ(s.stream_remove(engine, "id3/genre"), STATUS_OK);
    EXPECT_EQ(s.stream_get_integer(engine, "id3/genre", &genre), STATUS_NO_PROPERTY);
}

TEST_F(ServicesTest, EngineWatchersSeeSetsAndRemovals) {
    const ModuleServices &s = engine->services;
    struct Seen {
        std::vector<std::string> events;
    } seen;
    // Has no captures, so it can serve as a plain callback, and it finds its list through
    // user_data. A null value means the property was removed. The cast to int32_t holds because
    // this test stores only integers under the watched name.
    auto watcher = [](void *user_data, const char *name, const void *value) {
        auto *out = static_cast<Seen *>(user_data);
        out->events.push_back(std::string(name) + (value != nullptr
                                                       ? "=" + std::to_string(*static_cast<const int32_t *>(value))
                                                       : " removed"));
    };
    PropertyWatcher *handle = nullptr;
    ASSERT_EQ(s.engine_watch(engine, "OUTPUT.WAVE.PLAYBACK-RATE", &seen, watcher, &handle), STATUS_OK);
    EXPECT_EQ(s.engine_set_integer(engine, "OUTPUT.WAVE.PLAYBACK-RATE", 120), STATUS_OK);
    EXPECT_EQ(s.engine_remove(engine, "OUTPUT.WAVE.PLAYBACK-RATE"), STATUS_OK);
    EXPECT_EQ(seen.events,
              (std::vector<std::string>{"OUTPUT.WAVE.PLAYBACK-RATE=120", "OUTPUT.WAVE.PLAYBACK-RATE removed"}));
    EXPECT_EQ(engine->stream->info.changes, 0u);

    EXPECT_EQ(s.engine_unwatch(engine, handle), STATUS_OK);
    // The handle is used up by the first unwatch, so a second one fails. The set that follows
    // succeeds but adds no event.
    EXPECT_EQ(s.engine_unwatch(engine, handle), STATUS_FAILED);
    EXPECT_EQ(s.engine_set_integer(engine, "OUTPUT.WAVE.PLAYBACK-RATE", 90), STATUS_OK);
    EXPECT_EQ(seen.events.size(), 2u);

    EXPECT_EQ(s.engine_set_string(engine, "host/key", "v"), STATUS_OK);
    char text[4];
    EXPECT_EQ(s.engine_get_string(engine, "host/key", text), STATUS_OK);
    EXPECT_STREQ(text, "v");
    // The services and engine_properties work on the same list, so a value stored through one is
    // visible through the other.
    EXPECT_EQ(property_get_string(engine_properties(engine), "host/key", text), STATUS_OK);
}

TEST_F(ServicesTest, InputServicesNeedAStartedInput) {
    register_fakes();
    const ModuleServices &s = engine->services;
    // The message depends on how far the input has come: no module before input_open, not open
    // between input_open and input_start.
    EXPECT_EQ(s.codec_reset(engine), STATUS_INTERNAL);
    EXPECT_EQ(last_error(), "internal error: null input module");
    ASSERT_EQ(input_open(engine, "a.mp3", -1), STATUS_OK);
    EXPECT_EQ(s.codec_reset(engine), STATUS_INTERNAL);
    EXPECT_EQ(last_error(), "internal error: input not open");

    ASSERT_EQ(input_start(engine), STATUS_OK);
    recorder.calls.clear();
    EXPECT_EQ(s.codec_reset(engine), STATUS_OK);
    uint8_t bytes[4];
    EXPECT_EQ(s.input_read(engine, bytes, 4), STATUS_OK);
    EXPECT_EQ(s.input_seek(engine, 100), STATUS_OK);
    // The seek succeeds but adds nothing to this call log, so only the reset and the read show up.
    EXPECT_EQ(recorder.calls_joined(), "codec.reset input.read");
    // Seeks are absolute: the 4 bytes read before do not add to the 100.
    EXPECT_EQ(engine->input->position, 100u);
}

} // namespace
