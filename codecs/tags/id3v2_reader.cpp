#include "codecs/tags/id3v2_reader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string_view>
#include <vector>

namespace sotto::mpeg {
namespace {

using Bytes = std::span<const uint8_t>;

constexpr size_t kTagHeaderBytes = 10;
constexpr uint8_t kTagUnsynchronised = 0x80;
constexpr uint8_t kTagExtendedHeader = 0x40;
constexpr uint8_t kTagCompressed22 = 0x40; // version 2.2 only: no known way to read it

// Frame format flags (second flag byte) of versions 2.3 and 2.4.
constexpr uint8_t kCompressed23 = 0x80, kEncrypted23 = 0x40, kGrouped23 = 0x20;
constexpr uint8_t kGrouped24 = 0x40, kCompressed24 = 0x08, kEncrypted24 = 0x04, kUnsynchronised24 = 0x02,
                  kDataLength24 = 0x01;

enum Encoding : uint8_t { kLatin1 = 0, kUtf16Bom = 1, kUtf16Be = 2, kUtf8 = 3 };

uint32_t big_endian(Bytes b, size_t at, size_t width) {
    uint32_t value = 0;
    for (size_t i = 0; i < width; ++i) value = value << 8 | b[at + i];
    return value;
}

uint32_t syncsafe(Bytes b, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value = value << 7 | (b[at + i] & 0x7Fu);
    return value;
}

// Undoes unsynchronisation: every 0xFF 0x00 pair stands for 0xFF.
std::vector<uint8_t> resynchronise(Bytes b) {
    std::vector<uint8_t> out;
    out.reserve(b.size());
    for (size_t i = 0; i < b.size(); ++i) {
        out.push_back(b[i]);
        if (b[i] == 0xFF && i + 1 < b.size() && b[i + 1] == 0x00) ++i;
    }
    return out;
}

// ---- Text ----

void append_utf8(std::string &out, uint32_t c) {
    if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | c >> 6));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | c >> 12));
        out.push_back(char(0x80 | (c >> 6 & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | c >> 18));
        out.push_back(char(0x80 | (c >> 12 & 0x3F)));
        out.push_back(char(0x80 | (c >> 6 & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

// One string of an encoding, up to its terminator (one zero byte, or two for UTF-16) or
// the end of the bytes; `used` is how many bytes it took, terminator included.
std::string latin1_string(Bytes b, size_t &used) {
    std::string out;
    size_t i = 0;
    for (; i < b.size() && b[i] != 0; ++i) append_utf8(out, b[i]);
    used = std::min(i + 1, b.size());
    return out;
}

// Well-formed UTF-8 passes unchanged; a byte that does not fit becomes U+FFFD.
std::string utf8_string(Bytes b, size_t &used) {
    std::string out;
    size_t i = 0;
    while (i < b.size() && b[i] != 0) {
        const uint8_t lead = b[i];
        const size_t length = lead < 0x80         ? 1
                              : (lead >> 5) == 6  ? 2
                              : (lead >> 4) == 14 ? 3
                              : (lead >> 3) == 30 ? 4
                                                  : 0;
        uint32_t c = length == 1 ? lead : length == 2 ? lead & 0x1Fu : length == 3 ? lead & 0x0Fu : lead & 0x07u;
        bool good = length != 0 && i + length <= b.size();
        for (size_t k = 1; good && k < length; ++k) {
            good = (b[i + k] & 0xC0) == 0x80;
            c = c << 6 | (b[i + k] & 0x3Fu);
        }
        static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (good && c >= kSmallest[length]) {
            append_utf8(out, c);
            i += length;
        } else {
            append_utf8(out, 0xFFFD);
            ++i;
        }
    }
    used = std::min(i + 1, b.size());
    return out;
}

// UTF-16 in the given byte order, unless a byte order mark says otherwise.
std::string utf16_string(Bytes b, bool big_endian_order, size_t &used) {
    std::string out;
    size_t i = 0;
    if (b.size() >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
        big_endian_order = b[0] == 0xFE;
        i = 2;
    }
    const auto unit = [&](size_t at) {
        return big_endian_order ? uint32_t(b[at]) << 8 | b[at + 1] : uint32_t(b[at + 1]) << 8 | b[at];
    };
    bool terminated = false;
    while (i + 2 <= b.size()) {
        uint32_t c = unit(i);
        i += 2;
        if (c == 0) {
            terminated = true;
            break;
        }
        if (c >= 0xD800 && c < 0xDC00 && i + 2 <= b.size() && unit(i) >= 0xDC00 && unit(i) < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(i) - 0xDC00);
            i += 2;
        }
        if (c == 0xFEFF) continue; // a mark inside the text
        append_utf8(out, c);
    }
    used = terminated ? i : b.size();
    return out;
}

std::string read_string(uint8_t encoding, Bytes b, size_t &used) {
    switch (encoding) {
    case kLatin1: return latin1_string(b, used);
    case kUtf16Bom: return utf16_string(b, true, used);
    case kUtf16Be: return utf16_string(b, true, used);
    default: return utf8_string(b, used);
    }
}

// Every string of a text frame's body after its encoding byte; 2.4 separates values
// with terminators, and many writers end the last with one.
std::vector<std::string> read_strings(uint8_t encoding, Bytes b) {
    std::vector<std::string> values;
    while (!b.empty()) {
        size_t used = 0;
        std::string value = read_string(encoding, b, used);
        if (!value.empty()) values.push_back(std::move(value));
        b = b.subspan(std::max<size_t>(used, 1));
    }
    return values;
}

bool known_encoding(uint8_t encoding) { return encoding <= kUtf8; }

std::optional<std::string> text_value(Bytes body) {
    if (body.empty() || !known_encoding(body[0])) return std::nullopt;
    const std::vector<std::string> values = read_strings(body[0], body.subspan(1));
    if (values.empty()) return std::nullopt;
    std::string joined = values[0];
    for (size_t i = 1; i < values.size(); ++i) joined += "/" + values[i];
    return joined;
}

// A comment: encoding, language, a short description, then the text. A comment with
// no description is the one a user wrote; players' own ("iTunNORM" and the like) are
// not comments to show.
struct Comment {
    std::string description;
    std::string text;
};

std::optional<Comment> comment_value(Bytes body) {
    if (body.size() < 4 || !known_encoding(body[0])) return std::nullopt;
    Bytes rest = body.subspan(4);
    size_t used = 0;
    Comment c;
    c.description = read_string(body[0], rest, used);
    rest = rest.subspan(std::min(used, rest.size()));
    c.text = read_string(body[0], rest, used);
    if (c.text.empty()) return std::nullopt;
    return c;
}

// ---- Genre and track ----

std::optional<int32_t> leading_number(std::string_view text, size_t &digits) {
    digits = 0;
    int32_t value = 0;
    while (digits < text.size() && digits < 9 && text[digits] >= '0' && text[digits] <= '9')
        value = value * 10 + (text[digits++] - '0');
    if (digits == 0) return std::nullopt;
    return value;
}

// "(17)", "(17)Rock" (a number with its refinement), "17", "(RX)", "(CR)", "((text"
// (a text that begins with a parenthesis), or a text of its own.
std::optional<Id3v2Genre> genre_of(std::string_view text) {
    if (text.empty()) return std::nullopt;
    size_t digits = 0;
    if (text[0] == '(' && text.size() > 1 && text[1] != '(') {
        const size_t close = text.find(')');
        if (close != std::string_view::npos) {
            const std::string_view inside = text.substr(1, close - 1);
            const std::optional<int32_t> n = leading_number(inside, digits);
            if (n && digits == inside.size()) return Id3v2Genre{n, {}};
            if (inside == "RX") return Id3v2Genre{std::nullopt, "Remix"};
            if (inside == "CR") return Id3v2Genre{std::nullopt, "Cover"};
        }
    }
    if (text.size() > 1 && text[0] == '(' && text[1] == '(') text.remove_prefix(1);
    const std::optional<int32_t> n = leading_number(text, digits);
    if (n && digits == text.size()) return Id3v2Genre{n, {}};
    return Id3v2Genre{std::nullopt, std::string(text)};
}

std::optional<Id3v2Genre> genre_value(Bytes body) {
    if (body.empty() || !known_encoding(body[0])) return std::nullopt;
    for (const std::string &value : read_strings(body[0], body.subspan(1)))
        if (std::optional<Id3v2Genre> genre = genre_of(value)) return genre;
    return std::nullopt;
}

// "3" or "3/12": the track's number.
std::optional<int32_t> track_value(Bytes body) {
    const std::optional<std::string> text = text_value(body);
    if (!text) return std::nullopt;
    size_t digits = 0;
    return leading_number(*text, digits);
}

// "2004", or a recording time "2004-05-06T12:00": the year.
std::optional<std::string> year_value(Bytes body) {
    std::optional<std::string> text = text_value(body);
    if (text && text->size() > 4 && text->compare(4, 1, "-") == 0) text->resize(4);
    return text;
}

// ---- User text ----

bool same_letters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

// A user text frame: encoding, a description, then the value.
void take_user_text(Bytes body, Id3v2ReplayGain &gain) {
    if (body.empty() || !known_encoding(body[0])) return;
    const std::vector<std::string> strings = read_strings(body[0], body.subspan(1));
    if (strings.size() < 2) return;
    const struct {
        const char *description;
        std::optional<std::string> &value;
    } known[] = {{"REPLAYGAIN_TRACK_GAIN", gain.track_gain},
                 {"REPLAYGAIN_TRACK_PEAK", gain.track_peak},
                 {"REPLAYGAIN_ALBUM_GAIN", gain.album_gain},
                 {"REPLAYGAIN_ALBUM_PEAK", gain.album_peak}};
    for (const auto &k : known)
        if (!k.value && same_letters(strings[0], k.description)) k.value = strings[1];
}

// ---- Frames ----

// The fields frames fill, by frame id (2.2's three letters, 2.3's and 2.4's four).
enum class FrameField { none, title, artist, album, year, genre, track, comment, user_text };

struct FrameFieldId {
    std::string_view id;
    FrameField field;
};

constexpr FrameFieldId kFrameFields[] = {
    {"TIT2", FrameField::title},     {"TT2", FrameField::title},     {"TPE1", FrameField::artist},
    {"TP1", FrameField::artist},     {"TALB", FrameField::album},    {"TAL", FrameField::album},
    {"TYER", FrameField::year},      {"TYE", FrameField::year},      {"TDRC", FrameField::year},
    {"TCON", FrameField::genre},     {"TCO", FrameField::genre},     {"TRCK", FrameField::track},
    {"TRK", FrameField::track},      {"COMM", FrameField::comment},  {"COM", FrameField::comment},
    {"TXXX", FrameField::user_text}, {"TXX", FrameField::user_text},
};

FrameField field_of(std::string_view id) {
    for (const FrameFieldId &known : kFrameFields)
        if (known.id == id) return known.field;
    return FrameField::none;
}

void take_frame(FrameField field, Bytes body, Id3v2Fields &f, std::optional<std::string> &fallback_comment) {
    switch (field) {
    case FrameField::title:
        if (!f.title) f.title = text_value(body);
        break;
    case FrameField::artist:
        if (!f.artist) f.artist = text_value(body);
        break;
    case FrameField::album:
        if (!f.album) f.album = text_value(body);
        break;
    case FrameField::year:
        if (!f.year) f.year = year_value(body);
        break;
    case FrameField::genre:
        if (!f.genre) f.genre = genre_value(body);
        break;
    case FrameField::track:
        if (!f.track) f.track = track_value(body);
        break;
    case FrameField::user_text: take_user_text(body, f.replaygain); break;
    case FrameField::comment: {
        if (f.comment) break;
        const std::optional<Comment> c = comment_value(body);
        if (!c) break;
        if (c->description.empty())
            f.comment = c->text;
        else if (!fallback_comment && c->description.rfind("iTun", 0) != 0)
            fallback_comment = c->text;
        break;
    }
    case FrameField::none: break;
    }
}

bool frame_id_char(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool frame_id_at(Bytes b, size_t at, size_t width) {
    if (b.size() - std::min(at, b.size()) < width) return false;
    for (size_t i = 0; i < width; ++i)
        if (!frame_id_char(b[at + i])) return false;
    return true;
}

// Where a frame may end: the end of the frames, padding, or the next frame's id.
bool plausible_end(Bytes b, size_t at) {
    return at == b.size() || (at < b.size() && (b[at] == 0 || frame_id_at(b, at, 4)));
}

// The size of a 2.4 frame. Some writers stored plain sizes there instead of 7 bits per
// byte: a size byte with its top bit set shows it, or a syncsafe reading that lands
// nowhere while the plain one lands on a frame.
uint32_t frame_size_24(Bytes frames, size_t at) {
    const uint32_t plain = big_endian(frames, at + 4, 4);
    const uint32_t safe = syncsafe(frames, at + 4);
    if ((plain & 0x80808080u) != 0) return plain;
    if (plain != safe && !plausible_end(frames, at + 10 + size_t(safe)) &&
        plausible_end(frames, at + 10 + size_t(plain)))
        return plain;
    return safe;
}

// The body of one frame with its flags undone, or nothing when it cannot be read
// (compressed or encrypted).
std::optional<std::vector<uint8_t>> frame_body(Bytes data, int version, uint8_t flags, bool tag_unsynchronised) {
    if (version == 3) {
        if (flags & (kCompressed23 | kEncrypted23)) return std::nullopt;
        if (flags & kGrouped23) data = data.subspan(std::min<size_t>(1, data.size()));
        return std::vector<uint8_t>(data.begin(), data.end());
    }
    if (version == 4) {
        if (flags & (kCompressed24 | kEncrypted24)) return std::nullopt;
        if (flags & kGrouped24) data = data.subspan(std::min<size_t>(1, data.size()));
        if (flags & kDataLength24) data = data.subspan(std::min<size_t>(4, data.size()));
        if ((flags & kUnsynchronised24) || tag_unsynchronised) return resynchronise(data);
    }
    return std::vector<uint8_t>(data.begin(), data.end());
}

void read_frames(Bytes frames, int version, bool tag_unsynchronised, Id3v2Fields &f) {
    const size_t id_bytes = version == 2 ? 3 : 4;
    const size_t header_bytes = version == 2 ? 6 : 10;
    std::optional<std::string> fallback_comment;
    size_t at = 0;
    while (frames.size() - at >= header_bytes && frame_id_at(frames, at, id_bytes)) {
        const uint32_t size = version == 2   ? big_endian(frames, at + 3, 3)
                              : version == 3 ? big_endian(frames, at + 4, 4)
                                             : frame_size_24(frames, at);
        const uint8_t flags = version == 2 ? 0 : frames[at + 9];
        const size_t start = at + header_bytes;
        const size_t length = std::min<size_t>(size, frames.size() - start);
        const std::string_view id(reinterpret_cast<const char *>(frames.data() + at), id_bytes);
        // Only the bodies of frames that fill a field are undone (and so copied): a
        // picture's are not.
        if (const FrameField field = field_of(id); field != FrameField::none) {
            if (const auto body = frame_body(frames.subspan(start, length), version, flags, tag_unsynchronised))
                take_frame(field, *body, f, fallback_comment);
        }
        at = start + length;
    }
    if (!f.comment) f.comment = fallback_comment;
}

// Bytes of the extended header at the start of the frames, or none when it does not fit.
std::optional<size_t> extended_header_bytes(Bytes frames, int version) {
    if (frames.size() < 4) return std::nullopt;
    const size_t size = version == 3 ? size_t(big_endian(frames, 0, 4)) + 4 : size_t(syncsafe(frames, 0));
    if (size > frames.size()) return std::nullopt;
    return size;
}

} // namespace

Id3v2Fields read_id3v2_tag(Bytes tag) {
    Id3v2Fields fields;
    if (tag.size() < kTagHeaderBytes || std::memcmp(tag.data(), "ID3", 3) != 0) return fields;
    const int version = tag[3];
    const uint8_t flags = tag[5];
    if (version < 2 || version > 4) return fields;
    if (version == 2 && (flags & kTagCompressed22)) return fields;
    const size_t declared = syncsafe(tag, 6);
    Bytes frames = tag.subspan(kTagHeaderBytes, std::min(declared, tag.size() - kTagHeaderBytes));

    // Up to 2.3 unsynchronisation covers the whole tag, extended header included; in
    // 2.4 it is undone frame by frame.
    std::vector<uint8_t> whole;
    const bool unsynchronised = (flags & kTagUnsynchronised) != 0;
    if (unsynchronised && version < 4) {
        whole = resynchronise(frames);
        frames = whole;
    }
    if (version >= 3 && (flags & kTagExtendedHeader)) {
        const std::optional<size_t> skip = extended_header_bytes(frames, version);
        if (!skip) return fields;
        frames = frames.subspan(*skip);
    }
    read_frames(frames, version, unsynchronised && version == 4, fields);
    return fields;
}

} // namespace sotto::mpeg
