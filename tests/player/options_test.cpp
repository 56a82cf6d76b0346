// The option parser, the name substitution and the marker path, tested directly.
#include <gtest/gtest.h>

#include <cstdlib>

#include "player/marker_file.h"
#include "player/name_substitution.h"
#include "player/options.h"

namespace sotto {
namespace {

// The defaults are what the parser gives for options that are absent, so a row names only what it
// changes.
struct OptionCase {
    std::vector<std::string> arguments;
    ParseOutcome outcome;
    std::optional<std::string> output_name = std::nullopt;
    // Port options add up: line is 1, speaker 2 and headphone 4, so line with headphone gives 5.
    int32_t port_flags = 0;
    // Numbers follow C notation: 0x20 is 32 and 010 is 8. Text after the digits is ignored and no
    // digits give 0, but a result outside 0 to 100 is invalid.
    std::optional<int32_t> volume = std::nullopt;
    // Index of the first argument that is not an option. Parsing stops there, so a -mono behind
    // song.wav is taken as a stream.
    std::size_t first_stream = 0;
    // The modes in the order the callback received them.
    std::vector<int32_t> mono_modes = {};
};

TEST(PlayerOptions, ParsesEachOptionInOrder) {
    const ParseOutcome play = ParseOutcome::play, help = ParseOutcome::help, invalid = ParseOutcome::invalid;
    const std::vector<OptionCase> cases = {
        {{}, play},
        {{"song.wav"}, play},
        {{"-h"}, help},
        {{"-help"}, help},
        {{"-h", "-bogus"}, help},
        {{"-bogus", "-h"}, invalid},
        {{"-x"}, invalid},
        {{"-"}, invalid},
        {{"-hh"}, invalid},
        {{"-mono"}, play, {}, 0, {}, 1, {1}},
        {{"-mono=left"}, play, {}, 0, {}, 1, {1}},
        {{"-mono=right"}, play, {}, 0, {}, 1, {2}},
        {{"-mono=mix"}, play, {}, 0, {}, 1, {3}},
        {{"-mono=LEFT"}, invalid},
        {{"-mono", "-bogus"}, invalid, {}, 0, {}, 0, {1}},
        {{"song.wav", "-mono"}, play, {}, 0, {}, 0, {}},
        {{"song.wav", "-"}, play},
        {{"-output=out.wav", "a.wav"}, play, "out.wav", 0, {}, 1},
        {{"-output=a", "-output=b"}, play, "b", 0, {}, 2},
        {{"-output="}, invalid},
        {{"-output=o\xBFut.raw"}, play, "o ut.raw", 0, {}, 1},
        {{"-port=line"}, play, {}, 1, {}, 1},
        {{"-port=speaker"}, play, {}, 2, {}, 1},
        {{"-port=line", "-port=headphone"}, play, {}, 5, {}, 2},
        {{"-port=Line"}, invalid},
        {{"-port="}, invalid},
        {{"-volume=0x20"}, play, {}, 0, 32, 1},
        {{"-volume=010"}, play, {}, 0, 8, 1},
        {{"-volume="}, play, {}, 0, 0, 1},
        {{"-volume=100"}, play, {}, 0, 100, 1},
        {{"-volume=12abc"}, play, {}, 0, 12, 1},
        {{"-volume=50", "-volume=7"}, play, {}, 0, 7, 2},
        {{"-volume=101"}, invalid},
        {{"-volume=-1"}, invalid},
        {{"-volume=99999999999999999999"}, invalid},
    };
    for (const OptionCase &c : cases) {
        // The parser takes writable strings and changes the output name in place, so it gets
        // copies. They have to outlive the result and must not be resized while argv points into
        // them.
        std::vector<std::string> storage = c.arguments;
        std::vector<char *> argv;
        for (std::string &s : storage) argv.push_back(s.data());
        std::vector<int32_t> modes;
        // A mode is reported as soon as its option is read. With -mono followed by -bogus the
        // callback has run once although the outcome is invalid.
        const ParseResult result = parse_options(argv, [&](int32_t mode) { modes.push_back(mode); });
        std::string label;
        for (const std::string &a : c.arguments) label += "[" + a + "]";
        EXPECT_EQ(result.outcome, c.outcome) << label;
        EXPECT_EQ(modes, c.mono_modes) << label;
        // The options are compared only for a run that will play, so the defaults in help and
        // invalid rows claim nothing.
        if (c.outcome != ParseOutcome::play || result.outcome != ParseOutcome::play) continue;
        EXPECT_EQ(result.options.output_name, c.output_name) << label;
        EXPECT_EQ(result.options.port_flags, c.port_flags) << label;
        EXPECT_EQ(result.options.volume, c.volume) << label;
        EXPECT_EQ(result.options.first_stream, c.first_stream) << label;
    }
}

TEST(PlayerOptions, SubstitutesOnlyTheInvertedQuestionMark) {
    struct Case {
        std::string in, out;
    };
    // The first literal is split because a hex escape takes in all hex digits that follow, and the
    // b of b.wav is one.
    for (const Case &c : {Case{"a\xBF\xBF"
                               "b.wav",
                               "a  b.wav"},
                          Case{"plain.wav", "plain.wav"}, Case{"\xBE\xC0?", "\xBE\xC0?"}, Case{"", ""}}) {
        std::string name = c.in;
        // Works on the buffer itself, one byte for one, so the length of the string stays right.
        substitute_name_characters(name.data());
        EXPECT_EQ(name, c.out);
    }
}

// Puts TMPDIR back when the test ends, even after a failed check, so that later tests see the
// original environment.
class TmpdirGuard {
public:
    TmpdirGuard() {
        // Copied, because the pointer from getenv may not survive the setenv calls of the test.
        if (const char *v = std::getenv("TMPDIR")) saved_ = v;
    }
    ~TmpdirGuard() {
        // An unset variable is restored as unset, not as empty.
        if (saved_)
            setenv("TMPDIR", saved_->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

private:
    std::optional<std::string> saved_;
};

// Unset and empty both mean /tmp, and a directory that ends in a slash does not get a second one.
TEST(MarkerFile, LivesInTheTemporaryDirectory) {
    TmpdirGuard guard;
    unsetenv("TMPDIR");
    EXPECT_EQ(marker_file_path(), "/tmp/WAVETEMP.TMP");
    setenv("TMPDIR", "", 1);
    EXPECT_EQ(marker_file_path(), "/tmp/WAVETEMP.TMP");
    setenv("TMPDIR", "/var/run/x", 1);
    EXPECT_EQ(marker_file_path(), "/var/run/x/WAVETEMP.TMP");
    setenv("TMPDIR", "/var/run/x/", 1);
    EXPECT_EQ(marker_file_path(), "/var/run/x/WAVETEMP.TMP");
}

} // namespace
} // namespace sotto
