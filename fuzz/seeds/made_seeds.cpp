/*
 * Builds the starting inputs for the fuzz targets, as named byte strings. made_seeds picks a list
 * by target name; the list functions assemble files from small format builders, mixing well-formed
 * streams with headers that contradict their contents, and put option bytes in front where they
 * are used. Filler comes from a fixed generator, so the same seeds come out on each run.
 */
#include "fuzz/seeds/made_seeds.h"

namespace sotto::seeds {
namespace {

// Options lead because a harness such as fuzz_library_codec takes them off the front and treats
// the rest as the stream.
Bytes with_options(std::initializer_list<uint8_t> options, const Bytes &payload) {
    Bytes out(options);
    append(out, payload);
    return out;
}

// A "fmt " body with the extension bytes of a compressed format appended.
Bytes fmt_with_extension(const WaveFormat &format, const Bytes &extension) {
    Bytes body = fmt_body(format);
    // The length field follows the 16 common bytes, so an extension of 2 bytes makes a body of 16
    // + 2 + 2 = 20.
    put_le16(body, static_cast<uint32_t>(extension.size()));
    append(body, extension);
    return body;
}

Bytes ima_adpcm_fmt() {
    Bytes extension;
    put_le16(extension, 505); // samples per block
    // The byte rate is given because fmt_body would otherwise derive 44100 * 256, which is far too
    // high for a compressed block.
    return fmt_with_extension(
        {.format_tag = 0x11, .bits_per_sample = 4, .byte_rate = 22050u, .block_align = uint16_t{256}}, extension);
}

Bytes ms_adpcm_fmt() {
    Bytes extension;
    // A stereo block of 256 bytes has a 14-byte header, leaving 242 bytes with one 4-bit sample
    // per channel in each. The header itself carries 2 more samples per channel, hence 242 + 2 =
    // 244.
    put_le16(extension, 244); // samples per block
    // The number of coefficient pairs; it has to match the 14 values written by the loop below.
    put_le16(extension, 7);
    // The mask keeps the two's complement low half of negative values: -256 becomes 0xFF00, stored
    // as 00 FF.
    for (const int pair : {256, 0, 512, -256, 0, 0, 192, 64, 240, 0, 460, -208, 392, -232})
        put_le16(extension, static_cast<uint32_t>(pair) & 0xFFFF);
    return fmt_with_extension(
        {.format_tag = 2, .bits_per_sample = 4, .byte_rate = 22050u, .block_align = uint16_t{256}}, extension);
}

// RF64: the sizes in a "ds64" chunk, 0xFFFFFFFF in the RIFF and data size fields.
Bytes rf64_file(const Bytes &pcm) {
    // The body is 28 bytes: a 64-bit RIFF size left at 0, the 64-bit data size with its low half
    // first, then 12 zero bytes for the sample count and an empty table.
    Bytes ds64;
    put_le32(ds64, 0);
    put_le32(ds64, 0);
    put_le32(ds64, static_cast<uint32_t>(pcm.size()));
    put_le32(ds64, 0);
    append(ds64, Bytes(12, 0));
    // The LIST chunk after the samples shows whether a reader honours the ds64 size: one that
    // played to the end of the file would take its 48 bytes as sound.
    Bytes out = riff({{"ds64", ds64}, {"fmt ", fmt_body({})}, {"data", pcm, 0xFFFFFFFF}, {"LIST", Bytes(40, 7)}});
    // riff() writes its own marker and a real size, so both are overwritten in place afterwards.
    std::copy_n("RF64", 4, out.begin());
    std::fill_n(out.begin() + 4, 4, 0xFF);
    return out;
}

// RIFX: every number of the header big-endian.
Bytes rifx_file(const Bytes &pcm) {
    Bytes fmt;
    // Format tag 1 (PCM), then 2 channels.
    for (const uint32_t half : {1u, 2u}) put_be16(fmt, half);
    put_be32(fmt, 44100);
    put_be32(fmt, 44100 * 4);
    put_be16(fmt, 4);
    put_be16(fmt, 16);
    Bytes out;
    put_text(out, "RIFX");
    // The size covers everything after itself: with 9000 bytes of samples, 4 + 8 + 16 + 8 + 9000 =
    // 9036.
    put_be32(out, static_cast<uint32_t>(4 + 8 + fmt.size() + 8 + pcm.size()));
    put_text(out, "WAVEfmt ");
    put_be32(out, static_cast<uint32_t>(fmt.size()));
    append(out, fmt);
    put_text(out, "data");
    put_be32(out, static_cast<uint32_t>(pcm.size()));
    append(out, pcm);
    return out;
}

// Layer III frame headers (MPEG-1, 128 kbit/s, 44.1 kHz) with empty bodies.
Bytes mpeg_frames(int count) {
    Bytes frames;
    // A frame is 4 + 413 = 417 bytes, which is 144 * 128000 / 44100 rounded down, as the padding
    // bit is clear. The body is noise seeded with the frame's index, so the frames differ.
    for (int i = 0; i < count; ++i) {
        append(frames, Bytes{0xFF, 0xFB, 0x90, 0x64});
        append(frames, sample_bytes(413, static_cast<uint32_t>(i)));
    }
    return frames;
}

std::vector<NamedSeed> wave_shapes() {
    const Bytes pcm = sample_bytes(9000);
    // Some shapes rest on arithmetic. A junk size of 0xFFFFFFF8 plus the 8 header bytes wraps to 0
    // in 32 bits, which leads a reader back to the same chunk. The 9000-byte junk chunk puts the
    // data chunk at 12 + 24 + 9008 = 9044, and riff() adds no pad byte, so the 3-byte chunk leaves
    // the data chunk at the odd offset 47.
    std::vector<NamedSeed> shapes{
        {"pcm8-mono", wave_file({.channels = 1, .sample_rate = 8000, .bits_per_sample = 8}, 9000)},
        {"pcm16-stereo", wave_file({}, 9000)},
        {"pcm24-stereo", wave_file({.sample_rate = 48000, .bits_per_sample = 24}, 9000)},
        {"pcm32-mono", wave_file({.channels = 1, .bits_per_sample = 32}, 9000)},
        {"float32-stereo", wave_file({.format_tag = 3, .bits_per_sample = 32}, 9000)},
        {"extensible24-stereo", wave_file({.format_tag = 0xFFFE, .bits_per_sample = 24}, 9000)},
        {"fmt-size-ffffffff", riff({{"fmt ", fmt_body({}), 0xFFFFFFFF}, {"data", pcm}})},
        {"data-size-ffffffff", riff({{"fmt ", fmt_body({})}, {"data", pcm, 0xFFFFFFFF}})},
        {"chunk-pointing-at-itself", riff({{"junk", {}, 0xFFFFFFF8}, {"fmt ", fmt_body({})}, {"data", pcm}})},
        {"no-fmt", riff({{"data", pcm}})},
        {"zero-channels", riff({{"fmt ", fmt_body({.channels = 0})}, {"data", pcm}})},
        {"zero-byte-rate", riff({{"fmt ", fmt_body({.byte_rate = 0u})}, {"data", pcm}})},
        {"block-align-huge", riff({{"fmt ", fmt_body({.block_align = uint16_t{0xFFFF}})}, {"data", pcm}})},
        {"data-past-8192", riff({{"fmt ", fmt_body({})}, {"junk", Bytes(9000, 0)}, {"data", pcm}})},
        {"odd-chunk", riff({{"fmt ", fmt_body({})}, {"odd ", Bytes(3, 1)}, {"data", pcm}})},
        {"short-fmt", riff({{"fmt ", Bytes(6, 1)}})},
        {"alaw-stereo", wave_file({.format_tag = 6, .sample_rate = 8000, .bits_per_sample = 8}, 9000)},
        {"mulaw-mono", wave_file({.format_tag = 7, .channels = 1, .sample_rate = 8000, .bits_per_sample = 8}, 9000)},
        {"float64-mono", wave_file({.format_tag = 3, .channels = 1, .bits_per_sample = 64}, 9000)},
        {"pcm48-mono", wave_file({.format_tag = 0xFFFE, .channels = 1, .bits_per_sample = 48}, 9000)},
        {"six-channels", wave_file({.channels = 6}, 9000)},
        {"ima-adpcm-stereo", riff({{"fmt ", ima_adpcm_fmt()}, {"fact", Bytes(4, 0)}, {"data", pcm}})},
        {"ms-adpcm-stereo", riff({{"fmt ", ms_adpcm_fmt()}, {"data", pcm}})},
        {"ms-adpcm-no-predictors",
         riff({{"fmt ", fmt_with_extension({.format_tag = 2, .bits_per_sample = 4, .block_align = uint16_t{64}}, {})},
               {"data", pcm}})},
        {"mpeg-layer3",
         riff({{"fmt ",
                fmt_body({.format_tag = 0x55, .bits_per_sample = 0, .byte_rate = 16000u, .block_align = uint16_t{1}})},
               {"data", mpeg_frames(6)},
               {"LIST", Bytes(30, 0xFF)}})},
        {"gsm", wave_file({.format_tag = 0x31, .channels = 1, .sample_rate = 8000, .bits_per_sample = 0}, 650)},
        {"rf64", rf64_file(pcm)},
        {"rifx", rifx_file(pcm)},
        {"bext-before-fmt", riff({{"bext", Bytes(20000, 'b')}, {"fmt ", fmt_body({})}, {"data", pcm}})},
        {"header-only", riff({})},
    };
    return shapes;
}

std::vector<NamedSeed> wave_seeds() {
    std::vector<NamedSeed> seeds;
    // Each shape is issued twice under different option bytes; the suffix keeps the two names
    // apart.
    for (const NamedSeed &shape : wave_shapes()) {
        seeds.push_back({shape.name + "-seekable", with_options({0x01}, shape.bytes)});
        seeds.push_back({shape.name + "-stream", with_options({0x02}, shape.bytes)});
    }
    return seeds;
}

// An AIFF or AIFC file (AIFC when a compression type is given) at 44100 Hz.
Bytes aiff_file(uint16_t channels, uint16_t bits, std::string_view compression, size_t data_bytes) {
    // Counts whole frames of uncompressed size: 3000 bytes of 24-bit stereo are 3000 / 2 / 3 =
    // 500. Channels and bits must not be 0, as both end up as divisors.
    const uint32_t frames = static_cast<uint32_t>(data_bytes / channels / ((bits + 7) / 8));
    // The rate is stored as an 80-bit number: 44100 is 0xAC44 with its top bit at 15, so the
    // exponent is 16383 + 15 = 0x400E and the bytes begin 40 0E AC 44.
    return aiff_form({{"COMM", aiff_common(channels, frames, bits, extended_number(44100), compression)},
                      {"SSND", aiff_sound(sample_bytes(data_bytes, 5))}},
                     compression.empty() ? "AIFF" : "AIFC");
}

Bytes sun_seed(uint32_t encoding, uint32_t channels, uint32_t data_size, size_t data_bytes) {
    // The offset of 28 is the 24-byte header plus the 4 annotation bytes. The size field is passed
    // separately from the real byte count so that a seed can declare it unknown.
    return sun_file({.offset = 28, .size = data_size, .encoding = encoding, .channels = channels},
                    sample_bytes(data_bytes, 6), 4);
}

// Option bit 2 names the stream ".au"; bit 0 makes the input seekable.
std::vector<NamedSeed> aiff_sun_seeds() {
    // So 0x05 is a seekable ".au" stream and 0x04 one that cannot seek. The data sizes are whole
    // numbers of frames, such as 4000 / 8 = 500 doubles.
    return {
        {"aiff-16-stereo", with_options({0x01}, aiff_file(2, 16, "", 4000))},
        {"aiff-8-mono-stream", with_options({0x02}, aiff_file(1, 8, "", 2000))},
        {"aiff-24", with_options({0x01}, aiff_file(2, 24, "", 3000))},
        {"aifc-sowt", with_options({0x01}, aiff_file(2, 16, "sowt", 4000))},
        {"aifc-fl32", with_options({0x00}, aiff_file(1, 32, "fl32", 4000))},
        {"aifc-ulaw", with_options({0x01}, aiff_file(1, 8, "ulaw", 2000))},
        {"aifc-ima4", with_options({0x01}, aiff_file(1, 16, "ima4", 2000))},
        {"au-16", with_options({0x05}, sun_seed(3, 2, 4000, 4000))},
        {"au-ulaw-unknown-size", with_options({0x04}, sun_seed(1, 1, 0xFFFFFFFF, 2000))},
        {"au-double", with_options({0x05}, sun_seed(7, 1, 4000, 4000))},
    };
}

// Bytes that hold many MPEG sync patterns and frame-header-like words.
Bytes sync_soup() {
    Bytes out = sample_bytes(6000, 7);
    // Each mark sets eleven bits in a row, the MPEG sync pattern, and leaves the low five bits of
    // the second byte as generated, so version and layer vary. A spacing of 97 gives 62 marks in
    // 6000 bytes.
    for (size_t i = 0; i + 4 < out.size(); i += 97) {
        out[i] = 0xFF;
        out[i + 1] |= 0xE0;
    }
    return out;
}

Bytes concat(const Bytes &head, const Bytes &rest) {
    // Works on a copy, so pieces such as the soup can be reused in several seeds.
    Bytes out = head;
    append(out, rest);
    return out;
}

std::vector<NamedSeed> mpeg_seeds() {
    const Bytes soup = sync_soup();
    // Four size bytes of 0x7F declare the largest ID3v2 size, 2^28 - 1 = 268435455 bytes, in front
    // of just 6000.
    return {
        {"sync-soup", with_options({0x00}, soup)},
        {"sync-soup-mix-quarter-seekable", with_options({0x1B}, soup)},
        {"sync-soup-equalizer", with_options({0x21}, concat(sample_bytes(64, 3), soup))},
        {"sync-soup-odd-mode-twice", with_options({0xC5}, soup)},
        {"id3v2-past-end", with_options({0x10}, concat(id3v2_header(0x7F, 0x7F, 0x7F, 0x7F), soup))},
        {"zeros", with_options({0x10}, Bytes(3000, 0))},
    };
}

std::vector<NamedSeed> scan_seeds() {
    const Bytes soup = sync_soup();
    // In "id3v2-267" the size bytes 2 and 1 mean 2 * 128 + 1 = 257, and the 10-byte header makes
    // 267. Skipping the tag therefore lands inside the soup.
    return {
        {"id3v2-past-end", with_options({0, 0, 128, 255}, concat(id3v2_header(0x7F, 0x7F, 0x7F, 0x7F), soup))},
        {"id3v2-267", with_options({1, 64, 128, 200}, concat(id3v2_header(0, 0, 2, 1), soup))},
        {"id3v2-only", with_options({0, 10, 20, 30}, id3v2_header(0, 0, 0, 0))},
        {"sync-soup", with_options({6, 255, 0, 127}, soup)},
    };
}

std::vector<NamedSeed> id3v1_seeds() {
    // Title and comment fill their 30 bytes completely, so no zero byte ends them.
    const Bytes full = id3v1_tag(std::string(30, 'T'), "Artist", "Album", "1999", std::string(30, 'c'), 255);
    const Bytes blanks = id3v1_tag("Hello                         ", "  ", "", "    ", "comment", 17);
    Bytes track = id3v1_tag("t", "a", "b", "2001", std::string(28, 'x'), 3);
    // ID3v1.1 keeps a track number in the last comment byte, marked by a zero before it. The
    // comment is 28 characters long to leave those two bytes free.
    track[97 + 28] = 0;
    track[97 + 29] = 7;
    // The tag goes last because ID3v1 is found in the final 128 bytes of a file.
    const auto after = [](Bytes head, const Bytes &tag) {
        append(head, tag);
        return head;
    };
    return {
        {"tag-full-fields", after(sample_bytes(500), full)},
        {"tag-blank-fields", after(sample_bytes(10), blanks)},
        {"tag-track-number", after({}, track)},
        {"tag-only", full},
        {"short-file", Bytes{'T', 'A', 'G', 'x'}},
        {"no-tag", sample_bytes(300)},
        {"empty", {}},
    };
}

std::vector<NamedSeed> property_seeds() {
    const auto sized = [](uint16_t storage, const Bytes &block) {
        // The storage size leads as two bytes, high one first: 1024 becomes 04 00.
        return with_options({static_cast<uint8_t>(storage >> 8), static_cast<uint8_t>(storage)}, block);
    };
    const Bytes string_entry = property_block({{0, "a", "bc"}});
    const Bytes integer_entry = property_block({{1, "n", "", -2}});
    // Kind 9 gets a name but no value, since property_block writes values for kinds 0 and 1 alone.
    // The last record has both name and text empty.
    const Bytes mixed = property_block({{0, "id3/title", "Hello"}, {1, "mpeg/layer", "", 3}, {9, "odd"}, {0, "", ""}});
    Bytes truncated = mixed;
    // Cuts the last record's text length and terminator, so the block ends right after the empty
    // name.
    truncated.resize(truncated.size() - 3);
    return {
        {"string-entry", sized(256, string_entry)},
        {"integer-entry", sized(256, integer_entry)},
        {"mixed-entries", sized(1024, mixed)},
        {"storage-too-small", sized(20, mixed)},
        {"truncated", sized(1024, truncated)},
        {"huge-count", sized(4096, property_block({{0, "a", "b"}}, 0xFFFFFFFF))},
        {"empty-list", sized(0, property_block({}))},
    };
}

// Heads of streams of each format the recogniser knows, and near misses.
std::vector<NamedSeed> content_seeds() {
    const auto text = [](std::string_view t) { return Bytes(t.begin(), t.end()); };
    const auto ogg_page = [&](std::string_view packet) {
        Bytes page = text("OggS");
        // Pads the version, flags, position, serial, sequence and checksum fields with zeros up to
        // offset 26. One segment of the packet's length follows, so the packet starts at 28 and
        // must be shorter than 255 bytes.
        page.resize(26, 0);
        page.push_back(1);
        page.push_back(static_cast<uint8_t>(packet.size()));
        append(page, text(packet));
        return page;
    };
    Bytes frames;
    // Three headers 417 bytes apart, at 0, 417 and 834, match the length that each header implies.
    for (int i = 0; i < 3; ++i) {
        append(frames, Bytes{0xFF, 0xFB, 0x90, 0x64});
        append(frames, Bytes(413, 0));
    }
    // Size bytes 0, 0, 1, 0 mean 128, so the marker behind the tag sits at 10 + 128 = 138.
    Bytes tagged = id3v2_header(0, 0, 1, 0);
    append(tagged, Bytes(128, 0));
    append(tagged, text("fLaC"));
    Bytes rf64 = wave_file({}, 64);
    std::copy_n("RF64", 4, rf64.begin());
    Bytes junk_then_frames = sample_bytes(700);
    append(junk_then_frames, frames);
    return {
        {"wave", wave_file({}, 64)},
        {"rf64", rf64},
        {"flac", text("fLaC\x80\0\0\x22")},
        {"ogg-flac", ogg_page("\x7f"
                              "FLAC\x01\0")},
        {"ogg-vorbis", ogg_page("\x01vorbis")},
        {"ogg-opus", ogg_page("OpusHead")},
        {"mpeg-frames", frames},
        {"junk-then-frames", junk_then_frames},
        {"id3v2-then-flac", tagged},
        {"text", text("just some words")},
    };
}

// An ID3v2 tag of `version` and `flags` around `frames` (syncsafe size, 8 bytes of
// padding).
Bytes id3v2_tag(uint8_t version, uint8_t flags, const Bytes &frames) {
    // The size counts frames and padding but not the 10-byte header. It is stored 7 bits to a
    // byte: 200 becomes 00 00 01 48.
    const uint32_t n = static_cast<uint32_t>(frames.size() + 8);
    Bytes tag{'I',
              'D',
              '3',
              version,
              0,
              flags,
              static_cast<uint8_t>(n >> 21 & 0x7F),
              static_cast<uint8_t>(n >> 14 & 0x7F),
              static_cast<uint8_t>(n >> 7 & 0x7F),
              static_cast<uint8_t>(n & 0x7F)};
    append(tag, frames);
    append(tag, Bytes(8, 0));
    return tag;
}

// A 2.3/2.4 frame (size as stored, flag bytes given) or, for version 2, a 2.2 frame.
Bytes id3v2_frame(uint8_t version, std::string_view id, const Bytes &body, uint8_t flags = 0) {
    Bytes frame;
    put_text(frame, id);
    const auto n = static_cast<uint32_t>(body.size());
    // The versions differ in the size field: three plain bytes in 2.2, four plain bytes in 2.3,
    // and four bytes of 7 bits in 2.4. A 200-byte body gives 00 00 C8, 00 00 00 C8 and 00 00 01
    // 48. Any version but 2 or 3 takes the last form.
    if (version == 2) {
        frame.push_back(static_cast<uint8_t>(n >> 16));
        put_be16(frame, n & 0xFFFF);
    } else if (version == 3) {
        put_be32(frame, n);
    } else {
        for (int shift = 21; shift >= 0; shift -= 7) {
            frame.push_back(static_cast<uint8_t>(n >> shift & 0x7F));
        }
    }
    // Frames of 2.2 carry no flags; later ones have two bytes, of which the first stays 0 here.
    if (version != 2) {
        frame.push_back(0);
        frame.push_back(flags);
    }
    append(frame, body);
    return frame;
}

Bytes encoded(uint8_t encoding, std::string_view text) {
    Bytes body{encoding};
    put_text(body, text);
    return body;
}

std::vector<NamedSeed> id3v2_seeds() {
    // Encoding 1 with a little-endian byte order mark, "Hi", then the surrogate pair D83C DF00 for
    // U+1F300, which a reader has to join into one character, and a two-byte terminator.
    const Bytes utf16{1, 0xFF, 0xFE, 'H', 0, 'i', 0, 0x3C, 0xD8, 0x00, 0xDF, 0, 0};
    Bytes comment = encoded(0, "eng");
    // The explicit length keeps the leading zero byte, which ends an empty description before the
    // text.
    put_text(comment, std::string_view("\0text", 5));
    // Unsynchronisation inserts 00 after FF, so FF 00 E0 stands for FF E0 once undone.
    const Bytes unsynchronised{0, 'a', 0xFF, 0x00, 0xE0, 'b'};
    // A 2.3 extended header: its size of 6 does not count the size field itself, then come two
    // flag bytes and four for the padding size.
    Bytes extended{0, 0, 0, 6, 0, 0, 0, 0, 0, 0};
    append(extended, id3v2_frame(3, "TIT2", encoded(0, "ext")));
    // Tag flag 0x80 means unsynchronised and 0x40 announces the extended header. In 2.4 the frame
    // flags 0x03 set unsynchronisation and the data length indicator together.
    return {
        {"v22",
         id3v2_tag(2, 0,
                   concat(id3v2_frame(2, "TT2", encoded(0, "Title")), id3v2_frame(2, "TCO", encoded(0, "(17)Rock"))))},
        {"v23-utf16", id3v2_tag(3, 0, concat(id3v2_frame(3, "TPE1", utf16), id3v2_frame(3, "COMM", comment)))},
        {"v23-unsynchronised", id3v2_tag(3, 0x80, id3v2_frame(3, "TIT2", unsynchronised))},
        {"v23-extended", id3v2_tag(3, 0x40, extended)},
        {"v24-utf8-values", id3v2_tag(4, 0, id3v2_frame(4, "TCON", encoded(3, std::string_view("8\0Pop", 5))))},
        {"v24-frame-flags",
         id3v2_tag(4, 0,
                   concat(id3v2_frame(4, "TIT2", unsynchronised, 0x03), id3v2_frame(4, "TRCK",
                                                                                    encoded(2, std::string_view("\0"
                                                                                                                "3",
                                                                                                                2)))))},
    };
}

// A FLAC stream head: the marker and a STREAMINFO block (last when `more` is empty),
// then `more`.
Bytes flac_head(uint32_t sample_rate, uint32_t channels, uint32_t bits, uint64_t total_samples, const Bytes &more) {
    Bytes out;
    put_text(out, "fLaC");
    // The top bit marks the last metadata block. Callers whose audio follows directly join it with
    // concat, because passing it as `more` would clear that bit.
    out.push_back(more.empty() ? 0x80 : 0x00);
    // Block length 34: two block sizes of 2 bytes, 6 for frame sizes, 8 packed and 16 for the
    // signature.
    out.insert(out.end(), {0, 0, 34});
    put_be16(out, 4096);
    put_be16(out, 4096);
    out.insert(out.end(), 6, 0); // frame sizes unknown
    // Packs 20 bits of rate, 3 of channels less one, 5 of bits less one and 36 of sample count.
    // For 44100 Hz, stereo, 16 bits and no count the bytes are 0A C4 42 F0 and four zeros.
    const uint64_t packed = uint64_t{sample_rate} << 44 | uint64_t{(channels - 1) & 7} << 41 |
                            uint64_t{(bits - 1) & 31} << 36 | (total_samples & 0xFFFFFFFFFull);
    put_be32(out, static_cast<uint32_t>(packed >> 32));
    put_be32(out, static_cast<uint32_t>(packed));
    out.insert(out.end(), 16, 0); // no MD5 signature
    append(out, more);
    return out;
}

// A Vorbis comment metadata block (the last one) that claims `count` comments.
Bytes flac_comment_block(uint32_t count) {
    Bytes body;
    put_le32(body, 4);
    put_text(body, "seed");
    put_le32(body, count);
    put_le32(body, 11);
    put_text(body, "TITLE=Seeds");
    // 0x84 is the last-block bit plus type 4. The length fits one byte, as the body is 4 + 4 + 4 +
    // 4 + 11 = 27 bytes.
    Bytes out{0x84, 0, 0, static_cast<uint8_t>(body.size())};
    append(out, body);
    return out;
}

std::vector<NamedSeed> flac_seeds() {
    // FF F8 is the sync code of a frame with fixed block size; after the six header bytes comes
    // noise.
    const Bytes frames = concat({0xFF, 0xF8, 0x69, 0x08, 0x00, 0x00}, sample_bytes(600));
    return {
        {"streaminfo-only", with_options({0x01}, flac_head(44100, 2, 16, 0, {}))},
        {"streaminfo-then-frames", with_options({0x00}, concat(flac_head(44100, 2, 16, 44100, {}), frames))},
        {"eight-channels-24-bit", with_options({0x01}, concat(flac_head(96000, 8, 24, 1, {}), frames))},
        {"zero-rate", with_options({0x01}, flac_head(0, 1, 16, 0, {}))},
        {"comments-overclaimed", with_options({0x11, 0x80}, flac_head(8000, 1, 8, 100, flac_comment_block(0xFFFFFF)))},
        {"sync-soup", with_options({0x00}, concat(flac_head(44100, 2, 16, 0, {}), sync_soup()))},
    };
}

// The CRC of an Ogg page (polynomial 0x04C11DB7, not reflected, starting from 0).
uint32_t ogg_crc(const Bytes &page) {
    uint32_t crc = 0;
    for (const uint8_t byte : page) {
        // Each byte enters at the top, and a bit shifted out as 1 folds the polynomial in. The
        // single byte 0x01 needs eight shifts to reach the top and yields 0x04C11DB7.
        crc ^= uint32_t{byte} << 24;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        }
    }
    return crc;
}

// One Ogg page holding one packet (shorter than 255 × 255 bytes), with a correct CRC.
Bytes ogg_page(const Bytes &packet, uint8_t flags, uint32_t sequence, uint64_t granule = 0) {
    Bytes page;
    put_text(page, "OggS");
    page.push_back(0);
    page.push_back(flags);
    put_le32(page, static_cast<uint32_t>(granule));
    put_le32(page, static_cast<uint32_t>(granule >> 32));
    put_le32(page, 0x5EED);
    put_le32(page, sequence);
    put_le32(page, 0); // the CRC, filled in below
    // A packet is cut into segments of 255 and a shorter last one that marks its end: 700 bytes
    // give 255, 255, 190. An exact multiple such as 510 still needs the closing 0.
    const size_t full = packet.size() / 255;
    page.push_back(static_cast<uint8_t>(full + 1));
    page.insert(page.end(), full, 255);
    page.push_back(static_cast<uint8_t>(packet.size() % 255));
    append(page, packet);
    // Computed once the whole page is in place, with the checksum field still 0, then stored low
    // byte first at offset 22.
    const uint32_t crc = ogg_crc(page);
    for (int i = 0; i < 4; ++i) {
        page[22 + i] = static_cast<uint8_t>(crc >> (8 * i));
    }
    return page;
}

Bytes vorbis_identification(uint8_t channels, uint32_t rate, uint8_t block_sizes) {
    Bytes packet{0x01};
    put_text(packet, "vorbis");
    put_le32(packet, 0);
    packet.push_back(channels);
    put_le32(packet, rate);
    // Maximum, nominal and minimum bit rate; 0 leaves a limit unset.
    put_le32(packet, 0);
    put_le32(packet, 128000);
    put_le32(packet, 0);
    // Two block sizes as powers of two, the short one in the low half: 0xB8 means 2^8 = 256 and
    // 2^11 = 2048.
    packet.push_back(block_sizes);
    packet.push_back(1);
    return packet;
}

std::vector<NamedSeed> vorbis_seeds() {
    Bytes comments{0x03};
    put_text(comments, "vorbis");
    // Vendor "seed", one comment of 7 bytes, "A=bcdef", and the closing framing bit.
    append(comments, {4, 0, 0, 0, 's', 'e', 'e', 'd', 1, 0, 0, 0, 7, 0, 0, 0, 'A', '=', 'b', 'c', 'd', 'e', 'f', 1});
    // The page sequence runs on from here, so a page added to this head carries number 2. In the
    // noise seed that page stands where the setup header is due.
    const Bytes head = concat(ogg_page(vorbis_identification(2, 44100, 0xB8), 0x02, 0), ogg_page(comments, 0, 1));
    return {
        {"identification-only", with_options({0x01}, ogg_page(vorbis_identification(2, 44100, 0xB8), 0x02, 0))},
        {"headers-then-noise", with_options({0x00}, concat(head, ogg_page(sample_bytes(700), 0, 2, 4096)))},
        {"zero-channels", with_options({0x01}, ogg_page(vorbis_identification(0, 44100, 0xB8), 0x02, 0))},
        {"nine-channels", with_options({0x11, 0x40}, concat(ogg_page(vorbis_identification(9, 8000, 0x88), 0x02, 0),
                                                            ogg_page(comments, 0, 1)))},
    };
}

Bytes opus_head(uint8_t channels, uint8_t mapping_family) {
    Bytes packet;
    put_text(packet, "OpusHead");
    packet.push_back(1);
    packet.push_back(channels);
    put_le16(packet, 312);
    put_le32(packet, 48000);
    put_le16(packet, 0);
    packet.push_back(mapping_family);
    // Family 0 implies its layout; the others need a table. Here each channel gets its own
    // uncoupled stream, so six channels add 06 00 and the indices 00 to 05.
    if (mapping_family != 0) {
        packet.push_back(channels); // streams
        packet.push_back(0);        // coupled streams
        for (uint8_t c = 0; c < channels; ++c) {
            packet.push_back(c);
        }
    }
    return packet;
}

std::vector<NamedSeed> opus_seeds() {
    Bytes tags;
    put_text(tags, "OpusTags");
    append(tags, {4, 0, 0, 0, 's', 'e', 'e', 'd', 1, 0, 0, 0, 11, 0, 0, 0});
    put_text(tags, "TITLE=Seeds");
    const Bytes stereo = concat(ogg_page(opus_head(2, 0), 0x02, 0), ogg_page(tags, 0, 1));
    // A 20 ms CELT frame code byte followed by noise.
    const Bytes audio = concat({0xFC}, sample_bytes(120));
    // The audio page ends at position 960, which is 20 ms at Opus's 48 kHz clock, and flag 0x04
    // marks it as the last page.
    return {
        {"head-only", with_options({0x01}, ogg_page(opus_head(2, 0), 0x02, 0))},
        {"headers-then-audio", with_options({0x00}, concat(stereo, ogg_page(audio, 0x04, 2, 960)))},
        {"six-channels-family-1",
         with_options({0x11, 0xC0}, concat(ogg_page(opus_head(6, 1), 0x02, 0), ogg_page(tags, 0, 1)))},
        {"many-channels-family-255",
         with_options({0x01}, concat(ogg_page(opus_head(12, 255), 0x02, 0), ogg_page(tags, 0, 1)))},
    };
}

} // namespace

