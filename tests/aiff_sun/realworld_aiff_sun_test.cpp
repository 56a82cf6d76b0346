// Every AIFF and Sun file of the collection of real-world files in other formats
// (../shared/realworld-formats beside the source tree), from the file and from a pipe:
// it decodes to the PCM stated here, which is what ffmpeg or sox decode from it, or it
// is refused before any sample is delivered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sotto/sotto.h"
#include "tests/support/temp_dir.h"
#include "realworld_outcomes.h"

namespace sotto::testing {
namespace {

namespace fs = std::filesystem;

// Turns the manifest of a collection of files into one test per AIFF or Sun file. The names come
// from the manifest and the outcomes from expected_outcomes, and the file name joins the two: a
// manifest name without a row fails its test, and a row whose file the manifest does not name
// makes no test. Each test hands its row and the file's path to check_file_and_pipe, which does
// the decoding and comparing. An empty list of names becomes one placeholder that is reported as
// skipped. The path here locates both the manifest and the files.
const fs::path folder = fs::path(SOTTO_SOURCE_DIR) / ".." / "shared" / "realworld-formats";

// The references: "within 1" where sox rounds wider samples to 16 bits, and the codecs
// keep the top 16 bits as ffmpeg does.
const Expected expected_outcomes[] = {
    {"beets__empty.aiff", Outcome::decoded, 44100, 1, 44100, 0x651e81265bce9994ull, "ffmpeg and sox"},
    {"beets__full.aiff", Outcome::decoded, 44100, 1, 44100, 0x651e81265bce9994ull, "ffmpeg and sox"},
    {"beets__unparseable.aiff", Outcome::decoded, 44100, 1, 44100, 0x651e81265bce9994ull, "ffmpeg and sox"},
    {"mutagen__11k-1ch-2s-silence.aif", Outcome::decoded, 22050, 1, 11025, 0xc7d06137636438f5ull, "ffmpeg and sox"},
    {"mutagen__48k-2ch-s16-silence.aif", Outcome::decoded, 4800, 2, 48000, 0x044bbed217e07f25ull, "ffmpeg and sox"},
    {"mutagen__8k-1ch-1s-silence.aif", Outcome::decoded, 8000, 1, 8000, 0x2c36c2471ceec525ull, "ffmpeg and sox"},
    {"mutagen__8k-1ch-3.5s-silence.aif", Outcome::decoded, 28000, 1, 8000, 0x7cc0a66c31f1da25ull, "ffmpeg and sox"},
    {"mutagen__8k-4ch-1s-silence.aif", Outcome::decoded, 8000, 4, 8000, 0xdd14fcc6528cab25ull, "ffmpeg and sox"},
    {"mutagen__with-id3.aif", Outcome::decoded, 8000, 1, 8000, 0x2c36c2471ceec525ull, "ffmpeg and sox"},
    {"taglib__alaw.aifc", Outcome::decoded, 1622, 1, 44100, 0x2d05e8f3e3ccaf05ull, "ffmpeg (sox refuses it)"},
    {"taglib__duplicate_id3v2.aiff", Outcome::decoded, 2936, 1, 44100, 0x2dc50fd2505b54deull, "ffmpeg and sox"},
    {"taglib__empty.aiff", Outcome::decoded, 2936, 1, 44100, 0x2dc50fd2505b54deull, "ffmpeg and sox"},
    {"taglib__excessive_alloc.aif", Outcome::decoded, 0, 0, 0, 0xcbf29ce484222325ull,
     "ffmpeg and sox refuse it; not AIFF by its content (\"AI\\x80F\"), it goes to the MPEG codec, which finds no "
     "frame"},
    {"taglib__noise.aif", Outcome::decoded, 101, 1, 44100, 0xd8ef74ef6d1ee177ull, "ffmpeg; sox within 1"},
    {"taglib__noise_odd.aif", Outcome::decoded, 101, 1, 44100, 0xd8ef74ef6d1ee177ull, "ffmpeg; sox within 1"},
    {"taglib__segfault.aif", Outcome::refused, -510, 0, 0, 0, "ffmpeg and sox refuse it"},
    {"toisto-au__au-channels-10.au", Outcome::refused, -510, 0, 0, 0,
     "ffmpeg and sox play its 10 channels; sotto plays at most 8"},
    {"toisto-au__au-channels-2.au", Outcome::decoded, 4411, 2, 44100, 0x3af2858c89658d0eull, "ffmpeg and sox"},
    {"toisto-au__au-datasize-1.au", Outcome::decoded, 1, 1, 44100, 0x08327e07b4eb5eefull, "ffmpeg and sox"},
    {"toisto-au__au-desc-5-ascii.au", Outcome::decoded, 4411, 1, 44100, 0xc97061a07a55ef51ull, "ffmpeg and sox"},
    {"toisto-au__au-encoding-01-ulaw.au", Outcome::decoded, 4411, 1, 44100, 0xafa694c73042adbaull, "ffmpeg and sox"},
    {"toisto-au__au-encoding-05-linear-32.au", Outcome::decoded, 4411, 1, 44100, 0x38449387b1991b44ull,
     "ffmpeg; sox within 1"},
    {"toisto-au__au-encoding-06-float.au", Outcome::decoded, 4411, 1, 44100, 0xd7ca45d53752d1b8ull,
     "ffmpeg; sox within 1"},
    {"toisto-au__au-encoding-07-double.au", Outcome::decoded, 4411, 1, 44100, 0xa7f4c131faaa7f28ull, "ffmpeg and sox"},
    {"toisto-au__au-encoding-25-g723.3.au", Outcome::refused, -510, 0, 0, 0,
     "ffmpeg and sox decode G.723; not decoded here"},
    {"toisto-au__au-samplerate-0.au", Outcome::refused, -510, 0, 0, 0, "ffmpeg and sox refuse it"},
    {"toisto-au__au-samplerate-22050.au", Outcome::decoded, 2206, 1, 22050, 0xabd21f9ebb2cb57eull, "ffmpeg and sox"},
    {"toisto-au__au-samplerate-5298.au", Outcome::decoded, 530, 1, 5298, 0x8aaf91afb6fc5ed6ull, "ffmpeg and sox"},
    {"toisto-au__exported-audacity-float.au", Outcome::decoded, 4411, 2, 44100, 0x29d37aabeae98f03ull,
     "ffmpeg; sox within 1"},
    {"toisto-au__exported-audacity-g723.5-40kbs.au", Outcome::refused, -510, 0, 0, 0,
     "ffmpeg and sox decode G.723; not decoded here"},
    {"toisto-au__exported-audioconvert-g721.au", Outcome::refused, -510, 0, 0, 0,
     "ffmpeg and sox decode G.721; not decoded here"},
    {"toisto-au__exported-audioconvert-ulaw.au", Outcome::decoded, 4411, 1, 44100, 0xe4db4f2c646b9cdaull,
     "ffmpeg and sox"},
    {"toisto-au__exported-python3-i24.au", Outcome::decoded, 4410, 1, 44100, 0x8a47250e876f1b1cull,
     "ffmpeg; sox within 1"},
    {"toisto-au__exported-python3-ulaw.au", Outcome::decoded, 4410, 1, 44100, 0xfbf5ce36e1fa9629ull, "ffmpeg and sox"},
    {"toisto-au__exported-quicktime5-f64.au", Outcome::refused, -510, 0, 0, 0,
     "ffmpeg refuses its rate of 4294945860 Hz; sox takes it"},
    {"toisto-au__exported-quicktime5-ulaw.au", Outcome::refused, -510, 0, 0, 0,
     "ffmpeg refuses its rate of 4294945860 Hz; sox takes it"},
    {"toisto-au__exported-sndconvert-float.au", Outcome::decoded, 4411, 1, 44100, 0xd8287aab60adf348ull,
     "ffmpeg and sox"},
    {"toisto-au__exported-sndconvert-mulaw.au", Outcome::decoded, 4411, 1, 44100, 0xed29f20e852bdb9aull,
     "ffmpeg and sox"},
    {"toisto-au__invalid-invalid-channels-ffffffff.au", Outcome::refused, -510, 0, 0, 0, "ffmpeg and sox refuse it"},
    {"toisto-au__invalid-invalid-extra-garbage-at-end.au", Outcome::decoded, 4411, 1, 44100, 0xc97061a07a55ef51ull,
     "sox (ffmpeg plays the bytes past the declared size as well)"},
    {"toisto-au__invalid-invalid-file-size-27.au", Outcome::decoded, 0, 0, 0, 0xcbf29ce484222325ull,
     "ffmpeg: no samples; sox refuses it"},
    {"toisto-au__invalid-invalid-offset-0.au", Outcome::decoded, 4411, 1, 44100, 0xc97061a07a55ef51ull,
     "ffmpeg (sox refuses it)"},
    {"toisto-au__invalid-invalid-offset-27.au", Outcome::decoded, 4411, 1, 44100, 0xc97061a07a55ef51ull,
     "ffmpeg and sox"},
    {"toisto-au__invalid-invalid-offset-8.au", Outcome::decoded, 4411, 1, 44100, 0xc97061a07a55ef51ull,
     "ffmpeg (sox refuses it)"},
    {"toisto-au__invalid-invalid-offset-ffffffff.au", Outcome::decoded, 4411, 1, 44100, 0xc97061a07a55ef51ull,
     "ffmpeg (sox refuses it)"},
    {"toisto-aiff__aifc-aifc-chunk-fllr.aifc", Outcome::decoded, 4411, 1, 44100, 0xc97061a07a55ef51ull,
     "ffmpeg and sox"},
    {"toisto-aiff__aifc-aifc-chunk-unknown.aifc", Outcome::decoded, 4411, 1, 44100, 0xc97061a07a55ef51ull,
     "ffmpeg (sox refuses it)"},
    {"toisto-aiff__aifc-aifc-type-fl32-nan-inf.aifc", Outcome::decoded, 4411, 1, 44100, 0xe03da192b0e22915ull,
     "ffmpeg but for NaN (silence here, -32768 in both) and +inf (32767 here and in sox, -32768 in ffmpeg)"},
    {"toisto-aiff__aifc-aifc-type-fl32.aifc", Outcome::decoded, 4411, 1, 44100, 0xd7ca45d53752d1b8ull,
     "ffmpeg; sox within 1"},
    {"toisto-aiff__aifc-aifc-type-fl64-wide-range.aifc", Outcome::decoded, 4411, 1, 44100, 0x3e9264b734d57e7full,
     "ffmpeg and sox"},
    {"toisto-aiff__aifc-aifc-type-in32.aifc", Outcome::decoded, 4411, 1, 44100, 0x38449387b1991b44ull,
     "ffmpeg (sox refuses it)"},
    {"toisto-aiff__aifc-aifc-type-none-samplesize-23.aifc", Outcome::decoded, 4410, 1, 44100, 0x8a47250e876f1b1cull,
     "ffmpeg; sox within 1"},
    {"toisto-aiff__aifc-aifc-type-none-samplesize-32.aifc", Outcome::decoded, 4410, 1, 44100, 0x058f3c613ccf26b4ull,
     "ffmpeg; sox within 1"},
    {"toisto-aiff__aifc-aifc-type-raw-u8.aifc", Outcome::decoded, 4411, 1, 44100, 0x38fc72bd459ad451ull,
     "ffmpeg (sox refuses it)"},
    {"toisto-aiff__aiff-aiff-channels-1.aiff", Outcome::decoded, 4411, 1, 44100, 0xc97061a07a55ef51ull,
     "ffmpeg and sox"},
    {"toisto-aiff__aiff-aiff-channels-2.aiff", Outcome::decoded, 4411, 2, 44100, 0x3af2858c89658d0eull,
     "ffmpeg and sox"},
    {"toisto-aiff__aiff-aiff-chunk-anno-two.aiff", Outcome::decoded, 4411, 1, 44100, 0xc97061a07a55ef51ull,
     "ffmpeg and sox"},
    {"toisto-aiff__aiff-aiff-chunk-appl.aiff", Outcome::decoded, 4411, 1, 44100, 0xc97061a07a55ef51ull,
     "ffmpeg and sox"},
    {"toisto-aiff__aiff-aiff-chunk-comments-one.aiff", Outcome::decoded, 4411, 1, 44100, 0xc97061a07a55ef51ull,
     "ffmpeg and sox"},
    {"toisto-aiff__aiff-aiff-chunk-comments-zero.aiff", Outcome::decoded, 4411, 1, 44100, 0xc97061a07a55ef51ull,
     "ffmpeg and sox"},
    {"toisto-aiff__aiff-aiff-chunk-hash.aiff", Outcome::decoded, 4411, 1, 44100, 0xc97061a07a55ef51ull,
     "ffmpeg and sox"},
    {"toisto-aiff__aiff-aiff-chunk-markers.aiff", Outcome::decoded, 4410, 2, 44100, 0x2e20a0ae4d952505ull,
     "ffmpeg; sox within 1"},
    {"toisto-aiff__aiff-aiff-chunk-name.aiff", Outcome::decoded, 4411, 1, 44100, 0xc97061a07a55ef51ull,
     "ffmpeg and sox"},
    {"toisto-aiff__aiff-aiff-chunk-ssnd-missing.aiff", Outcome::refused, -514, 0, 0, 0,
     "ffmpeg: no samples; sox refuses it"},
    {"toisto-aiff__aiff-aiff-chunk-ssnd-samples-one.aiff", Outcome::decoded, 1, 1, 44100, 0x08323207b4eaddcbull,
     "ffmpeg and sox"},
    {"toisto-aiff__aiff-aiff-samplerate-0.01.aiff", Outcome::refused, -510, 0, 0, 0,
     "ffmpeg refuses its rate of 0.01 Hz; sox takes it"},
    {"toisto-aiff__aiff-aiff-samplerate-22050.aiff", Outcome::decoded, 2206, 1, 22050, 0xabd21f9ebb2cb57eull,
     "ffmpeg and sox"},
    {"toisto-aiff__aiff-aiff-samplerate-5298.25.aiff", Outcome::decoded, 530, 1, 5298, 0x8aaf91afb6fc5ed6ull,
     "ffmpeg and sox"},
    {"toisto-aiff__aiff-aiff-samplesize-16.aiff", Outcome::decoded, 4411, 1, 44100, 0xd8287aab60adf348ull,
     "ffmpeg and sox"},
    {"toisto-aiff__aiff-aiff-samplesize-29.aiff", Outcome::decoded, 4411, 1, 44100, 0x5adef11cb849a1dcull,
     "ffmpeg; sox within 1"},
    {"toisto-aiff__compressed-compressed-alaw-ch1.aifc", Outcome::decoded, 4411, 1, 44100, 0xb2b41582c9e9d28bull,
     "ffmpeg (sox refuses it)"},
    {"toisto-aiff__compressed-compressed-dwvw-16bit.aifc", Outcome::refused, -510, 0, 0, 0, "ffmpeg and sox refuse it"},
    {"toisto-aiff__compressed-compressed-g722-ch2.aifc", Outcome::refused, -510, 0, 0, 0,
     "ffmpeg decodes G.722, sox refuses it; not decoded here"},
    {"toisto-aiff__compressed-compressed-ima4-ch1.aifc", Outcome::refused, -510, 0, 0, 0,
     "ffmpeg decodes ima4, sox refuses it; not decoded here"},
    {"toisto-aiff__compressed-compressed-mac3-ch2.aifc", Outcome::refused, -510, 0, 0, 0,
     "ffmpeg decodes MAC3, sox refuses it; not decoded here"},
    {"toisto-aiff__compressed-compressed-qclp.aifc", Outcome::refused, -510, 0, 0, 0,
     "ffmpeg decodes QCELP, sox refuses it; not decoded here"},
    {"toisto-aiff__compressed-compressed-qdmc-ch1.aifc", Outcome::refused, -510, 0, 0, 0,
     "ffmpeg decodes QDMC, sox refuses it; not decoded here"},
    {"toisto-aiff__compressed-compressed-ulaw-ch2.aifc", Outcome::decoded, 4411, 2, 44100, 0x5c3fd9b5512934e9ull,
     "ffmpeg (sox refuses it)"},
    {"toisto-aiff__exported-audacity-i8.aiff", Outcome::decoded, 4411, 2, 44100, 0x3cd612d0be84e26eull,
     "ffmpeg and sox"},
    {"toisto-aiff__exported-ffmpeg-id3.aiff", Outcome::decoded, 4411, 1, 44100, 0xd8287aab60adf348ull,
     "ffmpeg and sox"},
    {"toisto-aiff__exported-garageband-16-bit.aiff", Outcome::decoded, 4410, 2, 44100, 0xdfffd922327fe467ull,
     "ffmpeg and sox"},
    {"toisto-aiff__exported-imovie.aiff", Outcome::decoded, 4805, 2, 48000, 0xee03371323a50b9full,
     "ffmpeg; sox within 1"},
    {"toisto-aiff__exported-motion.aifc", Outcome::decoded, 4410, 2, 44100, 0x6d81259f3e384ab5ull,
     "ffmpeg; sox within 1"},
    {"toisto-aiff__exported-quicktime5-alaw.aifc", Outcome::decoded, 4410, 1, 44100, 0x659f86c418fa6251ull,
     "ffmpeg (sox refuses it)"},
    {"toisto-aiff__exported-quicktime5-samplesize-16.aiff", Outcome::decoded, 4410, 1, 44100, 0x5dc7390a52cc6c50ull,
     "ffmpeg and sox"},
    {"toisto-aiff__exported-quicktime5-samplesize-8.aiff", Outcome::decoded, 4410, 1, 44100, 0x2dd75626d8a633ddull,
     "ffmpeg and sox"},
    {"toisto-aiff__invalid-invalid-aiff-no-comm.aiff", Outcome::refused, -510, 0, 0, 0, "ffmpeg and sox refuse it"},
    {"toisto-aiff__invalid-invalid-chunk-comt-twice.aiff", Outcome::decoded, 4411, 1, 44100, 0xc97061a07a55ef51ull,
     "ffmpeg and sox"},
    {"toisto-aiff__invalid-invalid-chunk-mark-twice.aiff", Outcome::decoded, 4410, 2, 44100, 0x2e20a0ae4d952505ull,
     "ffmpeg; sox within 1"},
    {"toisto-aiff__invalid-invalid-extra-garbage-at-end.aiff", Outcome::decoded, 4411, 1, 44100, 0x38449387b1991b44ull,
     "ffmpeg; sox within 1"},
    {"toisto-aiff__invalid-invalid-fver-bad-value.aifc", Outcome::decoded, 4411, 1, 44100, 0xc97061a07a55ef51ull,
     "ffmpeg and sox"},
    {"toisto-aiff__invalid-invalid-samplerate-inf.aiff", Outcome::refused, -510, 0, 0, 0,
     "ffmpeg refuses its infinite rate; sox takes it"},
    {"toisto-aiff__invalid-invalid-samplesize-33.aiff", Outcome::refused, -510, 0, 0, 0, "ffmpeg and sox refuse it"},
    {"toisto-aiff__invalid-unspecified-chunk-auth-non-ascii.aiff", Outcome::decoded, 4411, 1, 44100,
     0xc97061a07a55ef51ull, "ffmpeg and sox"},
    {"toisto-aiff__invalid-unspecified-chunk-markers-non-ascii.aiff", Outcome::decoded, 4410, 1, 44100,
     0x1f542a5854bc64d1ull, "ffmpeg and sox"},
};

// The parameter is a file name spelled as in the manifest, such as "beets__full.aiff", or the
// empty placeholder of files_or_placeholder. It is both the key into expected_outcomes and the
// last part of the file's path, so a row must repeat the manifest's spelling, upper and lower case
// included. The fixture itself holds no state, so one file can be run alone with a test filter.
class RealWorldAiffSun : public ::testing::TestWithParam<std::string> {};

// Goes through three stages whose order matters: the placeholder is sorted out first, then the row
// is looked up, and only then is the file touched. A file that is meant to be refused takes the
// same way as one that decodes, since the row itself carries the outcome.
TEST_P(RealWorldAiffSun, DecodesAsTheReferenceOrIsRefused) {
    // The skip returns from the test body, so the placeholder reaches neither the lookup, where it
    // would fail for want of a row, nor the path below, where joining an empty name to the folder
    // would name the folder itself.
    if (GetParam().empty()) GTEST_SKIP() << folder.string() << " is absent: real-world AIFF and Sun files skipped";
    // The result points to the row, or is null when the table has none for this name. The table is
    // constant and lives as long as the program, so the row stays valid for the whole test.
    const Expected *e = expected_for(expected_outcomes, GetParam());
    // This has to be an ASSERT and not an EXPECT: it leaves the test on a null pointer, which the
    // next line dereferences. It also makes the table complete, because a file added to the
    // manifest fails here until its outcome is written down.
    ASSERT_NE(e, nullptr) << GetParam() << " has no stated outcome";
    check_file_and_pipe(*e, folder / GetParam());
}

// Chooses by the end of the name alone and does not open the file. So
// "taglib__excessive_alloc.aif" is taken although its content is not AIFF, and the table states
// what becomes of it. The name is passed by value because it is lowered in place; the caller's
// string keeps its case, which the lookup and the path need.
bool is_aiff_or_sun(std::string name) {
    // The parameter is unsigned char because std::tolower is defined only for values of that range
    // and EOF; a byte above 127 in a signed char would reach it as a negative number. Writing over
    // the range being read is allowed, as each character is replaced by its own result.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    // Each extension needs its own entry, since the comparison is with the very end of the name:
    // "full.aiff" ends in ".aiff" but not in ".aif". The dot belongs to the entry, so a name that
    // merely ends in the letters "au" does not match. A new extension must be written in lower
    // case, as the name has been lowered by now.
    for (const char *extension : {".aif", ".aiff", ".aifc", ".au", ".snd"})
        if (name.ends_with(extension)) return true;
    // The empty name of a blank manifest line ends here too, so it cannot get into the list and
    // pass for the placeholder.
    return false;
}

// The manifest's first column names the files.
std::vector<std::string> files_or_placeholder() {
    // Keeps the order of the manifest, and a file named twice would be listed twice.
    std::vector<std::string> files;
    // A missing folder or manifest raises no exception: the stream is left in a failed state, both
    // reads below then fail at once, and the list stays empty.
    std::ifstream manifest(folder / "manifest.tsv");
    std::string line;
    // The first line is read and dropped, as it holds the column titles; a file named there would
    // get no test. On an empty manifest this read fails and the loop does not run.
    std::getline(manifest, line);
    // A last line without a newline is still handled, because getline fails only when it has
    // extracted nothing.
    while (std::getline(manifest, line)) {
        // Takes the text before the first tab. In a line without a tab, find returns npos and
        // substr then takes the whole line, so a manifest of bare names works as well.
        const std::string file = line.substr(0, line.find('\t'));
        // The manifest covers other formats too, and their files are passed over here. Whether a
        // listed file exists is not checked at this point, only its name.
        if (is_aiff_or_sun(file)) files.push_back(file);
    }
    // GoogleTest makes no test from an empty list, so without this entry nothing in the results
    // would show that the files were skipped. It is added only to an empty list and therefore
    // never stands beside real names.
    if (files.empty()) files.push_back("");
    return files;
}

// GoogleTest calls files_or_placeholder when it registers the tests, before the first one runs, so
// the manifest is read once up front and not by each test. The names that file_test_name returns
// must differ from one another and consist of letters, digits and underscores, or GoogleTest
// rejects them; this holds for the placeholder's name as well.
INSTANTIATE_TEST_SUITE_P(Files, RealWorldAiffSun, ::testing::ValuesIn(files_or_placeholder()), file_test_name);

} // namespace
} // namespace sotto::testing
