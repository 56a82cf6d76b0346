// The play control options: a table of the cases the rules name, and a property test
// that holds the parser against the rules written independently as regular
// expressions, over generated values, well-formed and mangled.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

// libstdc++'s <regex> as g++ 12 compiles it with the sanitizers warns of a value it
// copies before setting (a false alarm inside the library's automaton).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>

#include "player/options.h"
#include "sotto/play_controls.h"

namespace sotto {
namespace {

// The pointers handed to the parser refer to this call's own copies of the strings, so they are
// valid until the return and no longer. The list holds just the arguments, with no program name in
// front and no null pointer at the end, which is why a position in it counts from the first
// option.
ParseResult parse(std::vector<std::string> arguments) {
    std::vector<char *> argv;
    for (std::string &s : arguments) argv.push_back(s.data());
    return parse_options(argv, [](int32_t) {});
}

struct PlayCase {
    const char *argument;
    bool valid;
};

TEST(PlayOptions, AcceptsWhatTheRulesAllowAndNothingElse) {
    // Many rows sit on both sides of a limit. Gain runs from -60 to 20 inclusive, so 20.0 passes
    // and 20.001 fails. A time has at most nine fraction digits, and 9999999999 seconds is about
    // 1.0e19 ns, still below the 64-bit limit of about 1.8e19. Zero is a fine start but no length,
    // and one nanosecond is the shortest length. A loop count ends at the largest 32-bit signed
    // value.
    const PlayCase cases[] = {
        {"-gain=-6", true},
        {"-gain=2.5", true},
        {"-gain=+3", true},
        {"-gain=0", true},
        {"-gain=-60", true},
        {"-gain=20", true},
        {"-gain=20.0", true},
        {"-gain=-60.000", true},
        {"-gain=20.001", false},
        {"-gain=-60.5", false},
        {"-gain=", false},
        {"-gain=2.", false},
        {"-gain=.5", false},
        {"-gain=1e1", false},
        {"-gain=3dB", false},
        {"-gain= 3", false},
        {"-gain=+-3", false},
        {"-gain=inf", false},
        {"-gain=nan", false},
        {"-gain=0x10", false},
        {"-replaygain=track", true},
        {"-replaygain=album", true},
        {"-replaygain=Track", false},
        {"-replaygain=", false},
        {"-replaygain=off", false},
        {"-start=90", true},
        {"-start=0", true},
        {"-start=12.25", true},
        {"-start=1:30", true},
        {"-start=1:02:03.5", true},
        {"-start=0:59.999999999", true},
        {"-start=1:60", false},
        {"-start=1:5", false},
        {"-start=1:05:60", false},
        {"-start=1:2:03", false},
        {"-start=0.1234567890", false},
        {"-start=-1", false},
        {"-start=+1", false},
        {"-start=1.", false},
        {"-start=", false},
        {"-start=1:00:00:00", false},
        {"-start=1s", false},
        {"-start=9999999999", true},
        {"-start=99999999999999999999", false},
        {"-length=0.001", true},
        {"-length=0", false},
        {"-length=0:00.000000000", false},
        {"-length=0.000000001", true},
        {"-loop=1", true},
        {"-loop=3", true},
        {"-loop=inf", true},
        {"-loop=0", false},
        {"-loop=-1", false},
        {"-loop=INF", false},
        {"-loop=2147483647", true},
        {"-loop=2147483648", false},
        {"-loop=", false},
        {"-fade=1", true},
        {"-fade=10000", true},
        {"-fade=0", false},
        {"-fade=10001", false},
        {"-fade=5.5", false},
        {"-fade=", false},
        {"-fade=+5", false},
    };
    for (const PlayCase &c : cases) {
        const ParseResult result = parse({c.argument, "song.mp3"});
        EXPECT_EQ(result.outcome, c.valid ? ParseOutcome::play : ParseOutcome::invalid) << c.argument;
    }
}

TEST(PlayOptions, KeepsTheValueGivenLast) {
    // Gain, replaygain and loop are each given twice with different valid values, so keeping the
    // first would show up below.
    const ParseResult result = parse({"-gain=1", "-gain=-2.5", "-replaygain=track", "-replaygain=album", "-start=1:00",
                                      "-length=2", "-loop=inf", "-loop=4", "-fade=20", "x.wav"});
    ASSERT_EQ(result.outcome, ParseOutcome::play);
    const PlayControlOptions &play = result.options.play;
    // Gain, start and length come back as the text that was given; passes and fade_ms come back as
    // numbers.
    EXPECT_EQ(play.gain, "-2.5");
    EXPECT_EQ(play.replaygain, PLAY_REPLAYGAIN_ALBUM);
    EXPECT_EQ(play.start, "1:00");
    EXPECT_EQ(play.length, "2");
    EXPECT_EQ(play.passes, 4);
    EXPECT_EQ(play.fade_ms, 20);
    // Nine options come first, at positions 0 to 8, so the stream name is at 9.
    EXPECT_EQ(result.options.first_stream, 9u);
    EXPECT_EQ(parse({"-loop=inf"}).options.play.passes, PLAY_LOOP_FOREVER);
    // An invalid value after valid options still refuses the run.
    EXPECT_EQ(parse({"-gain=1", "-fade=0", "x.wav"}).outcome, ParseOutcome::invalid);
}

// ---- The rules, written again as regular expressions ----

const std::regex gain_rule(R"(^[+-]?[0-9]+(\.[0-9]+)?$)");
// Group 1 is the leading number, 3 and 5 are the two-digit fields after it and 7 is the fraction.
// Groups 2, 4 and 6 merely wrap these with their colon or point. Time_by_rule relies on this
// numbering.
const std::regex time_rule(R"(^([0-9]+)(:([0-9]{2})(:([0-9]{2}))?)?(\.([0-9]{1,9}))?$)");
const std::regex count_rule(R"(^[0-9]+$)");

std::optional<double> gain_by_rule(const std::string &text) {
    // The shape is checked before the conversion because strtod by itself also takes forms the
    // rule refuses, such as "1e1", "0x10", "inf" and leading spaces.
    if (!std::regex_match(text, gain_rule)) return std::nullopt;
    const double value = std::strtod(text.c_str(), nullptr);
    if (value < -60.0 || value > 20.0) return std::nullopt;
    return value;
}

// Counts in 128 bits so that the limit can be tested after the arithmetic. The longest generated
// number has 20 digits; with two more fields and the step to nanoseconds it stays below 1e33, far
// from overflow.
std::optional<unsigned __int128> time_by_rule(const std::string &text) {
    std::smatch m;
    if (!std::regex_match(text, m, time_rule)) return std::nullopt;
    unsigned __int128 seconds = 0;
    for (char c : m[1].str()) seconds = seconds * 10 + unsigned(c - '0');
    // Each field present shifts the sum by 60. "1:02:03.5" gives 1, then 1 * 60 + 2 = 62, then 62
    // * 60 + 3 = 3723 seconds. In "1:30" group 5 is unmatched and the result is 90.
    for (int group : {3, 5}) {
        if (!m[group].matched) continue;
        const int field = std::stoi(m[group].str());
        if (field >= 60) return std::nullopt;
        seconds = seconds * 60 + unsigned(field);
    }
    std::string fraction = m[7].matched ? m[7].str() : "";
    // Padding on the right turns the fraction into nanoseconds: "5" becomes "500000000". A missing
    // fraction becomes nine zeros, so stoull gets digits in either case.
    fraction.resize(9, '0');
    const unsigned __int128 ns = seconds * 1000000000u + std::stoull(fraction);
    if (ns > UINT64_MAX) return std::nullopt;
    return ns;
}

std::optional<long long> count_by_rule(const std::string &text, long long most) {
    // The length limit keeps stoll from throwing: twelve digits fit a long long with room to
    // spare.
    if (!std::regex_match(text, count_rule) || text.size() > 12) return std::nullopt;
    const long long value = std::stoll(text);
    if (value < 1 || value > most) return std::nullopt;
    return value;
}

// Values built of the characters the rules use, often well-formed, often not quite.
std::string generated_value(std::mt19937 &random) {
    static const std::string alphabet = "0123456789000059.:+-e ainf";
    std::uniform_int_distribution<int> kind(0, 3), length(0, 14), digits(1, 12);
    std::string text;
    // About one value in four is a plain run of 0 to 14 characters from the alphabet, the empty
    // string included. The rest are put together from the parts of a number or time below.
    if (kind(random) == 0) {
        const int n = length(random);
        for (int i = 0; i < n; ++i)
            text += alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
        return text;
    }
    const auto number = [&](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += char('0' + random() % 10);
        return s;
    };
    if (random() % 4 == 0) text += "+-"[random() % 2];
    // The leading number has 0 to 5 digits, and about one time in eight 15 more. No digits at all
    // breaks the rules, and the long ones mostly pass the limits on gain, counts and 64-bit
    // nanoseconds.
    text += number(digits(random) % 6 + (random() % 8 == 0 ? 15 : 0));
    // Adds up to two fields, of which about a quarter have one digit and so break the time rule.
    for (int fields = int(random() % 3); fields > 0; --fields) text += ":" + number(int(random() % 4 == 0 ? 1 : 2));
    // The fraction has 0 to 10 digits. Both ends are wrong for a time, which needs 1 to 9 after
    // the point; ten digits are still fine for a gain.
    if (random() % 2) text += "." + number(int(random() % 11));
    return text;
}

TEST(PlayOptions, HoldToTheirRulesOverGeneratedValues) {
    // The fixed seed makes a failure repeatable, and the trace below puts the value in brackets so
    // that an empty one or a space can be seen.
    std::mt19937 random(27);
    int valid_times = 0, valid_gains = 0;
    constexpr int count = 20000;
    for (int i = 0; i < count; ++i) {
        const std::string value = generated_value(random);
        SCOPED_TRACE("value [" + value + "]");
        const ParseResult gain = parse({"-gain=" + value});
        const std::optional<double> expected_gain = gain_by_rule(value);
        ASSERT_EQ(gain.outcome == ParseOutcome::play, expected_gain.has_value());
        if (expected_gain) {
            double parsed = 0;
            ASSERT_EQ(play_gain_from_text(gain.options.play.gain->c_str(), &parsed), STATUS_OK);
            EXPECT_DOUBLE_EQ(parsed, *expected_gain);
        }

        const std::optional<unsigned __int128> expected_time = time_by_rule(value);
        valid_times += expected_time.has_value();
        valid_gains += expected_gain.has_value();
        const ParseResult start = parse({"-start=" + value});
        ASSERT_EQ(start.outcome == ParseOutcome::play, expected_time.has_value());
        // A length takes the same times as a start except zero, however it is written.
        ASSERT_EQ(parse({"-length=" + value}).outcome == ParseOutcome::play, expected_time && *expected_time > 0);
        if (expected_time) {
            uint64_t ns = 0;
            ASSERT_EQ(play_time_from_text(value.c_str(), &ns), STATUS_OK);
            EXPECT_TRUE(ns == *expected_time);
        }

        // "inf" is handled ahead of the rule because count_rule knows digits and nothing else.
        const std::optional<long long> passes = value == "inf" ? PLAY_LOOP_FOREVER : count_by_rule(value, INT32_MAX);
        const ParseResult loop = parse({"-loop=" + value});
        ASSERT_EQ(loop.outcome == ParseOutcome::play, passes.has_value());
        if (passes) {
            EXPECT_EQ(loop.options.play.passes, *passes);
        }

        const std::optional<long long> fade = count_by_rule(value, 10000);
        const ParseResult faded = parse({"-fade=" + value});
        ASSERT_EQ(faded.outcome == ParseOutcome::play, fade.has_value());
        if (fade) {
            EXPECT_EQ(faded.options.play.fade_ms, *fade);
        }
    }
    // The values reach both sides of every rule.
    EXPECT_GT(valid_times, count / 10);
    // The bound for gains is lower than for times, since a gain must also lie between -60 and 20
    // and most longer numbers do not. Without these counts, a generator that made nearly nothing
    // valid would let the comparisons above pass while proving little.
    EXPECT_GT(valid_gains, count / 50);
    EXPECT_LT(valid_times, count * 9 / 10);
}

} // namespace
} // namespace sotto

#pragma GCC diagnostic pop
