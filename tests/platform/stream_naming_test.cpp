// The names a sound server shows for the player's streams, and the property lists in
// libpulse's text form that a caller may give them in.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "platform/proplist_text.h"
#include "platform/stream_naming.h"

namespace sotto::platform {
namespace {

TEST(ProplistText, ValueOfAKey) {
    // What libpulse itself makes of each list.
    const struct {
        const char *list;
        // No value means that the key is absent, its value is binary or the list is malformed. An
        // empty quoted value is different: it is present and gives an empty string. When the key
        // comes twice the last one counts, so `one` followed by `two` gives `two`.
        std::optional<std::string> value;
    } cases[] = {
        {"application.name=a", "a"},
        {"x=1 application.name='b c' y=2", "b c"},
        {R"(application.name="d\"e")", "d\"e"},
        {R"(application.name='f\'g')", "f'g"},
        {"  application.name = z ", "z"},
        {"application.name=q=r", "q=r"},
        {"application.name=''", ""},
        {"a=1 application.name=one application.name=two", "two"},
        {"media.role=event", std::nullopt},
        {"application.namex=1 xapplication.name=2", std::nullopt},
        {"application.name=hex:414243", std::nullopt}, // binary, not a text
        {"", std::nullopt},
        // Malformed lists, which libpulse drops whole.
        {"application.name=", std::nullopt},
        {R"(application.name="unterminated)", std::nullopt},
        {R"(application.name=a\ b)", std::nullopt},
        {"application.name=a media.role", std::nullopt},
        {"=x application.name=a", std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(proplist_text_value(c.list, "application.name"), c.value) << c.list;
    }
}

// Null, the empty string and "-" all count as standard input. A path that ends in a slash has
// nothing after it to show, so "dir/" comes back whole and not as an empty name.
TEST(StreamNaming, MediaNameIsTheBaseNameOrStandardInput) {
    const struct {
        const char *stream;
        const char *media;
    } cases[] = {
        {"song.mp3", "song.mp3"},   {"/music/a b/song.mp3", "song.mp3"},
        {"./clip.wav", "clip.wav"}, {"-", "standard input"},
        {"", "standard input"},     {nullptr, "standard input"},
        {"dir/", "dir/"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(stream_media_name(c.stream), c.media) << (c.stream ? c.stream : "(null)");
    }
}

// The cases fix the order of precedence: the PULSE_PROP_OVERRIDE list,
// PULSE_PROP_OVERRIDE_application.name, PULSE_PROP_application.name, the PULSE_PROP list, then
// "sotto". A list that lacks the key or is malformed does not end the search; the next source is
// asked.
TEST(StreamNaming, CallersApplicationNameWins) {
    using Environment = std::map<std::string, std::string>;
    const struct {
        Environment environment;
        const char *name;
    } cases[] = {
        {{}, "sotto"},
        {{{"PULSE_PROP", "media.role=event"}}, "sotto"},
        {{{"PULSE_PROP", "media.role=event application.name='My Tool'"}}, "My Tool"},
        {{{"PULSE_PROP_application.name", "tool"}, {"PULSE_PROP", "application.name=other"}}, "tool"},
        {{{"PULSE_PROP_OVERRIDE_application.name", "set"}, {"PULSE_PROP_application.name", "tool"}}, "set"},
        {{{"PULSE_PROP_OVERRIDE", "application.name=all"}, {"PULSE_PROP_OVERRIDE_application.name", "set"}}, "all"},
        {{{"PULSE_PROP_OVERRIDE", "media.role=event"}, {"PULSE_PROP", "application.name=tool"}}, "tool"},
        {{{"PULSE_PROP", "application.name='unterminated"}}, "sotto"},
    };
    for (const auto &c : cases) {
        // The lookup is passed in, so the cases run without touching the environment of the test
        // process.
        const std::string name = stream_application_name([&](const char *variable) -> const char * {
            const auto found = c.environment.find(variable);
            // Null stands for an unset variable, as with getenv. The text belongs to the case's
            // map, which outlives the call.
            return found == c.environment.end() ? nullptr : found->second.c_str();
        });
        EXPECT_EQ(name, c.name) << (c.environment.empty() ? "(empty)" : c.environment.begin()->second);
    }
}

} // namespace
} // namespace sotto::platform
