// The ID3v1 tag the file input publishes for ".mp3" names.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "fake_engine.h"
#include "sotto/builtin.h"
#include "tests/support/temp_dir.h"

namespace sotto::testing {
namespace {

// A field left empty stays all zero bytes in the tag. The strings may hold zeros of their own,
// because their sizes and not a terminator decide how much is copied.
struct TagFields {
    std::string title, artist, album, year, comment;
    uint8_t genre = 0;
};

// Copies at most `width` bytes over the zeros tag_bytes put there. A short text is therefore
// padded with NULs, a text of full width has no terminator, and a longer one is cut before it can
// run into the next field.
void put_field(std::vector<uint8_t> &tag, std::size_t offset, std::size_t width, const std::string &text) {
    std::memcpy(tag.data() + offset, text.data(), std::min(width, text.size()));
}

// Each offset is the sum of the widths before it: 3 for the mark, then 3 + 30 = 33, 63, 93, 93 + 4
// = 97, and 97 + 30 = 127 for the single genre byte that ends the 128.
std::vector<uint8_t> tag_bytes(const TagFields &f) {
    std::vector<uint8_t> tag(128, 0);
    std::memcpy(tag.data(), "TAG", 3);
    put_field(tag, 3, 30, f.title);
    put_field(tag, 33, 30, f.artist);
    put_field(tag, 63, 30, f.album);
    put_field(tag, 93, 4, f.year);
    put_field(tag, 97, 30, f.comment);
    tag[127] = f.genre;
    return tag;
}

// Ten bytes, fewer than the 128 of a tag, so on its own this is the case too short to hold one. It
// needs at least four, which open() compares.
const std::vector<uint8_t> audio = {0xFF, 0xFB, 0x90, 0x64, 1, 2, 3, 4, 5, 6};

class Id3v1Test : public ::testing::Test {
protected:
    Id3v1Test() { file_input_register(&module_); }
    // Runs before the members are destroyed, so the instance goes while the engine and entry it
    // was given still exist. A test that deletes the instance itself must set the pointer to null,
    // or it would be deleted twice here.
    ~Id3v1Test() override {
        if (instance_ != nullptr) module_.delete_instance(instance_);
    }

    // Opens a file of the given bytes and name; the first bytes read must be the file's.
    void open(const std::vector<uint8_t> &bytes, const std::string &name = "song.mp3") {
        const std::string path = dir_.file(name);
        write_file(path, bytes);
        ASSERT_EQ(module_.new_instance(&instance_, path.c_str(), &entry_, &fake_.engine), STATUS_OK);
        ASSERT_EQ(module_.open(instance_), STATUS_OK);
        std::vector<uint8_t> first(4);
        // The tag sits in the last 128 bytes, so this read would return the wrong bytes if looking
        // for it left the position near the end.
        ASSERT_EQ(module_.read(instance_, first.data(), 4), 4);
        EXPECT_EQ(first, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4));
        EXPECT_EQ(module_.size(instance_), bytes.size()) << "the tag counts in the size";
    }

    // nullopt tells a property that was not published from one published as an empty string. A
    // value of another type makes std::get throw, which fails the test.
    std::optional<std::string> text(const std::string &key) const {
        const auto it = fake_.properties.find(key);
        if (it == fake_.properties.end()) return std::nullopt;
        return std::get<std::string>(it->second);
    }

    std::vector<uint8_t> with_tag(const TagFields &fields) const {
        std::vector<uint8_t> file = audio;
        const std::vector<uint8_t> tag = tag_bytes(fields);
        file.insert(file.end(), tag.begin(), tag.end());
        return file;
    }

    InputModule module_{};
    ModuleEntry entry_{};
    FakeEngine fake_;
    void *instance_ = nullptr;
    TempDir dir_;
};

TEST_F(Id3v1Test, PublishesTrimmedFieldsAndTheSignedGenre) {
    TagFields fields;
    // 5 letters and 25 blanks fill all 30 bytes, so no NUL marks the end and the blanks themselves
    // have to be trimmed.
    fields.title = "Hello" + std::string(25, ' ');
    fields.artist = std::string(30, 'A');
    fields.album = std::string(30, ' ');
    fields.year = "1999";
    // 28 letters, a zero and a 5 fill the 30 bytes, which is how ID3v1.1 stores a track number.
    // Appending single characters keeps the zero, where a string literal would end at it.
    fields.comment = std::string(28, 'c') + '\0' + '\x05';
    fields.genre = 17;
    open(with_tag(fields));
    EXPECT_EQ(text("id3/title"), "Hello");
    EXPECT_EQ(text("id3/artist"), std::string(30, 'A'));
    EXPECT_EQ(text("id3/album"), "") << "a field of blanks is published empty";
    EXPECT_EQ(text("id3/year"), "1999");
    EXPECT_EQ(text("id3/comment"), std::string(28, 'c')) << "the track number is not read";
    EXPECT_EQ(std::get<int32_t>(fake_.properties.at("id3/genre")), 17);
}

TEST_F(Id3v1Test, GenreAbove127IsNegative) {
    TagFields fields;
    // Read as a signed byte, 255 becomes 255 - 256 = -1. The title is all zeros here and is still
    // published, as an empty string.
    fields.genre = 255;
    open(with_tag(fields));
    EXPECT_EQ(std::get<int32_t>(fake_.properties.at("id3/genre")), -1);
    EXPECT_EQ(text("id3/title"), "");
}

TEST_F(Id3v1Test, PublishesNothingWithoutATag) {
    struct Case {
        const char *label;
        std::vector<uint8_t> file;
        std::string name;
    };
    std::vector<uint8_t> no_tag(300, 0x55);
    // This tag is complete, so in the last case only the capitals of the extension can keep it
    // from being published.
    std::vector<uint8_t> tagged = with_tag({"Title", "", "", "", "", 1});
    const Case cases[] = {
        {"shorter than a tag", audio, "short.mp3"},
        {"no TAG at the end", no_tag, "plain.mp3"},
        {"upper-case extension", tagged, "song.MP3"},
    };
    for (const Case &c : cases) {
        fake_.properties.clear();
        open(c.file, c.name);
        EXPECT_TRUE(fake_.properties.empty()) << c.label;
        // The next open() overwrites instance_, so each round has to delete its own. The null
        // keeps the destructor from deleting the last one again.
        module_.delete_instance(instance_);
        instance_ = nullptr;
    }
}

// The rule looks at the name as given, so this one is opened relative to its folder.
TEST_F(Id3v1Test, NameThatIsOnlyTheExtensionIsNotScanned) {
    write_file(dir_.file(".mp3"), with_tag({"Title", "", "", "", "", 1}));
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    ASSERT_EQ(module_.new_instance(&instance_, ".mp3", &entry_, &fake_.engine), STATUS_OK);
    // The status is checked only after the old folder is restored, since a failed ASSERT returns
    // from the test at once.
    const int32_t status = module_.open(instance_);
    std::filesystem::current_path(previous);
    ASSERT_EQ(status, STATUS_OK);
    EXPECT_TRUE(fake_.properties.empty());
}

TEST_F(Id3v1Test, OtherNamesAreNotScannedForATag) {
    open(with_tag({"Title", "", "", "", "", 1}), "song.wav");
    EXPECT_TRUE(fake_.properties.empty());
}

} // namespace
} // namespace sotto::testing
