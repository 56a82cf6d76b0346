// Ogg Vorbis streams through libvorbisfile's callback interface. Chained streams play
// one after the other; each new stream of a chain brings its own format and tags.
#include <cstring>
#include <new>

#include "codecs/library_codec/channel_order.h"
#include "codecs/tags/vorbis_comment_tags.h"
#include "codecs/vorbis/vorbis_codec.h"
#include "codecs/vorbis/vorbis_library.h"
#include "codecs/library_codec/library_factory.h"

namespace sotto {
namespace {

EngineStream &stream_of(void *source) { return *static_cast<EngineStream *>(source); }

size_t read_bytes(void *buffer, size_t size, size_t count, void *source) {
    if (size == 0) return 0;
    return stream_of(source).read(buffer, size * count) / size;
}

int seek_bytes(void *source, ogg_int64_t offset, int whence) { return stream_of(source).seek(offset, whence) ? 0 : -1; }

long tell_bytes(void *source) { return static_cast<long>(stream_of(source).tell()); }

class VorbisDecoder final : public FormatDecoder {
public:
    VorbisDecoder(const VorbisLibrary &vorbis, EngineStream &stream) : vorbis_(vorbis), stream_(stream) {}
    ~VorbisDecoder() override {
        if (opened_) vorbis_.ov_clear(&file_);
    }
    VorbisDecoder(const VorbisDecoder &) = delete;
    VorbisDecoder &operator=(const VorbisDecoder &) = delete;

    bool open() {
        EngineStream &stream = stream_;
        // Without a seek function the library reads the input straight through, as a
        // pipe must be read.
        const ov_callbacks callbacks{read_bytes, stream.seekable() ? seek_bytes : nullptr, nullptr,
                                     stream.seekable() ? tell_bytes : nullptr};
        // Opened in its two steps (the headers, then the rest: on a seekable input the scan
        // of every link) rather than at once, so that what the library itself loses on a
        // damaged stream is told apart by the step it is lost in (see the sanitizer's
        // suppressions). The library clears the handle itself when either step fails.
        opened_ = vorbis_.ov_test_callbacks(&stream, &file_, nullptr, 0, callbacks) == 0;
        if (opened_ && vorbis_.ov_test_open(&file_) != 0) opened_ = false;
        // After scanning a seekable input, libvorbisfile can be left at the start of the
        // last stream of a chain, or past a damaged page, and would skip all before it.
        if (opened_ && stream.seekable()) return vorbis_.ov_raw_seek(&file_, 0) == 0;
        return opened_;
    }

    int32_t read(std::span<int16_t> out, PcmFormat &format) override {
        const vorbis_info *before = vorbis_.ov_info(&file_, -1);
        const uint32_t fit = before != nullptr && before->channels > 0
                                 ? static_cast<uint32_t>(out.size()) / static_cast<uint32_t>(before->channels) *
                                       static_cast<uint32_t>(before->channels)
                                 : static_cast<uint32_t>(out.size());
        if (broken_) return 0;
        const long bytes = vorbis_.ov_read(&file_, reinterpret_cast<char *>(out.data()),
                                           static_cast<int>(fit * sizeof(int16_t)), 0, 2, 1, &link_);
        if (bytes == 0) return 0;
        if (bytes < 0) return read_failure(bytes);
        const vorbis_info *info = vorbis_.ov_info(&file_, -1);
        if (info == nullptr || info->channels < 1 || info->channels > static_cast<int>(largest_channel_count)) {
            broken_ = true;
            return 0;
        }
        format = {static_cast<uint32_t>(info->rate), static_cast<uint32_t>(info->channels)};
        const auto frames = static_cast<uint32_t>(bytes / 2 / info->channels);
        vorbis_to_wave_order(out.data(), frames, format.channels);
        return static_cast<int32_t>(frames);
    }

    // The link index in the upper 32 bits tells apart two links that share a serial number. It
    // dates from the last read and is 0 before the first.
    uint64_t link_id() override {
        return uint64_t{static_cast<uint32_t>(link_)} << 32 |
               static_cast<uint32_t>(vorbis_.ov_serialnumber(&file_, -1));
    }

    StreamFacts facts() override {
        StreamFacts facts;
        if (const vorbis_info *info = vorbis_.ov_info(&file_, -1); info != nullptr && info->rate > 0)
            facts.format = {static_cast<uint32_t>(info->rate), static_cast<uint32_t>(std::max(info->channels, 0))};
        // For an unseekable input ov_time_total returns a negative error code; the clamp turns it
        // into a length of 0.
        facts.total_seconds = std::max(vorbis_.ov_time_total(&file_, -1), 0.0);
        facts.bit_rate_kbps = static_cast<uint32_t>(std::max(vorbis_.ov_bitrate(&file_, -1), 0L) / 1000);
        facts.comments = comment_list(vorbis_.ov_comment(&file_, -1));
        return facts;
    }

    // A seek the input cannot make leaves the handle as it was; any other failure may
    // leave it half moved, and it is not read again.
    bool seek_seconds(double seconds) override {
        if (broken_) return false;
        const int result = vorbis_.ov_time_seek(&file_, seconds);
        if (result != 0 && result != OV_ENOSEEK) broken_ = true;
        return result == 0;
    }
    bool seek_frame(uint64_t frame) override {
        if (broken_ || frame > uint64_t(INT64_MAX)) return false;
        const int result = vorbis_.ov_pcm_seek(&file_, static_cast<ogg_int64_t>(frame));
        if (result != 0 && result != OV_ENOSEEK) broken_ = true;
        return result == 0;
    }

private:
    // Only a hole (a gap or a damaged page skipped) leaves the handle fit to go on: after
    // a broken link or a bad header, reading again can fault inside the library, so the
    // stream ends there.
    int32_t read_failure(long error) {
        if (error == OV_HOLE) return STATUS_DECODE_ERROR;
        broken_ = true;
        return 0;
    }

    const VorbisLibrary &vorbis_;
    EngineStream &stream_;
    OggVorbis_File file_{};
    bool opened_ = false;
    bool broken_ = false; // the library reported an error it does not recover from
    int link_ = 0;
};

} // namespace

std::unique_ptr<DecoderFactory> load_vorbis_library(const char *file_name) {
    return LibraryFactory<VorbisLibrary, VorbisDecoder>::load(file_name);
}

} // namespace sotto
