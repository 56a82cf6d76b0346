/*
 * Walks the nested boxes of a movie body into per-track timing, then turns either that timing or a
 * tag's text into a count of samples to skip and to play. read_movie_timing descends through the
 * track boxes, each level handing the bodies it recognises to a smaller reader that checks lengths
 * before reading. Its result feeds edit_list_trim, which needs the movie timescale as well as the
 * track. itunes_trim stands apart and works from text alone.
 */
#include "codecs/ffmpeg/mp4_timing.h"

#include <charconv>
#include <cstdlib>

#include "codecs/ffmpeg/mp4_boxes.h"

namespace sotto::mp4 {
namespace {

using Bytes = std::span<const uint8_t>;

// "mvhd" and "mdhd" share their layout up to the duration: version and flags, two
// times (32 or 64 bits), the timescale, the duration.
struct TimeHeader {
    // Zero also stands for a box too short to read, so it must be ruled out before dividing by it.
    uint32_t timescale = 0;
    uint64_t duration = 0;
};

TimeHeader read_time_header(Bytes body) {
    if (body.size() < 4) return {};
    // Version 1 has 64-bit times, which puts the timescale at 4 + 8 + 8 = 20; with 32-bit times it
    // is at 4 + 4 + 4 = 12.
    if (body[0] == 1) {
        if (body.size() < 32) return {};
        return {read_u32(body, 20, ByteOrder::big), read_u64(body, 24, ByteOrder::big)};
    }
    if (body.size() < 20) return {};
    return {read_u32(body, 12, ByteOrder::big), read_u32(body, 16, ByteOrder::big)};
}

uint32_t read_track_id(Bytes tkhd) {
    const std::size_t at = !tkhd.empty() && tkhd[0] == 1 ? 20 : 12;
    return tkhd.size() >= at + 4 ? read_u32(tkhd, at, ByteOrder::big) : 0;
}

// The sum of the sample durations: entries of a sample count and a duration.
uint64_t read_stts_duration(Bytes body) {
    if (body.size() < 8) return 0;
    const uint64_t entries = read_u32(body, 4, ByteOrder::big);
    uint64_t total = 0;
    // The entry count comes from the file, so the body's size bounds the loop too: a count of 1000
    // in a 24-byte body reads two entries.
    for (uint64_t i = 0; i < entries && 8 + (i + 1) * 8 <= body.size(); ++i)
        total += uint64_t(read_u32(body, 8 + i * 8, ByteOrder::big)) * read_u32(body, 8 + i * 8 + 4, ByteOrder::big);
    return total;
}

// The first edit that plays media (an empty edit, media time -1, only delays).
void read_edit_list(Bytes body, TrackTiming &track) {
    if (body.size() < 8) return;
    const bool wide = body[0] == 1;
    const std::size_t entry_bytes = wide ? 20 : 12;
    const uint64_t entries = read_u32(body, 4, ByteOrder::big);
    for (uint64_t i = 0; i < entries && 8 + (i + 1) * entry_bytes <= body.size(); ++i) {
        const std::size_t at = 8 + i * entry_bytes;
        const uint64_t duration = wide ? read_u64(body, at, ByteOrder::big) : read_u32(body, at, ByteOrder::big);
        // The narrow value passes through int32_t so that 0xFFFFFFFF widens to -1 and is seen as
        // an empty edit, not as 4294967295.
        const int64_t media_time = wide ? static_cast<int64_t>(read_u64(body, at + 8, ByteOrder::big))
                                        : static_cast<int32_t>(read_u32(body, at + 4, ByteOrder::big));
        if (media_time < 0) continue;
        track.edited = true;
        track.edit_media_time = media_time;
        track.edit_duration = duration;
        return;
    }
}

void read_media(Bytes mdia, TrackTiming &track) {
    for_each_box(mdia, [&](std::string_view type, Bytes body) {
        if (type == "mdhd") {
            const TimeHeader header = read_time_header(body);
            track.media_timescale = header.timescale;
            // The stts sum wins in either box order: it overwrites this duration, and mdhd fills
            // in only one that is still zero.
            if (track.media_duration == 0) track.media_duration = header.duration;
        } else if (type == "hdlr" && body.size() >= 12) {
            track.sound = std::string_view(reinterpret_cast<const char *>(body.data()) + 8, 4) == "soun";
        } else if (type == "minf") {
            for_each_box(body, [&](std::string_view minf_type, Bytes minf) {
                if (minf_type != "stbl") return;
                for_each_box(minf, [&](std::string_view stbl_type, Bytes stbl) {
                    if (stbl_type == "stts") track.media_duration = read_stts_duration(stbl);
                });
            });
        }
    });
}

TrackTiming read_track(Bytes trak) {
    TrackTiming track;
    for_each_box(trak, [&](std::string_view type, Bytes body) {
        if (type == "tkhd") track.track_id = read_track_id(body);
        if (type == "mdia") read_media(body, track);
        if (type == "edts")
            for_each_box(body, [&](std::string_view edts_type, Bytes edts) {
                if (edts_type == "elst") read_edit_list(edts, track);
            });
    });
    return track;
}

uint64_t rescale(uint64_t value, uint64_t to, uint64_t from) {
    // The product is taken in 128 bits because two 64-bit factors can overflow 64, and half the
    // divisor is added to round to the nearest. `from` must not be zero; edit_list_trim checks
    // both timescales first.
    return static_cast<uint64_t>((static_cast<unsigned __int128>(value) * to + from / 2) / from);
}

} // namespace

MovieTiming read_movie_timing(Bytes moov_body) {
    MovieTiming movie;
    for_each_box(moov_body, [&](std::string_view type, Bytes body) {
        if (type == "mvhd") movie.movie_timescale = read_time_header(body).timescale;
        if (type == "trak") movie.tracks.push_back(read_track(body));
    });
    return movie;
}

std::optional<Trim> edit_list_trim(const TrackTiming &track, uint32_t movie_timescale, uint32_t output_rate) {
    if (!track.edited || track.media_timescale == 0 || output_rate == 0) return std::nullopt;
    const uint64_t start = static_cast<uint64_t>(track.edit_media_time);
    // The cast above loses no sign, since read_edit_list keeps no negative media time; this test
    // keeps the subtraction below from wrapping.
    if (start > track.media_duration) return std::nullopt;
    const uint64_t rest = track.media_duration - start; // media units
    uint64_t length = rest;
    // Without an edit length or a movie timescale, the track plays on to the end of its media.
    if (track.edit_duration != 0 && movie_timescale != 0) {
        const uint64_t edited = rescale(track.edit_duration, track.media_timescale, movie_timescale);
        // Rounded up, so 44100 over 1000 gives 45. With 441344 units left, an edit of 10008
        // becomes 441353, only 9 away, and 441344 stands; an edit of 5000 becomes 220500 and cuts
        // the track there.
        const uint64_t one_movie_unit = (track.media_timescale + movie_timescale - 1) / movie_timescale;
        const uint64_t gap = edited > rest ? edited - rest : rest - edited;
        if (gap > one_movie_unit) length = std::min(edited, rest);
    }
    return Trim{rescale(start, output_rate, track.media_timescale),
                rescale(length, output_rate, track.media_timescale)};
}

std::optional<Trim> itunes_trim(std::string_view tag) {
    uint64_t fields[4] = {};
    std::size_t at = 0;
    for (uint64_t &field : fields) {
        while (at < tag.size() && tag[at] == ' ') ++at;
        // from_chars skips no blanks itself, hence the loop above. All four fields must parse: "0
        // 840 1C0 AC44" gives a skip of 2112 and a length of 44100, the third field being read
        // only to reach the fourth.
        const auto [end, error] = std::from_chars(tag.data() + at, tag.data() + tag.size(), field, 16);
        if (error != std::errc{}) return std::nullopt;
        at = static_cast<std::size_t>(end - tag.data());
    }
    const uint64_t delay = fields[1], length = fields[3];
    if (delay == 0 && length == 0) return std::nullopt;
    Trim trim{delay, std::nullopt};
    if (length != 0) trim.length = length;
    return trim;
}

} // namespace sotto::mp4
