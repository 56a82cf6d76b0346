// Every WAVE file of the real-world collection (../shared/realworld beside the source
// tree), from the file and from a pipe: it decodes to the PCM stated here, which is what
// sox or ffmpeg decode from it, or it is refused before any sample is delivered.
#include <gtest/gtest.h>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "sotto/sotto.h"
#include "tests/support/realworld_manifest.h"
#include "tests/support/temp_dir.h"
#include "realworld_outcomes.h"

namespace sotto::testing {
namespace {

namespace fs = std::filesystem;

// Decodes the WAVE files of a collection kept outside the source tree and compares each with a
// stated outcome. The file names come from the collection's manifest while gtest registers its
// tests, so each file becomes a test of its own, and the table below holds what it must give. A
// test looks its name up in the table, then has the file decoded twice, from disk and from a pipe,
// against the same row. The folder path is shared by the listing and the tests and is set before
// both use it. Where the collection is absent, one placeholder test is skipped instead.
const fs::path folder = realworld_folder();

// A refused row holds the start status in the frames column; its channels, rate and hash are not
// compared. A row of 0 frames, pydub__test1_empty.wav, is checked for a good start and end and
// empty PCM, and nothing more. Names are no guide to the values:
// wavefile__16bit-8kHz-1c-reaper-region.wav is stated with 2 channels. Equal hashes mean equal PCM
// from different containers or widths, as with 0xa506ec7c956cf21b, shared by a 16-bit, a 27-bit,
// an RF64 and a RIFX file. When one of such a group changes alone, look at what sets its format
// apart. The last column only feeds failure messages.
const Expected expected_outcomes[] = {
    {"taglib__alaw.wav", Outcome::decoded, 28400, 2, 8000, 0x0ce8efe1d471488dull, "ffmpeg and sox"},
    {"taglib__duplicate_tags.wav", Outcome::decoded, 3675, 2, 1000, 0xc0a1d5f8d7d87815ull, "ffmpeg and sox"},
    {"taglib__empty.wav", Outcome::decoded, 3675, 2, 1000, 0xc0a1d5f8d7d87815ull, "ffmpeg and sox"},
    {"taglib__float64.wav", Outcome::decoded, 4281, 2, 44100, 0xa9b53d7defa60c31ull, "ffmpeg and sox"},
    {"taglib__infloop.wav", Outcome::decoded, 14083, 1, 11025, 0x1652c1c7fafa85e4ull, "ffmpeg and sox"},
    {"taglib__invalid-chunk.wav", Outcome::refused, -510, 0, 0, 0, "ffmpeg and sox refuse it"},
    {"taglib__pcm_with_fact_chunk.wav", Outcome::decoded, 3675, 2, 1000, 0xc0a1d5f8d7d87815ull, "ffmpeg and sox"},
    {"taglib__rf64.wav", Outcome::decoded, 2400, 2, 48000, 0x1f3ce570b49309adull, "ffmpeg and sox"},
    {"taglib__segfault.wav", Outcome::refused, -510, 0, 0, 0, "ffmpeg and sox refuse it"},
    {"taglib__uint8we.wav", Outcome::decoded, 23493, 2, 8000, 0xb7831431cbd217afull, "ffmpeg and sox"},
    {"taglib__zero-size-chunk.wav", Outcome::decoded, 245, 2, 44100, 0x68ba92c4a04a6435ull, "ffmpeg"},
    {"mutagen__silence-2s-PCM-16000-08-ID3v23.wav", Outcome::decoded, 32000, 2, 16000, 0xb7b725b914373325ull,
     "ffmpeg and sox"},
    {"mutagen__silence-2s-PCM-16000-08-notags.wav", Outcome::decoded, 32000, 2, 16000, 0xb7b725b914373325ull,
     "ffmpeg and sox"},
    {"mutagen__silence-2s-PCM-44100-16-ID3v23.wav", Outcome::decoded, 88200, 2, 44100, 0xb08389e81f4c3895ull,
     "ffmpeg and sox"},
    {"hound__crash-24728523ef4be15c838293b676f6853e73723bf4.wav", Outcome::refused, -514, 0, 0, 0,
     "ffmpeg and sox refuse it"},
    {"hound__crash-b8447179832529c48f9c6bf17feab6337bbc78ea.wav", Outcome::refused, -514, 0, 0, 0,
     "ffmpeg and sox refuse it"},
    {"hound__crash-cbd757427cea12bd8a21f86cd8cf74d98ce56bee.wav", Outcome::refused, -514, 0, 0, 0,
     "ffmpeg and sox refuse it"},
    {"hound__crash-e5471f5b58397287b509db7d026e95f1724454f5.wav", Outcome::refused, -510, 0, 0, 0,
     "ffmpeg: 4 samples, sox: refuses"},
    {"hound__crash-e879de4eb4d206c59e21f0e01def16457af80fdc.wav", Outcome::refused, -510, 0, 0, 0,
     "ffmpeg and sox refuse it"},
    {"hound__oom-48ae4cd061ff8578ad3f23dc87624bd365cf5216.wav", Outcome::refused, -514, 0, 0, 0,
     "ffmpeg and sox refuse it"},
    {"hound__nonstandard-01.wav", Outcome::decoded, 1, 2, 48000, 0x4d25767f9dce13f5ull, "ffmpeg and sox"},
    {"hound__nonstandard-02.wav", Outcome::decoded, 2, 2, 48000, 0x4ceabc664d6904aaull, "ffmpeg"},
    {"hound__pcmwaveformat-16bit-44100Hz-mono-extra.wav", Outcome::decoded, 4, 1, 44100, 0xd42ea7a55004159eull,
     "ffmpeg and sox"},
    {"hound__pcmwaveformat-16bit-44100Hz-mono.wav", Outcome::decoded, 4, 1, 44100, 0xd42ea7a55004159eull,
     "ffmpeg and sox"},
    {"hound__pcmwaveformat-24bit-4byte-48kHz-stereo.wav", Outcome::decoded, 2, 2, 48000, 0x7ecbe1d81fc986f7ull,
     "sox within 1 (sox rounds, the codec keeps the top 16 bits)"},
    {"hound__pcmwaveformat-8bit-44100Hz-mono.wav", Outcome::decoded, 4, 1, 44100, 0x959a50789a533895ull,
     "ffmpeg and sox"},
    {"hound__pop.wav", Outcome::decoded, 100, 1, 44100, 0x35e1e3d078d5c946ull, "ffmpeg and sox"},
    {"hound__waveformatex-16bit-44100Hz-mono-extra.wav", Outcome::decoded, 4, 1, 44100, 0xd42ea7a55004159eull,
     "ffmpeg and sox"},
    {"hound__waveformatex-16bit-44100Hz-mono.wav", Outcome::decoded, 4, 1, 44100, 0xd42ea7a55004159eull,
     "ffmpeg and sox"},
    {"hound__waveformatex-16bit-44100Hz-stereo.wav", Outcome::decoded, 4, 2, 44100, 0x61a3d5638e945392ull,
     "ffmpeg and sox"},
    {"hound__waveformatex-8bit-11025Hz-mono.wav", Outcome::decoded, 4, 1, 11025, 0xabb9c84a59e62cc5ull,
     "ffmpeg and sox"},
    {"hound__waveformatex-ieeefloat-44100Hz-mono.wav", Outcome::decoded, 4, 1, 44100, 0x6315e92e54887c57ull,
     "ffmpeg and sox"},
    {"hound__waveformatextensible-24bit-192kHz-mono.wav", Outcome::decoded, 4, 1, 192000, 0xf4462d213cefae61ull,
     "ffmpeg"},
    {"hound__waveformatextensible-24bit-4byte-48kHz-stereo.wav", Outcome::decoded, 2, 2, 48000, 0x70d311c77b48e055ull,
     "none: ffmpeg gives silence, sox refuses it; its samples sit at the bottom of their containers, read here from "
     "the top as the header says"},
    {"hound__waveformatextensible-32bit-48kHz-stereo.wav", Outcome::decoded, 2, 2, 48000, 0x4ceabc664d6904aaull,
     "ffmpeg"},
    {"hound__waveformatextensible-ieeefloat-44100Hz-mono.wav", Outcome::decoded, 4, 1, 44100, 0x6315e92e54887c57ull,
     "ffmpeg and sox"},
    {"pydub__test-dc_offset.wav", Outcome::decoded, 220500, 2, 22050, 0x43c3d8b8f2f6eaabull, "ffmpeg and sox"},
    {"pydub__test1-8bit.wav", Outcome::decoded, 320303, 2, 32000, 0xc12f577eee5c3a7aull, "ffmpeg and sox"},
    {"pydub__test1_empty.wav", Outcome::decoded, 0, 0, 0, 0xcbf29ce484222325ull, "ffmpeg and sox"},
    {"pydub__test4.wav", Outcome::decoded, 384000, 1, 48000, 0x5a728536e7c5a485ull, "ffmpeg and sox"},
    {"wavefile__16-bit-8kHz-noBext-mono.wav", Outcome::decoded, 48000, 1, 8000, 0xa506ec7c956cf21bull,
     "ffmpeg and sox"},
    {"wavefile__16bit-16kHz-2markers-mono.wav", Outcome::decoded, 138998, 1, 16000, 0x520a7e8351da0d95ull,
     "ffmpeg and sox"},
    {"wavefile__16bit-16kHz-markers-mono.wav", Outcome::decoded, 122998, 1, 16000, 0x439d56c87dca0995ull,
     "ffmpeg and sox"},
    {"wavefile__16bit-44100Hz-mono-chirp-1-22050-linear.wav", Outcome::decoded, 352800, 1, 44100, 0x4971ca3beedbd372ull,
     "ffmpeg and sox"},
    {"wavefile__16bit-44100Hz-mono-chirp-1-22050-log.wav", Outcome::decoded, 352800, 1, 44100, 0x3346d94ca7a41484ull,
     "ffmpeg and sox"},
    {"wavefile__16bit-8kHz-1c-reaper-region.wav", Outcome::decoded, 24000, 2, 8000, 0x5eac53d274f9ef25ull,
     "ffmpeg and sox"},
    {"wavefile__16bit-8kHz-1c-reaper-utf8cue-issue13.wav", Outcome::decoded, 14208, 1, 8000, 0x5601fe9e82d94f25ull,
     "ffmpeg and sox"},
    {"wavefile__16bit-8kHz-1c-reaper-utf8cue.wav", Outcome::decoded, 9178, 1, 8000, 0x07f536a0396e99b5ull,
     "ffmpeg and sox"},
    {"wavefile__16bit-8kHz-stereo.wav", Outcome::decoded, 112000, 2, 8000, 0x024cb07fcdc3a1e8ull, "ffmpeg and sox"},
    {"wavefile__16bit-8khz-bext-mono.wav", Outcome::decoded, 117715, 1, 8000, 0xbe354e31fdd0c95full, "ffmpeg and sox"},
    {"wavefile__16bit-9khz-1c-1region-reaper.wav", Outcome::decoded, 18043, 1, 8000, 0xb2910c1876509dfdull,
     "ffmpeg and sox"},
    {"wavefile__24bit-16kHz-bext-mono.wav", Outcome::decoded, 219429, 1, 16000, 0x197fbc67040e4adfull, "ffmpeg"},
    {"wavefile__27bit-8kHz-noBext-mono.wav", Outcome::decoded, 48000, 1, 8000, 0xa506ec7c956cf21bull, "ffmpeg"},
    {"wavefile__32IEEE-meta.wav", Outcome::decoded, 88200, 1, 44100, 0x7bff432b967df8bdull, "ffmpeg"},
    {"wavefile__32bit-48kHz-noBext-mono.wav", Outcome::decoded, 48000, 1, 48000, 0x0b4ec4d27c60bdd1ull, "ffmpeg"},
    {"wavefile__32bitIEEE-16kHz-bext-mono.wav", Outcome::decoded, 27429, 1, 16000, 0x10d32da67f09d3a7ull, "ffmpeg"},
    {"wavefile__4-bit-imaadpcm-8kHz-noBext-mono-reaper.wav", Outcome::decoded, 61230, 1, 8000, 0x07fdd627b5a16200ull,
     "sox"},
    {"wavefile__4bit-imaadpcm-8kHz-noBext-mono-encoded.wav", Outcome::decoded, 47470, 1, 8000, 0x9cb2cd3aa1dcfb0bull,
     "sox"},
    {"wavefile__4bit-imaadpcm-8kHz-noBext-mono.wav", Outcome::decoded, 53025, 1, 8000, 0x20619f6ab3e6938full, "sox"},
    {"wavefile__64bit-48kHz-noBext-mono-overflow.wav", Outcome::decoded, 61714, 1, 48000, 0x0f8216765100c549ull,
     "ffmpeg"},
    {"wavefile__8bit-16kHz-bext-mono.wav", Outcome::decoded, 219429, 1, 16000, 0xcb631d0a3e0a88d0ull, "ffmpeg and sox"},
    {"wavefile__8bit-alaw-8kHz-noBext-mono-encoded.wav", Outcome::decoded, 48000, 1, 8000, 0xb9e3e021cad23885ull,
     "ffmpeg and sox"},
    {"wavefile__8bit-mulaw-8kHz-noBext-mono-encoded.wav", Outcome::decoded, 48000, 1, 8000, 0xdf3fd5488a5a6529ull,
     "ffmpeg and sox"},
    {"wavefile__Audacity-16bit.wav", Outcome::decoded, 31493, 2, 8000, 0xf492c652409b841dull, "ffmpeg and sox"},
    {"wavefile__M1F1-int12WE-AFsp-NEW-TAGS.wav", Outcome::decoded, 23493, 2, 8000, 0x2c98650ef2f44cdfull, "ffmpeg"},
    {"wavefile__M1F1-int12WE-AFsp.wav", Outcome::decoded, 23493, 2, 8000, 0x2c98650ef2f44cdfull, "ffmpeg"},
    {"wavefile__RF64-16bit-8kHz-stereo-reaper.wav", Outcome::decoded, 77499, 2, 8000, 0xf6615077dc0acc71ull,
     "ffmpeg and sox"},
    {"wavefile__RF64-64-bit-8kHz--mono-bext.wav", Outcome::decoded, 48000, 1, 8000, 0xa506ec7c956cf21bull,
     "ffmpeg and sox"},
    {"wavefile__RIFX-16bit-mono.wav", Outcome::decoded, 48000, 1, 8000, 0xa506ec7c956cf21bull, "sox"},
    {"wavefile__ima22m.wav", Outcome::decoded, 146448, 1, 22050, 0xfb5de94fe05c7502ull, "sox"},
    {"wavefile__10-bit-48kHz-mono-fromScratch.wav", Outcome::decoded, 9000, 1, 8000, 0xd5a8ab485d300165ull, "ffmpeg"},
    {"wavefile__12-bit-48kHz-mono-fromScratch.wav", Outcome::decoded, 9000, 1, 8000, 0xd5a8ab485d300165ull, "ffmpeg"},
    {"wavefile__16-bit-48kHz-mono-RIFX-fromScratch.wav", Outcome::decoded, 4, 1, 48000, 0x79ac0afcc80c0702ull, "sox"},
    {"wavefile__16-bit-8kHz-mono-fromScratch-WITH-TAGS.wav", Outcome::decoded, 8000, 1, 8000, 0x2c36c2471ceec525ull,
     "ffmpeg and sox"},
    {"wavefile__20-bit-48kHz-mono-fromScratch.wav", Outcome::decoded, 9000, 1, 8000, 0xd5a8ab485d300165ull, "ffmpeg"},
    {"wavefile__24-bit-48kHz-mono-fromScratch.wav", Outcome::decoded, 4, 1, 48000, 0xfbe3a9349ab6c13bull,
     "ffmpeg and sox"},
    {"wavefile__25-bit-48kHz-mono-fromScratch.wav", Outcome::decoded, 9000, 1, 8000, 0xd5a8ab485d300165ull, "ffmpeg"},
    {"wavefile__32-bitIEEE-441kHz-mono-fromScratch.wav", Outcome::decoded, 4, 1, 44100, 0x6c7d07ea7680eebeull,
     "ffmpeg and sox"},
    {"wavefile__32-bitPCM-441kHz-mono-fromScratch.wav", Outcome::decoded, 4, 1, 44100, 0x362570a02d8626abull,
     "ffmpeg and sox"},
    {"wavefile__4-channel-16-bit-48kHz-mono-fromScratch.wav", Outcome::decoded, 9000, 4, 48000, 0xd2caa64e76f47c25ull,
     "ffmpeg and sox"},
    {"wavefile__48-bitPCM-441kHz-mono-fromScratch.wav", Outcome::decoded, 4, 1, 44100, 0x362570a02d8626abull,
     "none: ffmpeg and sox refuse 48-bit samples; read as the top 16 bits of each"},
    {"wavefile__6-channel-16-bit-48kHz-mono-fromScratch.wav", Outcome::decoded, 9000, 6, 48000, 0x6f97b1bc622088a5ull,
     "ffmpeg and sox"},
    {"wavefile__64-bit-441kHz-mono-fromScratch.wav", Outcome::decoded, 4, 1, 44100, 0x6c7d07ea7680eebeull,
     "ffmpeg and sox"},
    {"wavefile__8-bit-48kHz-mono-fromScratch.wav", Outcome::decoded, 4, 1, 48000, 0x93bc3dd92646a97bull,
     "ffmpeg and sox"},
    {"wavefile__8-channel-16-bit-48kHz-mono-fromScratch.wav", Outcome::decoded, 9000, 8, 48000, 0x6f9c650f46a3d525ull,
     "ffmpeg and sox"},
    {"wavefile__8bit-alaw-8kHz-stereo-encoded.wav", Outcome::decoded, 112000, 2, 8000, 0x7ebb88e3b4f282a8ull,
     "ffmpeg and sox"},
    {"wavefile__fromScratch-CUE.wav", Outcome::decoded, 16000, 1, 8000, 0xca662abe6cef6725ull, "ffmpeg and sox"},
    {"wavefile__song1.wav", Outcome::decoded, 176400, 2, 44100, 0x450b667146a60b41ull, "ffmpeg and sox"},
    {"wavefile__test-cue-reaper.wav", Outcome::decoded, 16000, 1, 8000, 0xca662abe6cef6725ull, "ffmpeg and sox"},
};

// The parameter is a file name relative to the folder, or the empty string when there is nothing
// to decode. The fixture keeps no state of its own, so the tests can run in any order or one at a
// time.
class RealWorldWave : public ::testing::TestWithParam<std::string> {};

// The file's row is checked against both ways of reading it. A fatal failure inside check_outcome
// returns from that helper alone, so the pipe is still tried after the disk decode has failed, and
// the words "from the file" or "from a pipe" in the message tell which one broke.
TEST_P(RealWorldWave, DecodesAsTheReferenceOrIsRefused) {
    // This must come before the lookup: no row has an empty name, so the placeholder would
    // otherwise fail as a file without a stated outcome. GTEST_SKIP returns from the test and
    // reports the folder that was looked for.
    if (GetParam().empty()) GTEST_SKIP() << folder.string() << " is absent: real-world WAVE files skipped";
    // The array converts to a span with its own length, so a new row needs no count changed. The
    // search compares whole names, case included, and takes the first match, so a second row for
    // the same file would have no effect. The pointer refers into the static table and is not to
    // be freed.
    const Expected *e = expected_for(expected_outcomes, GetParam());
    // Fatal, because the pointer is dereferenced next. It also keeps the table complete: a WAVE
    // file added to the manifest fails here until a row states its outcome. The reverse is not
    // noticed, since a row whose file is not listed is simply not looked up.
    ASSERT_NE(e, nullptr) << GetParam() << " has no stated outcome";
    // The name has to be relative: joining an absolute path with the / operator would drop the
    // folder. The pipe is created in a temporary directory under the same file name, so both
    // decodes see the same extension.
    check_file_and_pipe(*e, folder / GetParam());
}

// gtest calls this while it registers tests, before a test body runs, so a missing collection can
// be neither skipped nor failed from here. It is passed on as an empty name, which the test body
// turns into a skip.
std::vector<std::string> files_or_placeholder() {
    // The manifest is looked for first, so that the listing is not asked for when there is none. A
    // path that does not exist gives false here rather than an exception, and the list stays
    // empty.
    std::vector<std::string> files =
        fs::exists(folder / "manifest.tsv") ? realworld_files("wave") : std::vector<std::string>{};
    // This covers a missing manifest and also one that lists no WAVE files. An empty list would
    // generate no test, and the run would look the same as one in which nothing had been left out.
    if (files.empty()) files.push_back("");
    return files;
}

// The last argument turns each file name into a test name by replacing what is not a letter or
// digit with an underscore: taglib__alaw.wav runs as
// Files/RealWorldWave.DecodesAsTheReferenceOrIsRefused/taglib__alaw_wav. gtest requires the names
// within a suite to be unique, so two files that differ only in punctuation, such as a-b.wav and
// a_b.wav, could not both be listed.
INSTANTIATE_TEST_SUITE_P(Files, RealWorldWave, ::testing::ValuesIn(files_or_placeholder()), file_test_name);

} // namespace
} // namespace sotto::testing
