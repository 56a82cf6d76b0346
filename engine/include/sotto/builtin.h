/* Registration functions of the built-in modules: each fills a descriptor that the
 * host then passes to the matching register_*_module. */
#ifndef SOTTO_BUILTIN_H
#define SOTTO_BUILTIN_H

#include "sotto/modules.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The MPEG codec. A first frame that holds a "Xing", "Info" or "VBRI" header instead of
 * audio is never played. Where that frame carries an encoder tag ("LAME", "Lavc", "Lavf")
 * with the encoder's delay and padding, the codec trims them (the delay together with
 * its own 529 samples) so that the stream decodes to exactly the samples that were
 * encoded; after a seek into the audio only the end is trimmed. The integer engine
 * property MPEG_GAPLESS_PROPERTY, read when a stream starts, turns the trimming off
 * with 0; it is on with any other value and when the property is absent. */
#define MPEG_GAPLESS_PROPERTY "MPEG.GAPLESS"
int32_t mpeg_codec_register(CodecModule *descriptor);
int32_t wave_codec_register(CodecModule *descriptor);
/* AIFF and AIFC, and Sun/NeXT audio (".au", ".snd"): integer, float, A-law and µ-law
 * samples, decoded by sotto itself. */
int32_t aiff_codec_register(CodecModule *descriptor);
int32_t sun_codec_register(CodecModule *descriptor);
/* FLAC (native and in Ogg), Ogg Vorbis and Ogg Opus, through libFLAC, libvorbisfile and
 * libopusfile, which are loaded when the codec is first used. */
int32_t flac_codec_register(CodecModule *descriptor);
int32_t vorbis_codec_register(CodecModule *descriptor);
int32_t opus_codec_register(CodecModule *descriptor);
/* AAC (LC, HE-AAC v1 and v2) in ADTS streams and MP4 files, and ALAC in MP4 files,
 * through FFmpeg's libavformat and libavcodec, loaded when the codec is first used. It
 * takes the types "audio/aac" and "audio/mp4" that the file input gives these streams
 * by their content, and trims MP4 files as their edit list or iTunSMPB tag says. */
int32_t aac_codec_register(CodecModule *descriptor);
int32_t file_input_register(InputModule *descriptor);
int32_t file_output_register(OutputModule *descriptor);
int32_t wave_output_register(OutputModule *descriptor);

#ifdef __cplusplus
}
#endif

#endif
