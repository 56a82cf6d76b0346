// ID3v2 text fields: the three versions' frame layouts, the four text encodings, the
// genre and track forms, comments, unsynchronisation, extended headers, frame flags,
// plain sizes where 2.4 wants syncsafe ones, and tags cut short; then how they are
// published next to an ID3v1 tag's values.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "codecs/tags/id3v2_publishing.h"
#include "codecs/tags/id3v2_reader.h"
#include "engine_harness.h"
#include "layer1_streams.h"

namespace {

using namespace sotto::mpeg;
using Bytes = std::vector<uint8_t>;

// Builds ID3v2 tags byte by byte in memory and checks what the reader and the publisher make of
// them. The small builders nest: an encoding helper gives a frame body, frame() puts a header
// before it, and tag() wraps the joined frames with a header and padding. Reader tests hand the
// result straight to read_id3v2_tag and compare optional fields, where nullopt means that nothing
// usable was found. Publishing tests go through an engine harness instead and read the values back
// as "id3/..." properties, so there the order in which tags are published matters.
Bytes text_bytes(const std::string &s) { return Bytes(s.begin(), s.end()); }

// A braced element such as {0} becomes a one-byte vector holding 0, not an empty one, because the
// initializer-list constructor is preferred. The tests rely on this for encoding bytes and
// separators.
Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Seven bits go in each byte with the top bit clear, so 200 becomes 00 00 01 48 and 256 becomes 00
// 00 02 00. Only 28 bits fit; higher ones are dropped.
Bytes syncsafe(uint32_t n) {
    return {uint8_t(n >> 21 & 0x7F), uint8_t(n >> 14 & 0x7F), uint8_t(n >> 7 & 0x7F), uint8_t(n & 0x7F)};
}

// Most significant byte first, with all eight bits of each byte in use: 200 becomes 00 00 00 C8
// and 256 becomes 00 00 01 00.
Bytes plain32(uint32_t n) { return {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)}; }

// A frame of `version` (2, 3, 4) with its flag bytes; 2.4 sizes are syncsafe unless
// `plain_size`.
Bytes frame(int version, const std::string &id, const Bytes &body, uint8_t flags = 0, bool plain_size = false) {
    const uint32_t n = uint32_t(body.size());
    // A 2.2 header has a three-byte size and no flag bytes, so `flags` and `plain_size` have no
    // effect here, and `id` has to be three characters long.
    if (version == 2) return concat({text_bytes(id), {uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)}, body});
    // `plain_size` changes something for 2.4 alone, as 2.3 sizes are plain anyway.
    const Bytes size = version == 3 || plain_size ? plain32(n) : syncsafe(n);
    // `flags` fills the second flag byte, the one with the format flags (compression, grouping and
    // the like); the first stays zero.
    return concat({text_bytes(id), size, {0, flags}, body});
}

// The `flags` here are the tag header's, separate from those of a frame. The size field counts
// frames and padding but not the ten header bytes.
Bytes tag(int version, const Bytes &frames, uint8_t flags = 0, size_t padding = 16) {
    Bytes body = frames;
    body.resize(body.size() + padding, 0);
    return concat({{'I', 'D', '3', uint8_t(version), 0, flags}, syncsafe(uint32_t(body.size())), body});
}

// Encoding byte 0, then the text without a terminator; a test that needs a zero after it adds one
// itself.
Bytes latin1(const std::string &s) { return concat({{0}, text_bytes(s)}); }
// Encoding byte 3. The bytes go in unchecked, which lets a test pass malformed UTF-8.
Bytes utf8(const std::string &s) { return concat({{3}, text_bytes(s)}); }

// Little-endian UTF-16 with a byte order mark, from ASCII and explicit code units.
Bytes utf16le(const std::vector<uint16_t> &units, uint8_t encoding = 1, bool mark = true) {
    Bytes out = {encoding};
    if (mark) out.insert(out.end(), {0xFF, 0xFE});
    for (uint16_t u : units) out.insert(out.end(), {uint8_t(u), uint8_t(u >> 8)});
    return out;
}

