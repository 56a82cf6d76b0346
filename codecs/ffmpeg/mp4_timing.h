// What an MP4 file says about the samples its audio track should play: the track's
// media timeline (stts, mdhd), its edit list (elst) and the movie's timescale (mvhd),
// read from the body of the "moov" box. The decoding library is told to ignore edit
// lists, and the codec trims by these figures itself.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace sotto::mp4 {

struct TrackTiming {
    uint32_t track_id = 0;
    bool sound = false;           // handler "soun"
    uint32_t media_timescale = 0; // units per second of the media timeline
    uint64_t media_duration = 0;  // in media units: the sum of the sample durations
    bool edited = false;          // an edit that plays media
    int64_t edit_media_time = 0;  // where in the media that edit starts
    uint64_t edit_duration = 0;   // how long it plays, in movie units
};

struct MovieTiming {
    uint32_t movie_timescale = 0;
    std::vector<TrackTiming> tracks;
};

// The timing of every track in a "moov" body; damaged or missing boxes leave their
// fields at zero.
MovieTiming read_movie_timing(std::span<const uint8_t> moov_body);

// The samples (at the decoder's output rate) to drop at the start and, where known, how
// many to play after them.
struct Trim {
    uint64_t skip = 0;
    std::optional<uint64_t> length;
};

// The trim an edit list gives. The edit's length is given in the movie's timescale,
// often milliseconds, too coarse for a sample count: where it ends within one movie
// unit of the media's end, the media's end stands, which is exact.
std::optional<Trim> edit_list_trim(const TrackTiming &track, uint32_t movie_timescale, uint32_t output_rate);

// The trim an "iTunSMPB" tag gives (hexadecimal fields: 0, encoder delay, padding,
// original length), or nothing for a tag that does not parse.
std::optional<Trim> itunes_trim(std::string_view tag);

} // namespace sotto::mp4
