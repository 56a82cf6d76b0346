// AIFF, AIFC and Sun files of every sample coding, written by ffmpeg and sox, decode
// to the PCM that ffmpeg decodes from them, from the file and from a pipe.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "wave_decode_harness.h"

namespace sotto::testing {
namespace {

bool run(const std::string &command) { return std::system(("(" + command + ") >/dev/null 2>&1").c_str()) == 0; }

bool have_tool(const char *name) { return run("command -v " + std::string(name)); }

enum class Writer { ffmpeg, sox };

struct EncodedCase {
    const char *file;
    Writer writer;
    const char *options; // how the writer codes the samples of src.wav
};

// ffmpeg writes AIFC for sowt, float, A-law and µ-law, and AIFF for big-endian
// integers; sox writes plain AIFF and Sun files with an annotation.
const EncodedCase encoded_cases[] = {
    {"s8.aiff", Writer::ffmpeg, "-c:a pcm_s8"},
    {"s16.aiff", Writer::ffmpeg, "-c:a pcm_s16be"},
    {"s24.aiff", Writer::ffmpeg, "-c:a pcm_s24be"},
    {"s32.aiff", Writer::ffmpeg, "-c:a pcm_s32be"},
    {"sowt.aifc", Writer::ffmpeg, "-c:a pcm_s16le -f aiff"},
    {"fl32.aifc", Writer::ffmpeg, "-c:a pcm_f32be -f aiff"},
    {"fl64.aifc", Writer::ffmpeg, "-c:a pcm_f64be -f aiff"},
    {"ulaw.aifc", Writer::ffmpeg, "-c:a pcm_mulaw -f aiff"},
    {"alaw.aifc", Writer::ffmpeg, "-c:a pcm_alaw -f aiff"},
    {"sox16.aiff", Writer::sox, "-b 16"},
    {"sox24.aif", Writer::sox, "-b 24"},
    {"ulaw.au", Writer::ffmpeg, "-c:a pcm_mulaw"},
    {"alaw.au", Writer::ffmpeg, "-c:a pcm_alaw"},
    {"s8.au", Writer::ffmpeg, "-c:a pcm_s8"},
    {"s16.au", Writer::ffmpeg, "-c:a pcm_s16be"},
    {"s24.au", Writer::ffmpeg, "-c:a pcm_s24be"},
    {"s32.au", Writer::ffmpeg, "-c:a pcm_s32be"},
    {"f32.au", Writer::ffmpeg, "-c:a pcm_f32be"},
    {"f64.au", Writer::ffmpeg, "-c:a pcm_f64be"},
    {"sox-ulaw.snd", Writer::sox, "-t au -e mu-law"},
    {"sox-alaw.au", Writer::sox, "-e a-law"},
};

class EncodedFilesTest : public ::testing::TestWithParam<EncodedCase> {
protected:
    static void SetUpTestSuite() {
        dir_ = std::make_unique<TempDir>();
        // Three channels of float samples, loud enough that clipping and every bit of
        // the 16-bit result matter.
        ready_ = have_tool("ffmpeg") && have_tool("sox") &&
                 run("sox -n -r 22050 -c 3 -b 32 -e float '" + dir_->file("src.wav") +
                     "' synth 0.4 sine 440 sine 3000 whitenoise gain 0.5");
    }
    static void TearDownTestSuite() { dir_.reset(); }

    static bool make(const EncodedCase &c) {
        const std::string src = "'" + dir_->file("src.wav") + "'";
        const std::string out = "'" + dir_->file(c.file) + "'";
        if (c.writer == Writer::ffmpeg)
            return run("ffmpeg -v quiet -nostdin -y -i " + src + " " + c.options + " " + out);
        return run("sox " + src + " " + c.options + " " + out);
    }

    // ffmpeg's decoding of a file, as 16-bit little-endian PCM.
    static std::vector<uint8_t> ffmpeg_pcm(const std::string &file) {
        const std::string out = dir_->file(file + ".raw");
        if (!run("ffmpeg -v quiet -nostdin -i '" + dir_->file(file) + "' -f s16le -c:a pcm_s16le -y '" + out + "'"))
            return {};
        return read_file(out);
    }

    static inline std::unique_ptr<TempDir> dir_;
    static inline bool ready_ = false;
};

TEST_P(EncodedFilesTest, DecodesAsFfmpegFromFileAndPipe) {
    if (!ready_) GTEST_SKIP() << "ffmpeg and sox are needed to make the fixtures";
    const EncodedCase &c = GetParam();
    ASSERT_TRUE(make(c)) << c.file;
    const std::vector<uint8_t> expected = ffmpeg_pcm(c.file);
    ASSERT_EQ(expected.size(), std::size_t{8820} * 3 * 2) << "ffmpeg's decoding of " << c.file;
    const DecodedStream from_file = decode_with_engine(dir_->file(c.file));
    const DecodedStream from_pipe = decode_through_pipe(dir_->file("pipe"), read_file(dir_->file(c.file)));
    for (const DecodedStream *out : {&from_file, &from_pipe}) {
        const char *how = out == &from_file ? "from the file" : "from a pipe";
        ASSERT_EQ(out->start_status, STATUS_OK) << how;
        EXPECT_EQ(out->end_status, STATUS_END_OF_INPUT) << how;
        EXPECT_EQ(out->channels, 3u) << how;
        EXPECT_EQ(out->sample_rate, 22050u) << how;
        EXPECT_TRUE(out->pcm == expected) << how << ": " << out->pcm.size() << " bytes, ffmpeg " << expected.size();
    }
    EXPECT_EQ(from_file.info.duration_ms, 400u);
}

std::string case_name(const ::testing::TestParamInfo<EncodedCase> &info) {
    std::string name = info.param.file;
    for (char &ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Codings, EncodedFilesTest, ::testing::ValuesIn(encoded_cases), case_name);

} // namespace
} // namespace sotto::testing