// The caller picks both the encoding byte and the mark, since encoding 1 is tested with a mark and
// without one, and encoding 2 without.
Bytes utf16be(const std::vector<uint16_t> &units, uint8_t encoding, bool mark) {
    Bytes out = {encoding};
    if (mark) out.insert(out.end(), {0xFE, 0xFF});
    for (uint16_t u : units) out.insert(out.end(), {uint8_t(u >> 8), uint8_t(u)});
    return out;
}

// One code unit per character. This holds for ASCII only: a char above 0x7F may be negative and
// would widen to 0xFFxx.
std::vector<uint16_t> units(const std::string &ascii) { return {ascii.begin(), ascii.end()}; }

std::optional<std::string> title_of(const Bytes &t) { return read_id3v2_tag(t).title; }

// User text frames with a ReplayGain description, in any letter case; others pass.
TEST(Id3v2Reader, ReplayGainFromUserTextFrames) {
    for (int version : {2, 3, 4}) {
        const std::string id = version == 2 ? "TXX" : "TXXX";
        // The fourth frame repeats the track gain in other letters and must lose to the first. The
        // last one ends after its description, with no zero and no value, so the album peak has to
        // stay unset.
        const Bytes frames = concat({
            frame(version, id, concat({latin1("replaygain_track_gain"), {0}, text_bytes("-6.20 dB")})),
            frame(version, id, concat({latin1("REPLAYGAIN_TRACK_PEAK"), {0}, text_bytes("0.98")})),
            frame(version, id, concat({latin1("ReplayGain_Album_Gain"), {0}, text_bytes("+1.5 dB")})),
            frame(version, id, concat({latin1("REPLAYGAIN_TRACK_GAIN"), {0}, text_bytes("9 dB")})),
            frame(version, id, concat({latin1("SOMETHING_ELSE"), {0}, text_bytes("3 dB")})),
            frame(version, id, latin1("REPLAYGAIN_ALBUM_PEAK")),
        });
        const Id3v2ReplayGain gain = read_id3v2_tag(tag(version, frames)).replaygain;
        EXPECT_EQ(gain.track_gain, "-6.20 dB") << version;
        EXPECT_EQ(gain.track_peak, "0.98") << version;
        EXPECT_EQ(gain.album_gain, "+1.5 dB") << version;
        EXPECT_EQ(gain.album_peak, std::nullopt) << version;
    }
}

