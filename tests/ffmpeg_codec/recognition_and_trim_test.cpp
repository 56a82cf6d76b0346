// How AAC streams are known (ADTS frames, the ftyp box) and the trims an MP4 file's edit
// list and iTunSMPB tag give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codecs/ffmpeg/mp4_timing.h"
#include "modules/input/content_recogniser.h"

namespace sotto::testing {
namespace {

// An ADTS frame of `length` bytes (no CRC), 44.1 kHz stereo.
std::vector<uint8_t> adts_frame(uint32_t length, uint8_t sampling_index = 4) {
    std::vector<uint8_t> frame(length, 0x21);
    frame[0] = 0xFF;
    frame[1] = 0xF1;
    frame[2] = static_cast<uint8_t>(0x40 | sampling_index << 2);
    frame[3] = static_cast<uint8_t>(0x80 | (length >> 11 & 3));
    frame[4] = static_cast<uint8_t>(length >> 3);
    frame[5] = static_cast<uint8_t>((length & 7) << 5 | 0x1F);
    frame[6] = 0xFC;
    return frame;
}

std::vector<uint8_t> joined(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto &part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::vector<uint8_t> text(const std::string &s) { return {s.begin(), s.end()}; }

TEST(AacRecognition, AdtsFramesAndFtypBoxesAreKnown) {
    const std::vector<uint8_t> id3 = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 20};
    struct Case {
        const char *name;
        std::vector<uint8_t> head;
        const char *type; // null: none
    };
    const Case cases[] = {
        {"two frames", joined({adts_frame(300), adts_frame(280)}), "audio/aac"},
        {"one frame that fills the head", adts_frame(300), "audio/aac"},
        {"behind an ID3v2 tag", joined({id3, std::vector<uint8_t>(20), adts_frame(300), adts_frame(300)}), "audio/aac"},
        {"behind junk", joined({text("junk junk junk"), adts_frame(300), adts_frame(300)}), "audio/aac"},
        {"a header the next does not confirm", joined({adts_frame(300), std::vector<uint8_t>(400, 0x21)}), nullptr},
        {"the next at another rate", joined({adts_frame(300), adts_frame(300, 3)}), nullptr},
        {"a reserved rate", joined({adts_frame(300, 13), adts_frame(300, 13)}), nullptr},
        {"ftyp M4A", joined({{0, 0, 0, 0x20}, text("ftypM4A "), std::vector<uint8_t>(40)}), "audio/mp4"},
        {"ftyp isom", joined({{0, 0, 0, 0x18}, text("ftypisom"), std::vector<uint8_t>(40)}), "audio/mp4"},
        {"moov first", joined({{0, 0, 0, 0x18}, text("moovmvhd"), std::vector<uint8_t>(40)}), nullptr},
    };
    for (const Case &c : cases) {
        const char *type = recognise_content(c.head);
        EXPECT_EQ(type == nullptr ? std::string("none") : type, c.type == nullptr ? "none" : c.type) << c.name;
    }
}

TEST(AacTrim, EditListsAndTheItunesTagGiveTheSamplesToPlay) {
    // ffmpeg's M4A of 40518 samples: 1024 of priming, media of 41542, the edit 918 ms.
    mp4::TrackTiming track{1, true, 44100, 41542, true, 1024, 918};
    std::optional<mp4::Trim> trim = mp4::edit_list_trim(track, 1000, 44100);
    ASSERT_TRUE(trim && trim->length);
    EXPECT_EQ(trim->skip, 1024u);
    EXPECT_EQ(*trim->length, 40518u); // the media's end, not the edit's 40484
    // An edit that ends well before the media's end stands.
    track.edit_duration = 500;
    trim = mp4::edit_list_trim(track, 1000, 44100);
    EXPECT_EQ(*trim->length, 22050u);
    // HE-AAC: media at the core rate, output at twice it.
    const mp4::TrackTiming he{1, true, 22050, 23552, true, 1056, 0};
    trim = mp4::edit_list_trim(he, 600, 44100);
    EXPECT_EQ(trim->skip, 2112u);
    EXPECT_EQ(*trim->length, 2u * (23552 - 1056));
    EXPECT_FALSE(mp4::edit_list_trim({1, true, 44100, 1000, false, 0, 0}, 1000, 44100));
    EXPECT_FALSE(mp4::edit_list_trim({1, true, 44100, 1000, true, 5000, 0}, 1000, 44100)); // past the media

    trim = mp4::itunes_trim(" 00000000 00000840 0000037C 000000000000AC44 00000000 00000000");
    ASSERT_TRUE(trim && trim->length);
    EXPECT_EQ(trim->skip, 2112u);
    EXPECT_EQ(*trim->length, 44100u);
    EXPECT_FALSE(mp4::itunes_trim("not hex"));
    EXPECT_FALSE(mp4::itunes_trim(" 00000000 00000000 00000000 0000000000000000"));
}

} // namespace
} // namespace sotto::testing
