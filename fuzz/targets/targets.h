// The fuzz targets. Each takes one fuzz input and returns 0; a fault shows up as a
// sanitizer report or a trap. They build with clang for libFuzzer and with any compiler
// for replaying saved inputs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace sotto::fuzz {

// Byte 0 chooses the codec settings and the input (see mpeg_engine.cpp); the rest is
// the MPEG stream, played to its end through the engine.
int fuzz_mpeg_engine(const uint8_t *data, size_t size);
// Byte 0 chooses the input; the rest is a ".wav" stream played through the engine.
int fuzz_wave_engine(const uint8_t *data, size_t size);
// The whole input is a file given to the ID3v1 tag reader.
int fuzz_id3v1_reader(const uint8_t *data, size_t size);
// Bytes 0-3 choose the settings and three seek points; the rest is a seekable MPEG
// stream whose start the codec examines, then decoded around each seek point and after
// a seek to a frame (the first seek point x 997).
int fuzz_stream_scan(const uint8_t *data, size_t size);
// Option byte (and a seek point, see harness/library_codec_fuzz.h), then a FLAC, Ogg
// Vorbis or Ogg Opus stream played through its codec.
int fuzz_flac_engine(const uint8_t *data, size_t size);
int fuzz_vorbis_engine(const uint8_t *data, size_t size);
int fuzz_opus_engine(const uint8_t *data, size_t size);
// The same options, then an ADTS or MP4 stream through the AAC/ALAC codec (FFmpeg).
int fuzz_aac_engine(const uint8_t *data, size_t size);
// Bytes 0-1 give the storage size; the rest is a serialised property snapshot.
int fuzz_property_snapshot(const uint8_t *data, size_t size);
// The whole input is the head of a stream for the content recogniser.
int fuzz_content_recogniser(const uint8_t *data, size_t size);
// The whole input is an ID3v2 tag for the tag reader and its publishing.
int fuzz_id3v2_reader(const uint8_t *data, size_t size);
// Byte 0 chooses the input and the codec; the rest is an AIFF or Sun audio stream
// played through the engine.
int fuzz_aiff_sun_engine(const uint8_t *data, size_t size);

struct FuzzTarget {
    const char *name;
    int (*run)(const uint8_t *data, size_t size);
};

inline constexpr std::array<FuzzTarget, 12> kFuzzTargets{{
    {"mpeg_engine", fuzz_mpeg_engine},
    {"wave_engine", fuzz_wave_engine},
    {"id3v1_reader", fuzz_id3v1_reader},
    {"stream_scan", fuzz_stream_scan},
    {"property_snapshot", fuzz_property_snapshot},
    {"content_recogniser", fuzz_content_recogniser},
    {"id3v2_reader", fuzz_id3v2_reader},
    {"flac_engine", fuzz_flac_engine},
    {"vorbis_engine", fuzz_vorbis_engine},
    {"opus_engine", fuzz_opus_engine},
    {"aiff_sun_engine", fuzz_aiff_sun_engine},
    {"aac_engine", fuzz_aac_engine},
}};

} // namespace sotto::fuzz
