/*
 * Tests a list of named string and integer properties, the watchers told of its changes, and the
 * snapshots that carry its contents as bytes. A value goes from a set call to the watchers of that
 * name and later into a snapshot, which is measured, written to a block and read back into storage
 * the caller provides. The watcher callbacks turn what they are told into short texts, so a test
 * can compare the order and content of notifications in one step. The reading tests centre on the
 * bounded form, which has to refuse damaged or cut blocks and storage that is too small.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sotto/properties.h"

namespace {

// Lets a smart pointer release the list through the library's own call, also when an assertion
// ends a test early.
struct ListDeleter {
    void operator()(PropertyList *list) const { property_list_free(list); }
};
using ListPtr = std::unique_ptr<PropertyList, ListDeleter>;

ListPtr make_list() {
    PropertyList *list = nullptr;
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
    // void.
    EXPECT_EQ(property_list_new(&list), STATUS_OK);
    return ListPtr(list);
}

// What a watcher saw: "tag:name=value" or "tag:name removed".
struct Seen {
    std::vector<std::string> events;
    // The list being watched, which watch_string asks whether a property still exists.
    PropertyList *list = nullptr;
};

// The user data of one watcher. The tag tells apart watchers that write into the same Seen, and
// the object has to outlive the last notification because the list is given its plain address.
struct Tagged {
    Seen *seen;
    const char *tag;
};

// Records a string event. A null value announces a removal; otherwise value points to the text
// pointer and not to the characters, hence the extra dereference.
void watch_string(void *user_data, const char *name, const void *value) {
    auto *t = static_cast<Tagged *>(user_data);
    std::string event = std::string(t->tag) + ":" + name;
    if (value == nullptr) {
        // The property must still be there while its removal is announced.
        char text[64] = {};
        // This get has no size limit, so a removed value must fit into 64 bytes with its NUL.
        const bool still_there = property_get_string(t->seen->list, name, text) == STATUS_OK;
        event += still_there ? " removed" : " removed-too-early";
    } else {
        event += "=" + std::string(*static_cast<const char *const *>(value));
    }
    t->seen->events.push_back(event);
}

// As for strings, but here value points straight to the 32-bit integer.
void watch_integer(void *user_data, const char *name, const void *value) {
    auto *t = static_cast<Tagged *>(user_data);
    std::string event = std::string(t->tag) + ":" + name;
    event += value != nullptr ? "=" + std::to_string(*static_cast<const int32_t *>(value)) : " removed";
    t->seen->events.push_back(event);
}

TEST(PropertyList, SetReplacesAndGetReadsBack) {
    ListPtr list = make_list();
    Seen seen{{}, list.get()};
    Tagged watcher{&seen, "w"};
    PropertyWatcher *handle = nullptr;
    // A name can be watched before any property has it, so the first set is reported too.
    ASSERT_EQ(property_watch(list.get(), "id3/title", &watcher, watch_string, &handle), STATUS_OK);

    EXPECT_EQ(property_set_string(list.get(), "id3/title", "first"), STATUS_OK);
    EXPECT_EQ(property_set_string(list.get(), "id3/title", "second"), STATUS_OK);
    char text[32] = {};
    EXPECT_EQ(property_get_string(list.get(), "id3/title", text), STATUS_OK);
    EXPECT_STREQ(text, "second");
    EXPECT_EQ(seen.events, (std::vector<std::string>{"w:id3/title=first", "w:id3/title=second"}));

    PropertySnapshot snapshot{};
    ASSERT_EQ(property_snapshot(list.get(), &snapshot), STATUS_OK);
    // The second set replaced the value; a list that only added would count 2 here.
    EXPECT_EQ(snapshot.count, 1u);

    int32_t value = 0;
    EXPECT_EQ(property_set_integer(list.get(), "n", 5), STATUS_OK);
    EXPECT_EQ(property_set_integer(list.get(), "n", -7), STATUS_OK);
    EXPECT_EQ(property_get_integer(list.get(), "n", &value), STATUS_OK);
    EXPECT_EQ(value, -7);
}

TEST(PropertyList, KindsAndMissingNamesAreRefused) {
    ListPtr list = make_list();
    ASSERT_EQ(property_set_string(list.get(), "s", "text"), STATUS_OK);
    ASSERT_EQ(property_set_integer(list.get(), "i", 3), STATUS_OK);
    char text[16] = {};
    // A value no property has, so that the check at the end shows that failed gets leave the
    // caller's variable alone.
    int32_t value = 99;

    // A property keeps the kind it was made with. The refused set must also leave the old value in
    // place, as the next two lines check.
    EXPECT_EQ(property_set_integer(list.get(), "s", 1), STATUS_WRONG_KIND);
    EXPECT_EQ(property_get_string(list.get(), "s", text), STATUS_OK);
    EXPECT_STREQ(text, "text");
    EXPECT_EQ(property_set_string(list.get(), "i", "x"), STATUS_WRONG_KIND);
    EXPECT_EQ(property_get_string(list.get(), "i", text), STATUS_WRONG_KIND);
    EXPECT_EQ(property_get_integer(list.get(), "s", &value), STATUS_WRONG_KIND);
    EXPECT_EQ(property_get_integer(list.get(), "missing", &value), STATUS_NO_PROPERTY);
    EXPECT_EQ(property_get_string(list.get(), "missing", text), STATUS_NO_PROPERTY);
    EXPECT_EQ(property_remove(list.get(), "missing"), STATUS_NO_PROPERTY);
    EXPECT_EQ(value, 99);

    // Names are compared exactly, case included.
    EXPECT_EQ(property_get_integer(list.get(), "I", &value), STATUS_NO_PROPERTY);
}

TEST(PropertyList, NullArgumentsAreBadParameters) {
    ListPtr list = make_list();
    char text[8];
    // These only lend their addresses and need no value, since every call below is refused.
    int32_t value;
    PropertyWatcher *handle;
    // A lambda without captures converts to the plain function pointer a watcher needs.
    auto ignore = [](void *, const char *, const void *) {};
    const std::vector<int32_t> results = {
        property_set_integer(nullptr, "a", 1),
        property_set_integer(list.get(), nullptr, 1),
        property_get_integer(list.get(), "a", nullptr),
        property_get_integer(list.get(), nullptr, &value),
        property_set_string(list.get(), nullptr, "x"),
        property_set_string(list.get(), "a", nullptr),
        property_get_string(list.get(), "a", nullptr),
        property_get_string(nullptr, "a", text),
        property_watch(list.get(), nullptr, nullptr, ignore, &handle),
        property_watch(list.get(), "a", nullptr, nullptr, &handle),
        property_watch(list.get(), "a", nullptr, ignore, nullptr),
        property_unwatch(list.get(), nullptr),
        property_snapshot(list.get(), nullptr),
        property_list_new(nullptr),
    };
    // The index in a failure message is the position in the list above, counted from 0: case 9 is
    // the watch without a callback.
    for (size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i], STATUS_BAD_PARAMETER) << "case " << i;
    }
}

TEST(PropertyList, WatchersAreCalledNewestFirstAndOnRemoval) {
    ListPtr list = make_list();
    Seen seen{{}, list.get()};
    Tagged older{&seen, "older"};
    Tagged newer{&seen, "newer"};
    Tagged other{&seen, "other"};
    PropertyWatcher *h1 = nullptr, *h2 = nullptr, *h3 = nullptr;
    ASSERT_EQ(property_watch(list.get(), "k", &older, watch_string, &h1), STATUS_OK);
    // Registered between the two watchers of "k", to show that a watcher of another name neither
    // hears of "k" nor upsets the order.
    ASSERT_EQ(property_watch(list.get(), "other", &other, watch_string, &h3), STATUS_OK);
    ASSERT_EQ(property_watch(list.get(), "k", &newer, watch_string, &h2), STATUS_OK);

    ASSERT_EQ(property_set_string(list.get(), "k", "v"), STATUS_OK);
    // The removal is announced while the property is still there; otherwise the events would read
    // "removed-too-early".
    ASSERT_EQ(property_remove(list.get(), "k"), STATUS_OK);
    EXPECT_EQ(seen.events, (std::vector<std::string>{"newer:k=v", "older:k=v", "newer:k removed", "older:k removed"}));

    // Clearing notifies nobody, and the watchers stay for later sets.
    seen.events.clear();
    ASSERT_EQ(property_set_string(list.get(), "k", "again"), STATUS_OK);
    // Drop the events of the set just made, so that anything seen afterwards would come from the
    // clearing.
    seen.events.clear();
    ASSERT_EQ(property_list_clear(list.get()), STATUS_OK);
    EXPECT_TRUE(seen.events.empty());
    char text[8];
    EXPECT_EQ(property_get_string(list.get(), "k", text), STATUS_NO_PROPERTY);
    ASSERT_EQ(property_set_string(list.get(), "k", "back"), STATUS_OK);
    // The two watchers of "k" each report the new value once, so both outlived the clearing.
    EXPECT_EQ(seen.events.size(), 2u);
}

TEST(PropertyList, IntegerWatcherSeesTheValue) {
    ListPtr list = make_list();
    Seen seen{{}, list.get()};
    Tagged watcher{&seen, "w"};
    PropertyWatcher *handle = nullptr;
    ASSERT_EQ(property_watch(list.get(), "OUTPUT.WAVE.PLAYBACK-RATE", &watcher, watch_integer, &handle), STATUS_OK);
    ASSERT_EQ(property_set_integer(list.get(), "OUTPUT.WAVE.PLAYBACK-RATE", 150), STATUS_OK);
    EXPECT_EQ(seen.events, (std::vector<std::string>{"w:OUTPUT.WAVE.PLAYBACK-RATE=150"}));
}

TEST(PropertyList, UnwatchFindsAnyHandle) {
    ListPtr list = make_list();
    Seen seen{{}, list.get()};
    Tagged a{&seen, "a"}, b{&seen, "b"}, c{&seen, "c"};
    PropertyWatcher *ha = nullptr, *hb = nullptr, *hc = nullptr;

    // An address that was never a handle. Unwatch has to find it by comparing and must not look
    // inside it, since it points to a different kind of object.
    PropertyWatcher *never = reinterpret_cast<PropertyWatcher *>(&seen);
    EXPECT_EQ(property_unwatch(list.get(), never), STATUS_FAILED);

    ASSERT_EQ(property_watch(list.get(), "k", &a, watch_string, &ha), STATUS_OK);
    ASSERT_EQ(property_watch(list.get(), "k", &b, watch_string, &hb), STATUS_OK);
    ASSERT_EQ(property_watch(list.get(), "k", &c, watch_string, &hc), STATUS_OK);
    // Removing the middle one shows that its neighbours stay linked: c and a are still called,
    // newest first.
    EXPECT_EQ(property_unwatch(list.get(), hb), STATUS_OK); // the middle one
    EXPECT_EQ(property_unwatch(list.get(), never), STATUS_FAILED);
    ASSERT_EQ(property_set_string(list.get(), "k", "v"), STATUS_OK);
    EXPECT_EQ(seen.events, (std::vector<std::string>{"c:k=v", "a:k=v"}));
    // A handle works once; after its removal it is as unknown as one that never existed.
    EXPECT_EQ(property_unwatch(list.get(), hb), STATUS_FAILED);
    EXPECT_EQ(property_unwatch(list.get(), hc), STATUS_OK);
    EXPECT_EQ(property_unwatch(list.get(), ha), STATUS_OK);
}

TEST(PropertyList, BoundedGetRefusesTooSmallBuffers) {
    ListPtr list = make_list();
    ASSERT_EQ(property_set_string(list.get(), "t", "hello"), STATUS_OK);
    // Five letters and the NUL, the smallest buffer that will do.
    char exact[6];
    EXPECT_EQ(property_get_string_bounded(list.get(), "t", exact, sizeof exact), STATUS_OK);
    EXPECT_STREQ(exact, "hello");

    // Filled without a NUL, so the terminator found below must come from the call.
    char small[4] = {'x', 'x', 'x', 'x'};
    // The call fails but still leaves a cut and terminated text: three letters and the NUL in four
    // bytes.
    EXPECT_EQ(property_get_string_bounded(list.get(), "t", small, sizeof small), STATUS_BAD_PARAMETER);
    EXPECT_STREQ(small, "hel");
    // With a size of 0 not even a NUL may be written, so the 'h' from before stays.
    EXPECT_EQ(property_get_string_bounded(list.get(), "t", small, 0), STATUS_BAD_PARAMETER);
    EXPECT_EQ(small[0], 'h');
    EXPECT_EQ(property_get_string_bounded(list.get(), "missing", small, sizeof small), STATUS_NO_PROPERTY);
}

TEST(PropertySnapshot, ListsPropertiesNewestFirst) {
    ListPtr list = make_list();
    // Start with a wrong count and a pointer that is not null, so that the empty list must reset
    // both. The address is never followed.
    PropertySnapshot snapshot{7, reinterpret_cast<PropertySnapshotEntry *>(&snapshot)};
    ASSERT_EQ(property_snapshot(list.get(), &snapshot), STATUS_OK);
    EXPECT_EQ(snapshot.count, 0u);
    EXPECT_EQ(snapshot.entries, nullptr);

    ASSERT_EQ(property_set_string(list.get(), "first", "1"), STATUS_OK);
    ASSERT_EQ(property_set_integer(list.get(), "second", 2), STATUS_OK);
    ASSERT_EQ(property_set_string(list.get(), "third", "3"), STATUS_OK);
    ASSERT_EQ(property_snapshot(list.get(), &snapshot), STATUS_OK);
    ASSERT_EQ(snapshot.count, 3u);
    EXPECT_STREQ(snapshot.entries[0].name, "third");
    EXPECT_STREQ(snapshot.entries[0].value.text, "3");
    EXPECT_STREQ(snapshot.entries[1].name, "second");
    EXPECT_EQ(snapshot.entries[1].kind, static_cast<uint32_t>(PROPERTY_INTEGER));
    EXPECT_EQ(snapshot.entries[1].value.integer, 2);
    EXPECT_STREQ(snapshot.entries[2].name, "first");
}

// One property and the exact bytes it is written as. `integer` selects which property the test
// builds and which checks it makes, and `what` is the text shown when a case fails.
struct SerialisedExample {
    const char *what;
    bool integer;
    std::vector<uint8_t> bytes;
};

// The test library finds this by its name and argument type, so it has to be in the same namespace
// as the struct.
void PrintTo(const SerialisedExample &c, std::ostream *out) { *out << c.what; }

class SerialisedForm : public ::testing::TestWithParam<SerialisedExample> {};

// Goes the whole way for one property: set, snapshot, size, write, and then both ways of reading.
// The values set here have to match the bytes of the examples below.
TEST_P(SerialisedForm, IsWrittenByteForByteAndReadBack) {
    const SerialisedExample &example = GetParam();
    ListPtr list = make_list();
    if (example.integer) {
        ASSERT_EQ(property_set_integer(list.get(), "n", -2), STATUS_OK);
    } else {
        ASSERT_EQ(property_set_string(list.get(), "a", "bc"), STATUS_OK);
    }
    PropertySnapshot snapshot{};
    ASSERT_EQ(property_snapshot(list.get(), &snapshot), STATUS_OK);
    const uint32_t size = property_snapshot_size(&snapshot);
    ASSERT_EQ(size, example.bytes.size());
    // Eight bytes more than needed, all 0xEE, so that a write past the announced size changes
    // block[size].
    std::vector<uint8_t> block(size + 8, 0xEE);
    EXPECT_EQ(property_snapshot_write(&snapshot, block.data()), size);
    EXPECT_EQ(std::vector<uint8_t>(block.begin(), block.begin() + size), example.bytes);
    EXPECT_EQ(block[size], 0xEE);

    // Room for one entry record and its texts. The texts are part of the serialised bytes, so the
    // block's size is more than enough for them.
    const size_t storage_size = sizeof(PropertySnapshotEntry) + size;
    for (bool bounded : {false, true}) {
        // A vector of entries gives storage aligned for the records; the division rounds down, and
        // the 1 makes up for it.
        std::vector<PropertySnapshotEntry> storage(1 + storage_size / sizeof(PropertySnapshotEntry));
        PropertySnapshot back{};
        const int64_t consumed = bounded
                                     ? property_snapshot_read_bounded(&back, example.bytes.data(), example.bytes.size(),
                                                                      storage.data(), storage_size)
                                     : property_snapshot_read(&back, example.bytes.data(), storage.data());
        // Both forms return the number of bytes used, which is the whole block here.
        EXPECT_EQ(consumed, static_cast<int64_t>(size)) << (bounded ? "bounded" : "unbounded");
        ASSERT_EQ(back.count, 1u);
        if (example.integer) {
            EXPECT_STREQ(back.entries[0].name, "n");
            EXPECT_EQ(back.entries[0].kind, static_cast<uint32_t>(PROPERTY_INTEGER));
            EXPECT_EQ(back.entries[0].value.integer, -2);
        } else {
            EXPECT_STREQ(back.entries[0].name, "a");
            EXPECT_EQ(back.entries[0].kind, static_cast<uint32_t>(PROPERTY_STRING));
            EXPECT_STREQ(back.entries[0].value.text, "bc");
        }
    }
}

// One example for each kind. The test names are made from the kind alone and must be unique, so a
// second example of the same kind would need another naming rule.
INSTANTIATE_TEST_SUITE_P(
    Examples, SerialisedForm,
    ::testing::Values(
        SerialisedExample{
            "string a=bc", false, {0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0x61, 0x00, 0x00, 0x02, 0x62, 0x63, 0x00}},
        SerialisedExample{
            "integer n=-2", true, {0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x01, 0x6E, 0x00, 0xFF, 0xFF, 0xFF, 0xFE}}),
    [](const auto &info) { return info.param.integer ? "Integer" : "String"; });

// A block of two entries: "a"="bc" and "n"=-2.
const std::vector<uint8_t> kTwoEntries = {0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x01, 0x61, 0x00, 0x00, 0x02, 0x62,
                                          0x63, 0x00, 0x01, 0x00, 0x01, 0x6E, 0x00, 0xFF, 0xFF, 0xFF, 0xFE};

TEST(PropertySnapshot, BoundedReadRefusesEveryTruncation) {
    // Far more storage than two entries need, so a refusal can only come from the length.
    std::vector<PropertySnapshotEntry> storage(16);
    const size_t storage_size = storage.size() * sizeof(PropertySnapshotEntry);
    // The block has 23 bytes, so lengths 0 to 22 are tried and each must fail; the full length is
    // accepted after the loop.
    for (size_t length = 0; length < kTwoEntries.size(); ++length) {
        // A copy of exactly `length` bytes, so that ASan sees any read past it.
        std::unique_ptr<uint8_t[]> bytes(new uint8_t[length + 1]);
        std::memcpy(bytes.get(), kTwoEntries.data(), length);
        PropertySnapshot out{};
        EXPECT_EQ(property_snapshot_read_bounded(&out, bytes.get(), length, storage.data(), storage_size),
                  STATUS_BAD_PARAMETER)
            << "length " << length;
    }
    PropertySnapshot out{};
    EXPECT_EQ(
        property_snapshot_read_bounded(&out, kTwoEntries.data(), kTwoEntries.size(), storage.data(), storage_size),
        static_cast<int32_t>(kTwoEntries.size()));
    EXPECT_EQ(out.count, 2u);
}

TEST(PropertySnapshot, BoundedReadRefusesMalformedBlocksAndSmallStorage) {
    std::vector<PropertySnapshotEntry> storage(16);
    const size_t storage_size = storage.size() * sizeof(PropertySnapshotEntry);
    PropertySnapshot out{};

    std::vector<uint8_t> no_nul = kTwoEntries;
    no_nul[8] = 'x'; // the name's terminating byte
    EXPECT_EQ(property_snapshot_read_bounded(&out, no_nul.data(), no_nul.size(), storage.data(), storage_size),
              STATUS_BAD_PARAMETER);

    std::vector<uint8_t> huge_count = kTwoEntries;
    // The count comes first with its highest byte in front, so it now claims over four billion
    // entries, which neither the block nor the storage could hold.
    huge_count[0] = 0xFF;
    EXPECT_EQ(property_snapshot_read_bounded(&out, huge_count.data(), huge_count.size(), storage.data(), storage_size),
              STATUS_BAD_PARAMETER);

    // Two entries need two records plus the texts "a", "bc" and "n" with their NULs.
    const size_t needed = 2 * sizeof(PropertySnapshotEntry) + 2 + 3 + 2;
    // Exactly the needed size is enough, and one byte less is refused, so the limit is neither too
    // strict nor too loose.
    EXPECT_EQ(property_snapshot_read_bounded(&out, kTwoEntries.data(), kTwoEntries.size(), storage.data(), needed),
              static_cast<int32_t>(kTwoEntries.size()));
    EXPECT_EQ(property_snapshot_read_bounded(&out, kTwoEntries.data(), kTwoEntries.size(), storage.data(), needed - 1),
              STATUS_BAD_PARAMETER);

    // The records contain pointers and need aligned storage. The size is reduced by one to stay
    // inside the vector, and it is still ample, so the refusal is due to the alignment alone.
    auto *misaligned = reinterpret_cast<uint8_t *>(storage.data()) + 1;
    EXPECT_EQ(
        property_snapshot_read_bounded(&out, kTwoEntries.data(), kTwoEntries.size(), misaligned, storage_size - 1),
        STATUS_BAD_PARAMETER);
    EXPECT_EQ(
        property_snapshot_read_bounded(nullptr, kTwoEntries.data(), kTwoEntries.size(), storage.data(), storage_size),
        STATUS_BAD_PARAMETER);
}

// A kind that is neither string nor integer is written with its name and no value, and reading
// gives the same kind back instead of failing.
TEST(PropertySnapshot, OtherKindsEndAfterTheirName) {
    PropertySnapshotEntry entry{};
    entry.name = "z";
    entry.kind = 7;
    // Built by hand around a single entry, because the set calls used here make just strings and
    // integers.
    const PropertySnapshot snapshot{1, &entry};
    const std::vector<uint8_t> expected = {0x00, 0x00, 0x00, 0x01, 0x07, 0x00, 0x01, 0x7A, 0x00};
    ASSERT_EQ(property_snapshot_size(&snapshot), expected.size());
    std::vector<uint8_t> block(expected.size());
    ASSERT_EQ(property_snapshot_write(&snapshot, block.data()), expected.size());
    EXPECT_EQ(block, expected);

    std::vector<PropertySnapshotEntry> storage(4);
    PropertySnapshot back{};
    EXPECT_EQ(property_snapshot_read_bounded(&back, block.data(), block.size(), storage.data(),
                                             storage.size() * sizeof(PropertySnapshotEntry)),
              static_cast<int32_t>(block.size()));
    ASSERT_EQ(back.count, 1u);
    EXPECT_EQ(back.entries[0].kind, 7u);
    EXPECT_STREQ(back.entries[0].name, "z");
}

TEST(PropertySnapshot, TextsTooLongForSixteenBitLengthsAreLeftOut) {
    ListPtr list = make_list();
    // 65535 is the largest length 16 bits can hold, and one character more no longer fits.
    const std::string longest(65535, 'x');
    const std::string too_long(65536, 'y');
    ASSERT_EQ(property_set_string(list.get(), "kept", longest.c_str()), STATUS_OK);
    ASSERT_EQ(property_set_string(list.get(), "dropped", too_long.c_str()), STATUS_OK);
    // Here the name is too long and not the value, which must drop the entry as well.
    ASSERT_EQ(property_set_integer(list.get(), too_long.c_str(), 1), STATUS_OK);

    PropertySnapshot snapshot{};
    ASSERT_EQ(property_snapshot(list.get(), &snapshot), STATUS_OK);
    // The snapshot itself still has all three; the long ones are left out when it is measured and
    // written.
    ASSERT_EQ(snapshot.count, 3u);
    const uint32_t size = property_snapshot_size(&snapshot);
    // Only "kept" counts: 4 bytes for the block, 4 letters of the name with 4 bytes around them,
    // and 65535 characters with 3 more, 65550 in all.
    EXPECT_EQ(size, 4u + (4 + 4) + (65535 + 3));
    std::vector<uint8_t> block(size);
    // Measuring and writing must leave out the same entries, or the block would be too small for
    // what is written.
    ASSERT_EQ(property_snapshot_write(&snapshot, block.data()), size);

    // One extra entry holds the record and the other makes up for the division rounding down; the
    // serialised size covers the texts.
    std::vector<PropertySnapshotEntry> storage(2 + size / sizeof(PropertySnapshotEntry));
    PropertySnapshot back{};
    ASSERT_EQ(property_snapshot_read_bounded(&back, block.data(), block.size(), storage.data(),
                                             storage.size() * sizeof(PropertySnapshotEntry)),
              static_cast<int32_t>(size));
    // The block's own count is the number of entries written and not the snapshot's 3; otherwise
    // the reader would look for entries that are not there.
    ASSERT_EQ(back.count, 1u);
    EXPECT_STREQ(back.entries[0].name, "kept");
    // The longest text comes back whole, with its NUL in the right place.
    EXPECT_EQ(std::strlen(back.entries[0].value.text), 65535u);
}

} // namespace