// An ADTS frame of `length` bytes: 44.1 kHz stereo AAC-LC, no CRC, then noise.
Bytes adts_frame(uint32_t length) {
    // The 13-bit length counts the 7-byte header and is split over three bytes as 2, 8 and 3 bits:
    // 180 gives 80 16 9F. It must lie between 7 and 8191, since the noise length below is
    // unsigned.
    Bytes frame = {0xFF,
                   0xF1,
                   0x50,
                   static_cast<uint8_t>(0x80 | (length >> 11 & 3)),
                   static_cast<uint8_t>(length >> 3),
                   static_cast<uint8_t>((length & 7) << 5 | 0x1F),
                   0xFC};
    append(frame, sample_bytes(length - 7));
    return frame;
}

Bytes mp4_box(std::string_view type, const Bytes &body) {
    Bytes box;
    // The size field counts itself and the type, hence the 8.
    put_be32(box, static_cast<uint32_t>(body.size() + 8));
    put_text(box, type);
    append(box, body);
    return box;
}

Bytes words(std::initializer_list<uint32_t> values) {
    Bytes out;
    for (const uint32_t value : values) {
        put_be32(out, value);
    }
    return out;
}

// A movie of one sound track with an edit list and sample times, but no sample
// description: the codec's own reading of the movie, then the library's refusal.
Bytes mp4_movie() {
    Bytes handler = words({0, 0});
    put_text(handler, "soun");
    append(handler, words({0, 0, 0, 0}));
    // Ten samples lasting 1024 units and one of 500 add up to 10740, the duration in "mdhd" below.
    // At 44100 units a second that is 243 ms, as the track and movie headers state.
    const Bytes stbl = mp4_box("stts", words({0, 2, 10, 1024, 1, 500}));
    const Bytes mdia = concat(concat(mp4_box("mdhd", words({0, 0, 0, 44100, 10740, 0})), mp4_box("hdlr", handler)),
                              mp4_box("minf", mp4_box("stbl", stbl)));
    // The edit starts at media time 1024, skipping the first sample. The other 9716 units last 220
    // ms, the edit's length in the movie's 1000 units a second; 0x10000 is a rate of 1.0.
    const Bytes trak = concat(concat(mp4_box("tkhd", words({0, 0, 0, 1, 0, 243})),
                                     mp4_box("edts", mp4_box("elst", words({0, 1, 220, 1024, 0x10000})))),
                              mp4_box("mdia", mdia));
    return mp4_box("moov", concat(mp4_box("mvhd", words({0, 0, 0, 1000, 243})), mp4_box("trak", trak)));
}

