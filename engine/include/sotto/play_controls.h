/* Play controls: a gain, ReplayGain, a range of each stream, passes in a row and fades.
 *
 * A host sets them as engine properties (engine_properties) before input_start; each
 * stream reads them when it starts and keeps them until it ends. decode_step applies
 * them (decode_block, called on its own, delivers the codec's blocks untouched). With
 * none of them set, or all at their neutral values, decode_step is unchanged and the
 * output is the codec's, bit for bit. input_start refuses a stream with
 * STATUS_BAD_PARAMETER when one of them holds a value outside its rules below.
 *
 * Every count of samples is per channel (a frame), at the stream's output rate, after
 * the codec's gapless trimming. PCM stays 16-bit: each sample is multiplied by the
 * gain and the fade ramp in double precision, rounded to the nearest integer and
 * limited to -32768..32767 (never wrapped). */
#ifndef SOTTO_PLAY_CONTROLS_H
#define SOTTO_PLAY_CONTROLS_H

#include <stdint.h>

#include "sotto/status.h"

#ifdef __cplusplus
extern "C" {
#endif

/* String: a gain in decibels, an optional sign, digits and an optional fraction ("-6",
 * "2.5", "+3"), from -60 to +20. Added to the ReplayGain, if any. */
#define PLAY_GAIN_PROPERTY "PLAY.GAIN"

/* Integer: PLAY_REPLAYGAIN_NONE (the default), _TRACK or _ALBUM. The gain comes from
 * the stream properties below, read when the stream's first block is decoded: the
 * tag's gain, lowered where its peak says that it would clip (peak x gain <= 1);
 * otherwise an Opus R128 gain plus 5 dB; otherwise the MPEG encoder header's gain.
 * Album falls back to track; without any of them the gain is 0 dB. The sum with
 * PLAY.GAIN is limited to -60..+20 dB. */
#define PLAY_REPLAYGAIN_PROPERTY "PLAY.REPLAYGAIN"
#define PLAY_REPLAYGAIN_NONE     0
#define PLAY_REPLAYGAIN_TRACK    1
#define PLAY_REPLAYGAIN_ALBUM    2

/* Strings: where the played part of each stream begins and how long it lasts. A time
 * is seconds ("90", "12.25"), "M:SS" or "H:MM:SS", each with an optional fraction of 1
 * to 9 digits ("1:02.5"); digits only, no sign, SS and MM below 60. The part begins at
 * frame round(start x rate) and holds round(length x rate) frames, or runs to the end
 * of the stream; a length must be above 0. Where the codec can seek to a frame and the
 * input can seek, the codec goes there; otherwise the frames before the start are
 * decoded and dropped. */
#define PLAY_START_PROPERTY  "PLAY.START"
#define PLAY_LENGTH_PROPERTY "PLAY.LENGTH"

/* Integer: how many times each stream plays its part in a row, 1 (the default) or
 * more, or PLAY_LOOP_FOREVER for as long as decode_step is called. The passes join
 * without a gap, and no frame is lost or repeated at the joins. A stream whose input
 * cannot seek (a pipe, standard input) plays once; so does a stream whose part holds
 * no frame. */
#define PLAY_LOOP_PROPERTY "PLAY.LOOP"
#define PLAY_LOOP_FOREVER  (-1)

/* Integer: milliseconds, 1 to 10000 (0 is no fade). What a stream plays, all its
 * passes taken as one, fades in over its first N = round(ms x rate / 1000) frames,
 * frame i at gain i / N, and out over its last N, the last frame at gain 0; where the
 * two would overlap, each takes half (the fade-in the smaller half). The end of a
 * stream is not known before it comes, so decode_step holds back the last N frames
 * decoded (up to 2N at the start) and writes them when the stream ends. With
 * PLAY_LOOP_FOREVER there is no fade-out. */
#define PLAY_FADE_PROPERTY "PLAY.FADE"

/* Stream properties that the codecs publish for ReplayGain. Strings as the tags hold
 * them ("-6.20 dB", "0.988"): Vorbis comments REPLAYGAIN_TRACK_GAIN and the like
 * (FLAC, Vorbis, Opus), and ID3v2 TXXX frames with those descriptions (MP3). */
#define REPLAYGAIN_TRACK_GAIN_PROPERTY "replaygain/track-gain"
#define REPLAYGAIN_TRACK_PEAK_PROPERTY "replaygain/track-peak"
#define REPLAYGAIN_ALBUM_GAIN_PROPERTY "replaygain/album-gain"
#define REPLAYGAIN_ALBUM_PEAK_PROPERTY "replaygain/album-peak"
/* Strings: Opus R128_TRACK_GAIN and R128_ALBUM_GAIN, integers in 1/256 dB relative to
 * -23 LUFS. */
#define R128_TRACK_GAIN_PROPERTY "r128/track-gain"
#define R128_ALBUM_GAIN_PROPERTY "r128/album-gain"
/* Integers: the radio (track) and audiophile (album) gains of an MPEG stream's LAME
 * encoder header, in tenths of a decibel. */
#define ENCODER_TRACK_GAIN_PROPERTY "mpeg/encoder-track-gain"
#define ENCODER_ALBUM_GAIN_PROPERTY "mpeg/encoder-album-gain"

/* The checks input_start makes, for a host that wants to refuse a value before it
 * starts anything: STATUS_OK with the value in *out, or STATUS_BAD_PARAMETER. */
int32_t play_gain_from_text(const char *text, double *decibels);
int32_t play_time_from_text(const char *text, uint64_t *nanoseconds);

#ifdef __cplusplus
}
#endif

#endif
