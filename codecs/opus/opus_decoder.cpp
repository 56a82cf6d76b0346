// Ogg Opus streams through libopusfile's callback interface.
#include <algorithm>

#include "codecs/library_codec/channel_order.h"
#include "codecs/tags/vorbis_comment_tags.h"
#include "codecs/library_codec/library_factory.h"
#include "codecs/opus/opus_codec.h"
#include "codecs/opus/opus_library.h"

namespace sotto {
namespace {

constexpr uint32_t opus_rate = 48000;

EngineStream &stream_of(void *source) { return *static_cast<EngineStream *>(source); }

// A negative count is clamped to zero, since the cast would otherwise turn it into a huge size.
int read_bytes(void *source, unsigned char *buffer, int count) {
    return static_cast<int>(stream_of(source).read(buffer, static_cast<size_t>(std::max(count, 0))));
}

int seek_bytes(void *source, opus_int64 offset, int whence) { return stream_of(source).seek(offset, whence) ? 0 : -1; }

opus_int64 tell_bytes(void *source) { return stream_of(source).tell(); }

class OpusDecoder final : public FormatDecoder {
public:
    OpusDecoder(const OpusLibrary &opus, EngineStream &stream) : opus_(opus), stream_(stream) {}
    ~OpusDecoder() override {
        if (file_ != nullptr) opus_.op_free(file_);
    }
    OpusDecoder(const OpusDecoder &) = delete;
    OpusDecoder &operator=(const OpusDecoder &) = delete;

    bool open() {
        // Without a seek function the library reads the input straight through, as a
        // pipe must be read.
        const OpusFileCallbacks callbacks{read_bytes, stream_.seekable() ? seek_bytes : nullptr,
                                          stream_.seekable() ? tell_bytes : nullptr, nullptr};
        int error = 0;
        // Opened in its two steps, as the Vorbis codec does (see there).
        file_ = opus_.op_test_callbacks(&stream_, &callbacks, nullptr, 0, &error);
        if (file_ != nullptr && opus_.op_test_open(file_) != 0) {
            opus_.op_free(file_);
            file_ = nullptr;
        }
        return file_ != nullptr;
    }

    int32_t read(std::span<int16_t> out, PcmFormat &format) override {
        if (broken_) return 0;
        int link = 0;
        const int frames = opus_.op_read(file_, out.data(), static_cast<int>(out.size()), &link);
        if (frames == 0) return 0;
        if (frames < 0) return read_failure(frames);
        const OpusHead *head = opus_.op_head(file_, link);
        if (head == nullptr || head->channel_count < 1 ||
            head->channel_count > static_cast<int>(largest_channel_count)) {
            broken_ = true;
            return 0;
        }
        format = {opus_rate, static_cast<uint32_t>(head->channel_count)};
        vorbis_to_wave_order(out.data(), static_cast<uint32_t>(frames), format.channels);
        return frames;
    }

    uint64_t link_id() override {
        const int link = opus_.op_current_link(file_);
        // The link index fills the upper 32 bits and the serial number the lower: link 1 with
        // serial 7 gives 0x100000007.
        return uint64_t{static_cast<uint32_t>(link)} << 32 | opus_.op_serialno(file_, -1);
    }

    StreamFacts facts() override {
        StreamFacts facts;
        if (const OpusHead *head = opus_.op_head(file_, -1); head != nullptr)
            facts.format = {opus_rate, static_cast<uint32_t>(std::max(head->channel_count, 0))};
        // For an unseekable input the library returns a negative error code, which the clamp turns
        // into a length of 0; a total of 480000 samples gives 10 seconds.
        facts.total_seconds = std::max<double>(static_cast<double>(opus_.op_pcm_total(file_, -1)), 0.0) / opus_rate;
        facts.bit_rate_kbps = static_cast<uint32_t>(std::max(opus_.op_bitrate(file_, -1), 0) / 1000);
        facts.comments = comment_list(opus_.op_tags(file_, -1));
        return facts;
    }

    // A seek the input cannot make leaves the handle as it was; any other failure may
    // leave it half moved, and it is not read again.
    bool seek_seconds(double seconds) override {
        return seek_frame(static_cast<uint64_t>(std::max(seconds, 0.0) * opus_rate + 0.5));
    }
    bool seek_frame(uint64_t frame) override {
        if (broken_ || frame > uint64_t(INT64_MAX)) return false;
        const int result = opus_.op_pcm_seek(file_, static_cast<opus_int64>(frame));
        if (result != 0 && result != OP_ENOSEEK) broken_ = true;
        return result == 0;
    }

private:
    // Only a hole (a gap or a damaged page skipped) leaves the handle fit to go on; after
    // any other error the stream ends there rather than call into the library again.
    int32_t read_failure(int error) {
        if (error == OP_HOLE) return STATUS_DECODE_ERROR;
        broken_ = true;
        return 0;
    }

    const OpusLibrary &opus_;
    EngineStream &stream_;
    OggOpusFile *file_ = nullptr;
    bool broken_ = false; // the library reported an error it does not recover from
};

} // namespace

std::unique_ptr<DecoderFactory> load_opus_library(const char *file_name) {
    return LibraryFactory<OpusLibrary, OpusDecoder>::load(file_name);
}

} // namespace sotto