TEST(Id3v2Reader, TextInEveryEncodingBecomesUtf8) {
    struct Case {
        const char *name;
        Bytes tag;
        std::optional<std::string> title;
    };
    // Each of these takes two bytes in UTF-8: 0x03B3 splits into 01110 and 110011, giving CE B3.
    const std::vector<uint16_t> greek = {0x03B3, 0x03B5, 0x03B9, 0x03AC};
    // 0x1D11E less 0x10000 is 0xD11E; its upper ten bits, 0x34, give D834 and its lower ten,
    // 0x11E, give DD1E. The 'x' after the pair shows that both units were consumed.
    const std::vector<uint16_t> clef = {0xD834, 0xDD1E, 'x'}; // U+1D11E as a surrogate pair
    // Malformed input turns into U+FFFD (EF BF BD) and the text around it survives. In the broken
    // UTF-8 case C3 has no continuation byte, so it is replaced and the '(' is kept; the cut-off
    // F0 9D at the end gives two replacements, one per byte. Trailing zeros vanish, while a zero
    // between two 2.4 values becomes a slash.
    const Case cases[] = {
        {"Latin-1", tag(3, frame(3, "TIT2", latin1("Caf\xE9"))), "Caf\xC3\xA9"},
        {"UTF-16 little-endian", tag(3, frame(3, "TIT2", utf16le(greek))), "\xCE\xB3\xCE\xB5\xCE\xB9\xCE\xAC"},
        {"UTF-16 big-endian mark", tag(3, frame(3, "TIT2", utf16be(greek, 1, true))),
         "\xCE\xB3\xCE\xB5\xCE\xB9\xCE\xAC"},
        {"UTF-16 without a mark is big-endian", tag(3, frame(3, "TIT2", utf16be(units("Hi"), 1, false))), "Hi"},
        {"UTF-16BE", tag(4, frame(4, "TIT2", utf16be(units("Big"), 2, false))), "Big"},
        {"UTF-8", tag(4, frame(4, "TIT2", utf8("\xE4\xB8\xAD\xE6\x96\x87"))), "\xE4\xB8\xAD\xE6\x96\x87"},
        {"surrogate pair", tag(3, frame(3, "TIT2", utf16le(clef))), "\xF0\x9D\x84\x9Ex"},
        {"lone surrogate", tag(3, frame(3, "TIT2", utf16le({0xD834, 'a'}))),
         "\xEF\xBF\xBD"
         "a"},
        {"broken UTF-8", tag(4, frame(4, "TIT2", utf8("a\xC3(b\xF0\x9D"))), "a\xEF\xBF\xBD(b\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"terminator and padding", tag(3, frame(3, "TIT2", concat({latin1("Song"), {0, 0, 0}}))), "Song"},
        {"2.4 values", tag(4, frame(4, "TIT2", concat({utf8("One"), {0}, text_bytes("Two")}))), "One/Two"},
        {"empty", tag(3, frame(3, "TIT2", latin1(""))), std::nullopt},
        {"unknown encoding", tag(3, frame(3, "TIT2", {7, 'x'})), std::nullopt},
    };
    for (const Case &c : cases) EXPECT_EQ(title_of(c.tag), c.title) << c.name;
}

TEST(Id3v2Reader, EachVersionsFramesGiveEveryField) {
    const auto fields_of = [](int version) {
        const bool v2 = version == 2;
        // Encoding byte, three-letter language, an empty description closed by its zero, then the
        // text.
        const Bytes comment = concat({{0}, text_bytes("eng"), {0}, text_bytes("Nice")});
        // The same values go in under each version's frame names. The 2.4 date is a full
        // timestamp, so an expected year of "1999" also checks that the rest is cut off, just as
        // "4/12" must lose its total.
        return read_id3v2_tag(tag(version, concat({
                                               frame(version, v2 ? "TT2" : "TIT2", latin1("Title")),
                                               frame(version, v2 ? "TP1" : "TPE1", latin1("Artist")),
                                               frame(version, v2 ? "TAL" : "TALB", latin1("Album")),
                                               frame(version,
                                                     v2             ? "TYE"
                                                     : version == 4 ? "TDRC"
                                                                    : "TYER",
                                                     latin1(version == 4 ? "1999-12-31T23:59" : "1999")),
                                               frame(version, v2 ? "COM" : "COMM", comment),
                                               frame(version, v2 ? "TCO" : "TCON", latin1("(17)")),
                                               frame(version, v2 ? "TRK" : "TRCK", latin1("4/12")),
                                           })));
    };
    for (int version : {2, 3, 4}) {
        const Id3v2Fields f = fields_of(version);
        EXPECT_EQ(f.title, "Title") << version;
        EXPECT_EQ(f.artist, "Artist") << version;
        EXPECT_EQ(f.album, "Album") << version;
        EXPECT_EQ(f.year, "1999") << version;
        EXPECT_EQ(f.comment, "Nice") << version;
        // Stops the test before the next line dereferences an empty optional.
        ASSERT_TRUE(f.genre) << version;
        EXPECT_EQ(f.genre->number, 17) << version;
        EXPECT_EQ(f.track, 4) << version;
    }
}

TEST(Id3v2Reader, GenreForms) {
    struct Case {
        Bytes body;
        std::optional<int32_t> number;
        std::string text;
    };
    // A leading number in parentheses or a body made up of digits gives a number; anything else is
    // text. "17 Rock" therefore stays text, RX and CR are spelled out, and a doubled opening
    // parenthesis stands for a single literal one. In the last case the body is 03 00 '8': the
    // first value is empty, so the second is used.
    const Case cases[] = {
        {latin1("(17)"), 17, ""},
        {latin1("(17)Rock"), 17, ""}, // a refinement of 17
        {latin1("(9)(13)"), 9, ""},
        {latin1("52"), 52, ""},
        {latin1("Trip-Hop"), std::nullopt, "Trip-Hop"},
        {latin1("(RX)"), std::nullopt, "Remix"},
        {latin1("(CR)"), std::nullopt, "Cover"},
        {latin1("((Parens)"), std::nullopt, "(Parens)"},
        {latin1("(abc)"), std::nullopt, "(abc)"},
        {latin1("17 Rock"), std::nullopt, "17 Rock"},
        {concat({utf8(""), {0}, text_bytes("8")}), 8, ""}, // 2.4: the first value with text
    };
    for (const Case &c : cases) {
        const Id3v2Fields f = read_id3v2_tag(tag(4, frame(4, "TCON", c.body)));
        ASSERT_TRUE(f.genre);
        EXPECT_EQ(f.genre->number, c.number) << c.text;
        // Text is compared only where no number is expected; the empty strings in the numbered
        // cases are not expectations.
        if (!c.number) {
            EXPECT_EQ(f.genre->text, c.text);
        }
    }
}

TEST(Id3v2Reader, TrackYearAndComments) {
    // A leading zero does not get in the way, and a track without a leading number gives no value,
    // not 0.
    EXPECT_EQ(read_id3v2_tag(tag(3, frame(3, "TRCK", latin1("07")))).track, 7);
    EXPECT_EQ(read_id3v2_tag(tag(3, frame(3, "TRCK", latin1("A side")))).track, std::nullopt);
    EXPECT_EQ(read_id3v2_tag(tag(4, frame(4, "TDRC", latin1("2004-05")))).year, "2004");

    // Builds a 2.3 Latin-1 comment. The description decides how the reader ranks it, so the cases
    // vary that and the order of the frames.
    const auto comm = [](const std::string &description, const std::string &text) {
        return frame(3, "COMM", concat({{0}, text_bytes("eng"), text_bytes(description), {0}, text_bytes(text)}));
    };
    struct Case {
        const char *name;
        Bytes frames;
        std::optional<std::string> comment;
    };
    // An empty description ranks first wherever it stands, another description is the fallback,
    // and the iTun ones are dropped even when nothing else is there. In the UTF-16 case both
    // strings have their own mark, and the description is 'd' 00 followed by 00 00: its end must
    // be looked for in two-byte steps, as the first zero belongs to the 'd'.
    const Case cases[] = {
        {"a player's comment before the user's", concat({comm("iTunNORM", " 0000044E 00000061"), comm("", "Mine")}),
         "Mine"},
        {"only a player's comment", comm("iTunSMPB", " 00000000"), std::nullopt},
        {"only a described comment", comm("Note", "Described"), "Described"},
        {"the plain comment wins over a described one", concat({comm("Note", "Described"), comm("", "Plain")}),
         "Plain"},
        {"UTF-16 description and text",
         frame(3, "COMM", concat({{1}, text_bytes("eng"), {0xFF, 0xFE, 'd', 0, 0, 0}, {0xFF, 0xFE, 'o', 0, 'k', 0}})),
         "ok"},
    };
    for (const Case &c : cases) EXPECT_EQ(read_id3v2_tag(tag(3, c.frames)).comment, c.comment) << c.name;
}

// The same flag bit means different things by version and by header, so the cases name the version
// and which header has the flag.
TEST(Id3v2Reader, UnsynchronisationAndFrameFlags) {
    // 0xFF in the text is stored as 0xFF 0x00.
    const Bytes stored = {0, 'a', 0xFF, 0x00, 'b'};
    // The literal is split because 'b' is a hex digit and would otherwise be read as part of the
    // \xBF escape.
    const std::string expected = "a\xC3\xBF"
                                 "b"; // Latin-1 0xFF is U+00FF
    struct Case {
        const char *name;
        Bytes tag;
        std::optional<std::string> title;
    };
    // In the second case the tag size 15 is a 10-byte frame header plus 5 stored bytes. Dropping
    // the stuffed zero leaves 14, so a frame size of 5 reaches one byte past the data and the
    // title must still be read. Grouping puts one byte before the body and the data length
    // indicator four, all of which must be skipped. Frames that can't be decoded are passed over
    // by their size, which lets the next title count.
    const Case cases[] = {
        // 2.3 frame sizes count the bytes after resynchronisation.
        {"2.3 whole tag", tag(3, frame(3, "TIT2", {0, 'a', 0xFF, 'b'}), 0x80), expected},
        {"2.3 whole tag with its size as stored",
         concat({{'I', 'D', '3', 3, 0, 0x80}, syncsafe(15), text_bytes("TIT2"), {0, 0, 0, 5, 0, 0}, stored}), expected},
        {"2.4 frame flag", tag(4, frame(4, "TIT2", stored, 0x02)), expected},
        {"2.4 tag flag", tag(4, frame(4, "TIT2", stored), 0x80), expected},
        {"2.4 without unsynchronisation the zero separates values", tag(4, frame(4, "TIT2", stored)), "a\xC3\xBF/b"},
        {"2.4 data length indicator", tag(4, frame(4, "TIT2", concat({syncsafe(4), latin1("Len")}), 0x01)), "Len"},
        {"2.4 grouping", tag(4, frame(4, "TIT2", concat({{9}, latin1("Grp")}), 0x40)), "Grp"},
        {"2.3 grouping", tag(3, frame(3, "TIT2", concat({{9}, latin1("Grp")}), 0x20)), "Grp"},
        {"2.3 compressed frame is passed over",
         tag(3, concat({frame(3, "TIT2", {0, 0, 0, 9, 0x78, 0x9C}, 0x80), frame(3, "TIT2", latin1("Next"))})), "Next"},
        {"2.4 encrypted frame is passed over",
         tag(4, concat({frame(4, "TIT2", {1, 2, 3}, 0x04), frame(4, "TIT2", latin1("Next"))})), "Next"},
        {"2.2 compressed tag", tag(2, frame(2, "TT2", latin1("No")), 0x40), std::nullopt},
    };
    for (const Case &c : cases) EXPECT_EQ(title_of(c.tag), c.title) << c.name;
}

TEST(Id3v2Reader, ExtendedHeadersAndSizes) {
    const Bytes title = frame(4, "TIT2", latin1("T"));
    // The body is 201 bytes, encoding byte included, so its last size byte is C9, which no
    // syncsafe number can contain.
    const Bytes long_title = frame(4, "TIT2", latin1(std::string(200, 'x')), 0, true);
    // 00 00 01 00 is also a valid syncsafe number, 128. That would end the frame in the middle of
    // the y's, whereas 256 ends it exactly at the next frame's header.
    const Bytes plain_256 = frame(4, "TALB", latin1(std::string(255, 'y')), 0, true); // 256 = 0x100
    struct Case {
        const char *name;
        Bytes tag;
        std::optional<std::string> title;
        std::optional<std::string> album;
    };
    // The two extended headers count differently: the 2.3 size of 6 leaves out its own four bytes,
    // so ten are skipped, while the 2.4 size of 6 includes them, so six are. A size beyond the end
    // of the tag yields no fields at all; that case has no padding.
    const Case cases[] = {
        {"2.3 extended header", tag(3, concat({plain32(6), {0, 0, 0, 0, 0, 0}, frame(3, "TIT2", latin1("T"))}), 0x40),
         "T", std::nullopt},
        {"2.4 extended header", tag(4, concat({syncsafe(6), {1, 0}, title}), 0x40), "T", std::nullopt},
        {"extended header larger than the tag", tag(4, concat({syncsafe(9999), {1, 0}, title}), 0x40, 0), std::nullopt,
         std::nullopt},
        // Plain sizes in a 2.4 tag: a size byte with its top bit set, or a syncsafe
        // reading that lands inside the next frame while the plain one lands on it.
        {"2.4 plain size, top bit set", tag(4, concat({long_title, frame(4, "TALB", latin1("A"))})),
         std::string(200, 'x'), "A"},
        {"2.4 plain size that reads as syncsafe", tag(4, concat({plain_256, title})), "T", std::string(255, 'y')},
    };
    for (const Case &c : cases) {
        const Id3v2Fields f = read_id3v2_tag(c.tag);
        EXPECT_EQ(f.title, c.title) << c.name;
        EXPECT_EQ(f.album, c.album) << c.name;
    }
}

// A tag cut anywhere (as a capture of its first bytes may be) is read up to the cut and
// never beyond it (the sanitizer build checks that); the first frame of a kind counts.
TEST(Id3v2Reader, CutTagsAndRepeatedFrames) {
    const Bytes whole = tag(3, concat({frame(3, "TIT2", latin1("First")), frame(3, "TIT2", latin1("Second")),
                                       frame(3, "TPE1", latin1("Artist"))}));
    EXPECT_EQ(read_id3v2_tag(whole).title, "First");
    // Tag header 10, then frames of 10 + 6, 10 + 7 and 10 + 7 bytes.
    const size_t title_text = 10 + 10 + 1, title_end = 10 + 16, artist_text = 10 + 16 + 17 + 10 + 1;
    // The upper bound is inclusive, so the uncut tag is tested as well as the empty input.
    for (size_t size = 0; size <= whole.size(); ++size) {
        // Copied into a vector of its own so that the bytes after the cut are not there to be read
        // by mistake.
        const Bytes cut(whole.begin(), whole.begin() + long(size));
        const Id3v2Fields f = read_id3v2_tag(cut);
        EXPECT_EQ(f.title.has_value(), size > title_text) << size;
        // Between 22 and 25 bytes the title is there but incomplete, so its text is not compared.
        if (size >= title_end) {
            EXPECT_EQ(f.title, "First") << size;
        }
        EXPECT_EQ(f.artist.has_value(), size > artist_text) << size;
    }
    EXPECT_EQ(title_of(text_bytes("ID2")), std::nullopt);
    // The frame is a good 2.4 one; the version in the tag header alone makes the reader refuse it.
    EXPECT_EQ(title_of(tag(5, frame(4, "TIT2", latin1("v5")))), std::nullopt);
}

// The ID3v1 reader runs first when a file is opened; an ID3v2 tag then replaces the
// values it has and keeps the others, and a second ID3v2 tag only adds.
TEST(Id3v2Publishing, Id3v2WinsAndId3v1FillsTheRest) {
    mpeg_test::Harness h;
    Engine *e = h.engine;
    // Set by hand, as values already there when the ID3v2 tag arrives. The genre is an integer
    // here, and the text genre from the tag must replace it although the type differs.
    e->services.stream_set_string(e, "id3/title", "v1 title");
    e->services.stream_set_string(e, "id3/album", "v1 album");
    e->services.stream_set_integer(e, "id3/genre", 17);

    // Starts at zero and goes to both calls, so the second can tell which fields an earlier ID3v2
    // tag has filled. A fresh value for the second call would lose that.
    Id3v2Published published = 0;
    publish_id3v2_tag(e,
                      tag(3, concat({frame(3, "TIT2", latin1("v2 title")), frame(3, "TCON", latin1("Shoegaze")),
                                     frame(3, "TRCK", latin1("9/10"))})),
                      published);
    // The title "later" must not replace "v2 title", but the artist, which the first tag lacks,
    // must be added.
    publish_id3v2_tag(e, tag(4, concat({frame(4, "TIT2", latin1("later")), frame(4, "TPE1", latin1("Artist"))})),
                      published);

    PropertyList *list = h.info().properties;
    char text[256] = {};
    ASSERT_EQ(property_get_string(list, "id3/title", text), STATUS_OK);
    EXPECT_STREQ(text, "v2 title");
    ASSERT_EQ(property_get_string(list, "id3/album", text), STATUS_OK);
    EXPECT_STREQ(text, "v1 album");
    ASSERT_EQ(property_get_string(list, "id3/artist", text), STATUS_OK);
    EXPECT_STREQ(text, "Artist");
    ASSERT_EQ(property_get_string(list, "id3/genre", text), STATUS_OK);
    EXPECT_STREQ(text, "Shoegaze");
    int32_t track = 0;
    // The track is read as an integer, 9 from "9/10", unlike the text properties above.
    ASSERT_EQ(property_get_integer(list, "id3/track", &track), STATUS_OK);
    EXPECT_EQ(track, 9);
    EXPECT_NE(h.info().changes & INFO_METADATA_CHANGED, 0u);
}

// The tag in front of a stream's audio is published when the stream starts; decoding
// then starts with the audio.
TEST(Id3v2Publishing, TheTagBeforeTheAudioIsPublished) {
    mpeg_test::Harness h;
    // Split before the 'e' since it is a hex digit and would extend the \x9F escape.
    h.input = tag(4, frame(4, "TIT2",
                           utf8("Stra\xC3\x9F"
                                "e")));
    mpeg_test::append_bytes(h.input, mpeg_test::random_layer1_stream(3, {}));
    ASSERT_EQ(h.start(), STATUS_OK);
    char text[64] = {};
    ASSERT_EQ(property_get_string(h.info().properties, "id3/title", text), STATUS_OK);
    EXPECT_STREQ(text, "Stra\xC3\x9F"
                       "e");
    EXPECT_EQ(h.decode_all(), STATUS_END_OF_INPUT);
    // Three blocks for the three-frame stream: the tag's bytes produced no audio of their own and
    // cost none.
    EXPECT_EQ(h.blocks.size(), 3u);
}

// A file with both tags, opened by the file input: its ID3v1 reader publishes first, the
// codec's scan then lays the ID3v2 values over them.
TEST(Id3v2Publishing, AFileWithBothTags) {
    sotto::testing::TempDir dir;
    Bytes file = tag(3, concat({frame(3, "TIT2", latin1("Long v2 title")), frame(3, "TRCK", latin1("5"))}));
    mpeg_test::append_bytes(file, mpeg_test::random_layer1_stream(3, {}));
    // An ID3v1 tag is the last 128 bytes of a file, with fixed offsets: "TAG" at 0, title at 3,
    // album at 63, genre in the final byte. Unset fields stay zero. The first copy is 11 bytes, 3
    // for the marker and 8 for the title, without the literal's terminator.
    Bytes v1(128, 0);
    std::memcpy(v1.data(), "TAGv1 title", 11);
    std::memcpy(v1.data() + 63, "v1 album", 8);
    v1[127] = 12;
    // Has to be appended last, because the ID3v1 tag is found by its distance from the end of the
    // file.
    file.insert(file.end(), v1.begin(), v1.end());
    sotto::testing::write_file(dir.file("both.mp3"), file);

    mpeg_test::Harness h(mpeg_test::Harness::Input::file);
    ASSERT_EQ(h.start(dir.file("both.mp3").c_str()), STATUS_OK);
    PropertyList *list = h.info().properties;
    char text[64] = {};
    ASSERT_EQ(property_get_string(list, "id3/title", text), STATUS_OK);
    EXPECT_STREQ(text, "Long v2 title");
    ASSERT_EQ(property_get_string(list, "id3/album", text), STATUS_OK);
    EXPECT_STREQ(text, "v1 album");
    int32_t number = 0;
    // The ID3v2 tag has no genre frame, so the ID3v1 number stays and can still be read as an
    // integer.
    ASSERT_EQ(property_get_integer(list, "id3/genre", &number), STATUS_OK);
    EXPECT_EQ(number, 12);
    ASSERT_EQ(property_get_integer(list, "id3/track", &number), STATUS_OK);
    EXPECT_EQ(number, 5);
}

} // namespace