std::vector<NamedSeed> aac_seeds() {
    Bytes ftyp;
    put_text(ftyp, "M4A ");
    append(ftyp, words({0}));
    put_text(ftyp, "isom");
    ftyp = mp4_box("ftyp", ftyp);
    const Bytes mdat = mp4_box("mdat", sample_bytes(600));
    // The two MP4 seeds hold the same boxes in a different order; in the second, a reader meets
    // the media before the movie that describes it.
    return {
        {"adts-frames", with_options({0x01}, concat(concat(adts_frame(200), adts_frame(180)), adts_frame(220)))},
        {"mp4-movie-first", with_options({0x01}, concat(concat(ftyp, mp4_movie()), mdat))},
        {"mp4-pipe-media-first", with_options({0x00}, concat(concat(ftyp, mdat), mp4_movie()))},
    };
}

// Names are matched exactly, and an unknown one gives an empty list instead of an error.
std::vector<NamedSeed> made_seeds(std::string_view target) {
    if (target == "content_recogniser") {
        return content_seeds();
    }
    if (target == "wave_engine") {
        return wave_seeds();
    }
    if (target == "mpeg_engine") {
        return mpeg_seeds();
    }
    if (target == "stream_scan") {
        return scan_seeds();
    }
    if (target == "id3v1_reader") {
        return id3v1_seeds();
    }
    if (target == "property_snapshot") {
        return property_seeds();
    }
    if (target == "id3v2_reader") {
        return id3v2_seeds();
    }
    if (target == "flac_engine") {
        return flac_seeds();
    }
    if (target == "vorbis_engine") {
        return vorbis_seeds();
    }
    if (target == "opus_engine") {
        return opus_seeds();
    }
    if (target == "aiff_sun_engine") {
        return aiff_sun_seeds();
    }
    if (target == "aac_engine") {
        return aac_seeds();
    }
    return {};
}

} // namespace sotto::seeds
