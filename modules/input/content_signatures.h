// The formats a stream can be known by: the bytes its content begins with, and the
// name extensions that stand for it when the content says nothing. A new format adds
// its rows here (and a codec module that accepts its MIME type).
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "modules/format_rules/adts_header.h"

namespace sotto::content {

inline constexpr const char *wave_type = "audio/x-wave";
inline constexpr const char *mpeg_type = "audio/mpeg";
inline constexpr const char *flac_type = "audio/flac";
inline constexpr const char *ogg_type = "audio/ogg";
inline constexpr const char *ogg_vorbis_type = "audio/ogg; codecs=vorbis";
inline constexpr const char *ogg_opus_type = "audio/ogg; codecs=opus";
inline constexpr const char *aiff_type = "audio/aiff";
inline constexpr const char *sun_type = "audio/basic";
inline constexpr const char *aac_type = "audio/aac"; // ADTS frames
inline constexpr const char *mp4_type = "audio/mp4"; // MP4 files: M4A, M4B, MP4
// Offered when neither the content nor the name names a known format.
inline constexpr const char *unknown_content_type = "application/octet-stream";

// Where a magic string is looked for.
enum class Anchor {
    stream_start,     // at `offset` from the first byte
    first_ogg_packet, // at `offset` into the body of the first Ogg page
};

struct Magic {
    Anchor anchor = Anchor::stream_start;
    std::size_t offset = 0;
    std::string_view bytes; // empty: no second test
};

// A stream has this type when both of its magic strings match. Rows are tried in
// order; the first match wins.
struct Signature {
    Magic first;
    Magic second;
    const char *mime_type;
};

using namespace std::string_view_literals;

inline constexpr std::array signatures{
    Signature{{Anchor::stream_start, 0, "RIFF"sv}, {Anchor::stream_start, 8, "WAVE"sv}, wave_type},
    Signature{{Anchor::stream_start, 0, "RF64"sv}, {Anchor::stream_start, 8, "WAVE"sv}, wave_type},
    Signature{{Anchor::stream_start, 0, "RIFX"sv}, {Anchor::stream_start, 8, "WAVE"sv}, wave_type},
    Signature{{Anchor::stream_start, 0, "fLaC"sv}, {}, flac_type},
    Signature{{Anchor::stream_start, 0, "OggS"sv},
              {Anchor::first_ogg_packet, 0,
               "\x7f"
               "FLAC"sv},
              flac_type},
    Signature{{Anchor::stream_start, 0, "OggS"sv}, {Anchor::first_ogg_packet, 0, "\x01vorbis"sv}, ogg_vorbis_type},
    Signature{{Anchor::stream_start, 0, "OggS"sv}, {Anchor::first_ogg_packet, 0, "OpusHead"sv}, ogg_opus_type},
    Signature{{Anchor::stream_start, 0, "OggS"sv}, {}, ogg_type},
    Signature{{Anchor::stream_start, 0, "FORM"sv}, {Anchor::stream_start, 8, "AIFF"sv}, aiff_type},
    Signature{{Anchor::stream_start, 0, "FORM"sv}, {Anchor::stream_start, 8, "AIFC"sv}, aiff_type},
    Signature{{Anchor::stream_start, 0, ".snd"sv}, {}, sun_type},
    Signature{{Anchor::stream_start, 0, "dns."sv}, {}, sun_type},
    Signature{{Anchor::stream_start, 4, "ftyp"sv}, {}, mp4_type},
};

// The identification packets that open the Ogg streams of each audio codec: a
// multiplexed Ogg stream (Skeleton, Theora or Kate first, or several audio streams)
// has the type of the first of its beginning-of-stream pages that starts with one.
struct OggAudioMapping {
    std::string_view magic;
    const char *mime_type;
};

inline constexpr std::array ogg_audio_mappings{
    OggAudioMapping{"\x7f"
                    "FLAC"sv,
                    flac_type},
    OggAudioMapping{"\x01vorbis"sv, ogg_vorbis_type},
    OggAudioMapping{"OpusHead"sv, ogg_opus_type},
};

// Formats without a magic string, known by a frame header that the next frame's header
// confirms: at the first byte (after ID3v2 tags) before anything else but the
// signatures, and further on only when no MPEG audio frame is found either.
struct FramedFormat {
    bool (*confirmed_frame_at)(std::span<const uint8_t> head, std::size_t at);
    const char *mime_type;
};

inline constexpr std::array framed_formats{
    FramedFormat{adts::confirmed_frame_at, aac_type},
};

// Bytes of an Ogg page header before its segment table, and the place of the count of
// segments in it.
inline constexpr std::size_t ogg_page_header_bytes = 27;
inline constexpr std::size_t ogg_segment_count_offset = 26;

// An ID3v2 tag in front of the audio: "ID3", version, flags, a 28-bit size in four
// 7-bit bytes (header and footer not included), and a footer of 10 bytes when flag
// bit 4 is set.
inline constexpr std::string_view id3v2_magic = "ID3"sv;
inline constexpr std::size_t id3v2_header_bytes = 10;
inline constexpr unsigned id3v2_footer_flag = 0x10;

struct Extension {
    std::string_view name; // lower case, without the dot
    const char *mime_type;
};

inline constexpr std::array extensions{
    Extension{"wav"sv, wave_type},  Extension{"wave"sv, wave_type},     Extension{"mp3"sv, mpeg_type},
    Extension{"mp2"sv, mpeg_type},  Extension{"mp1"sv, mpeg_type},      Extension{"mpa"sv, mpeg_type},
    Extension{"mpga"sv, mpeg_type}, Extension{"flac"sv, flac_type},     Extension{"ogg"sv, ogg_type},
    Extension{"oga"sv, ogg_type},   Extension{"opus"sv, ogg_opus_type}, Extension{"aif"sv, aiff_type},
    Extension{"aiff"sv, aiff_type}, Extension{"aifc"sv, aiff_type},     Extension{"au"sv, sun_type},
    Extension{"snd"sv, sun_type},
};

} // namespace sotto::content
