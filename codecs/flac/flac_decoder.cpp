// FLAC streams through libFLAC's callback decoder. libFLAC hands over one frame at a
// time (up to 65535 samples per channel), more than one engine block holds, so the
// frame's samples wait in a queue and are delivered block by block.
#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "codecs/flac/flac_codec.h"
#include "codecs/flac/flac_library.h"
#include "codecs/library_codec/library_factory.h"
#include "modules/format_rules/ogg_page.h"
#include "codecs/library_codec/queued_pcm.h"

namespace sotto {
namespace {

// How far into a stream without STREAMINFO its first frame is looked for.
constexpr int64_t first_frame_search_bytes = 256 * 1024;
// Enough of an Ogg stream's start for the beginning-of-stream pages of its logical
// streams, which all come first and are small.
constexpr std::size_t ogg_header_pages_bytes = 16 * 1024;
constexpr std::string_view ogg_flac_magic = "\x7f"
                                            "FLAC";

// Samples wider than 16 bits keep their top 16 bits, as WAVE samples do; narrower ones
// are scaled up to 16 bits.
int16_t to_pcm16(FLAC__int32 sample, unsigned bits) {
    if (bits > 16) return static_cast<int16_t>(sample >> (bits - 16));
    return static_cast<int16_t>(static_cast<uint32_t>(sample) << (16 - bits));
}

class FlacDecoder final : public FormatDecoder {
public:
    FlacDecoder(const FlacLibrary &flac, EngineStream &stream) : flac_(flac), stream_(stream) {}
    ~FlacDecoder() override {
        if (decoder_ != nullptr) flac_.FLAC__stream_decoder_delete(decoder_);
    }
    FlacDecoder(const FlacDecoder &) = delete;
    FlacDecoder &operator=(const FlacDecoder &) = delete;

    bool open();
    int32_t read(std::span<int16_t> out, PcmFormat &format) override;
    uint64_t link_id() override { return 0; }
    StreamFacts facts() override;
    bool seek_seconds(double seconds) override;
    bool seek_frame(uint64_t frame) override;

private:
    static FLAC__StreamDecoderReadStatus on_read(const FLAC__StreamDecoder *, FLAC__byte buffer[], size_t *bytes,
                                                 void *client);
    static FLAC__StreamDecoderSeekStatus on_seek(const FLAC__StreamDecoder *, FLAC__uint64 offset, void *client);
    static FLAC__StreamDecoderTellStatus on_tell(const FLAC__StreamDecoder *, FLAC__uint64 *offset, void *client);
    static FLAC__StreamDecoderLengthStatus on_length(const FLAC__StreamDecoder *, FLAC__uint64 *length, void *client);
    static FLAC__bool on_eof(const FLAC__StreamDecoder *, void *client);
    static FLAC__StreamDecoderWriteStatus on_write(const FLAC__StreamDecoder *, const FLAC__Frame *frame,
                                                   const FLAC__int32 *const buffer[], void *client);
    static void on_metadata(const FLAC__StreamDecoder *, const FLAC__StreamMetadata *metadata, void *client);
    static void on_error(const FLAC__StreamDecoder *, FLAC__StreamDecoderErrorStatus, void *client);

    bool take_format_from_first_frame();
    bool ended();
    void take_metadata(const FLAC__StreamMetadata &metadata);
    void queue_frame(const FLAC__Frame &frame, const FLAC__int32 *const buffer[]);

    const FlacLibrary &flac_;
    EngineStream &stream_;
    FLAC__StreamDecoder *decoder_ = nullptr;
    PcmFormat format_; // from the stream's header
    unsigned bits_ = 0;
    uint64_t total_samples_ = 0; // per channel; 0 when the header does not say
    std::vector<std::string> comments_;
    bool error_ = false;         // the library reported damaged data, not yet passed on
    std::vector<int16_t> queue_; // decoded samples not yet delivered
    std::size_t queue_start_ = 0;
    PcmFormat queue_format_;
    unsigned queue_bits_ = 0;
};

// The client pointer is the this that open() passed to the init function.
FlacDecoder *client_of(void *client) { return static_cast<FlacDecoder *>(client); }

bool FlacDecoder::open() {
    decoder_ = flac_.FLAC__stream_decoder_new();
    if (decoder_ == nullptr) return false;
    flac_.FLAC__stream_decoder_set_md5_checking(decoder_, false);
    flac_.FLAC__stream_decoder_set_metadata_respond(decoder_, FLAC__METADATA_TYPE_VORBIS_COMMENT);
    const auto head = stream_.peek(ogg_header_pages_bytes);
    const auto first_page = ogg::page_at(head, 0);
    const bool in_ogg = first_page.has_value();
    if (in_ogg) {
        // libFLAC follows the first logical stream unless told which one is FLAC.
        constexpr std::string_view flac_magic[] = {ogg_flac_magic};
        std::size_t which = 0;
        const auto flac_page = ogg::beginning_page_with(head, *first_page, flac_magic, which);
        if (!flac_page) return false;
        flac_.FLAC__stream_decoder_set_ogg_serial_number(decoder_, static_cast<long>(flac_page->serial));
    }
    const auto init = in_ogg ? flac_.FLAC__stream_decoder_init_ogg_stream : flac_.FLAC__stream_decoder_init_stream;
    if (init(decoder_, on_read, on_seek, on_tell, on_length, on_eof, on_write, on_metadata, on_error, this) !=
        FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return false;
    if (!flac_.FLAC__stream_decoder_process_until_end_of_metadata(decoder_)) return false;
    if (format_.sample_rate == 0 && !take_format_from_first_frame()) return false;
    return format_.sample_rate != 0 && format_.channels != 0 && bits_ >= 4 && bits_ <= 32;
}

// A stream without STREAMINFO (one that starts at a frame, or whose metadata is lost)
// has the format its first frame's header gives. libFLAC refuses frames that leave
// their rate or sample size to the missing STREAMINFO, so such a stream has no frame.
bool FlacDecoder::take_format_from_first_frame() {
    while (queue_.empty()) {
        if (ended() || stream_.tell() > first_frame_search_bytes) return false;
        flac_.FLAC__stream_decoder_process_single(decoder_);
    }
    error_ = false; // what lay before the first frame is not damage
    format_ = queue_format_;
    bits_ = queue_bits_;
    return true;
}

// Past the end, a fatal error or a failed seek that a flush cannot undo, libFLAC is not
// asked to decode again.
bool FlacDecoder::ended() {
    FLAC__StreamDecoderState state = flac_.FLAC__stream_decoder_get_state(decoder_);
    if (state == FLAC__STREAM_DECODER_SEEK_ERROR && flac_.FLAC__stream_decoder_flush(decoder_))
        state = flac_.FLAC__stream_decoder_get_state(decoder_);
    return state >= FLAC__STREAM_DECODER_END_OF_STREAM;
}

int32_t FlacDecoder::read(std::span<int16_t> out, PcmFormat &format) {
    while (queue_start_ == queue_.size()) {
        queue_.clear();
        queue_start_ = 0;
        if (error_) { // damage seen on the way to the frame just delivered
            error_ = false;
            return STATUS_DECODE_ERROR;
        }
        if (ended()) return 0;
        flac_.FLAC__stream_decoder_process_single(decoder_);
        // After a loss of sync libFLAC goes on to the next frame in the same call: that
        // frame is delivered first, and the damage reported after it.
        if (queue_.empty() && error_) {
            error_ = false;
            return STATUS_DECODE_ERROR;
        }
    }
    return deliver_queued(queue_, queue_start_, queue_format_, out, format);
}

StreamFacts FlacDecoder::facts() {
    StreamFacts facts;
    facts.format = format_;
    if (total_samples_ != 0 && format_.sample_rate != 0)
        facts.total_seconds = static_cast<double>(total_samples_) / format_.sample_rate;
    if (facts.total_seconds > 0 && stream_.size() != 0)
        facts.bit_rate_kbps =
            static_cast<uint32_t>(static_cast<double>(stream_.size()) * 8 / facts.total_seconds / 1000);
    facts.comments = comments_;
    return facts;
}

bool FlacDecoder::seek_seconds(double seconds) {
    uint64_t sample = static_cast<uint64_t>(std::max(seconds, 0.0) * format_.sample_rate + 0.5);
    if (total_samples_ != 0) sample = std::min(sample, total_samples_ - 1);
    return seek_frame(sample);
}

bool FlacDecoder::seek_frame(uint64_t frame) {
    queue_.clear();
    queue_start_ = 0;
    if (flac_.FLAC__stream_decoder_seek_absolute(decoder_, frame)) return true;
    if (flac_.FLAC__stream_decoder_get_state(decoder_) == FLAC__STREAM_DECODER_SEEK_ERROR)
        flac_.FLAC__stream_decoder_flush(decoder_);
    queue_.clear();
    queue_start_ = 0;
    return false;
}

void FlacDecoder::queue_frame(const FLAC__Frame &frame, const FLAC__int32 *const buffer[]) {
    const unsigned channels = frame.header.channels;
    const unsigned bits = frame.header.bits_per_sample != 0 ? frame.header.bits_per_sample : bits_;
    const unsigned samples = frame.header.blocksize;
    queue_format_ = {frame.header.sample_rate != 0 ? frame.header.sample_rate : format_.sample_rate, channels};
    queue_bits_ = bits;
    queue_.resize(std::size_t{samples} * channels);
    for (unsigned c = 0; c < channels; ++c)
        for (unsigned i = 0; i < samples; ++i) queue_[std::size_t{i} * channels + c] = to_pcm16(buffer[c][i], bits);
}

FLAC__StreamDecoderReadStatus FlacDecoder::on_read(const FLAC__StreamDecoder *, FLAC__byte buffer[], size_t *bytes,
                                                   void *client) {
    *bytes = client_of(client)->stream_.read(buffer, *bytes);
    // bytes holds the buffer's capacity on entry and the amount read on return; a read of nothing
    // is reported as the end of the stream.
    return *bytes == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderSeekStatus FlacDecoder::on_seek(const FLAC__StreamDecoder *, FLAC__uint64 offset, void *client) {
    EngineStream &stream = client_of(client)->stream_;
    if (!stream.seekable()) return FLAC__STREAM_DECODER_SEEK_STATUS_UNSUPPORTED;
    return stream.seek(static_cast<int64_t>(offset), SEEK_SET) ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                                                               : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
}

FLAC__StreamDecoderTellStatus FlacDecoder::on_tell(const FLAC__StreamDecoder *, FLAC__uint64 *offset, void *client) {
    const EngineStream &stream = client_of(client)->stream_;
    if (!stream.seekable()) return FLAC__STREAM_DECODER_TELL_STATUS_UNSUPPORTED;
    *offset = static_cast<FLAC__uint64>(stream.tell());
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderLengthStatus FlacDecoder::on_length(const FLAC__StreamDecoder *, FLAC__uint64 *length,
                                                       void *client) {
    const EngineStream &stream = client_of(client)->stream_;
    if (!stream.seekable()) return FLAC__STREAM_DECODER_LENGTH_STATUS_UNSUPPORTED;
    *length = stream.size();
    return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
}

FLAC__bool FlacDecoder::on_eof(const FLAC__StreamDecoder *, void *client) {
    return client_of(client)->stream_.at_end();
}

FLAC__StreamDecoderWriteStatus FlacDecoder::on_write(const FLAC__StreamDecoder *, const FLAC__Frame *frame,
                                                     const FLAC__int32 *const buffer[], void *client) {
    FlacDecoder &self = *client_of(client);
    // No exception may pass through libFLAC's C code, so it is stopped here. The abort status puts
    // the decoder in the aborted state, which ended() recognises, and reading then returns 0.
    try {
        self.queue_frame(*frame, buffer);
    } catch (const std::bad_alloc &) {
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void FlacDecoder::on_metadata(const FLAC__StreamDecoder *, const FLAC__StreamMetadata *metadata, void *client) {
    FlacDecoder &self = *client_of(client);
    // The same barrier for the metadata callback, which has no status to return: opening continues
    // without tags.
    try {
        self.take_metadata(*metadata);
    } catch (const std::bad_alloc &) {
        self.comments_.clear(); // the tags are lost, the sound is not
    }
}

// Keeps the sound format or the tags; other block types are ignored.
void FlacDecoder::take_metadata(const FLAC__StreamMetadata &metadata) {
    if (metadata.type == FLAC__METADATA_TYPE_STREAMINFO) {
        const FLAC__StreamMetadata_StreamInfo &info = metadata.data.stream_info;
        format_ = {info.sample_rate, info.channels};
        bits_ = info.bits_per_sample;
        total_samples_ = info.total_samples;
    } else if (metadata.type == FLAC__METADATA_TYPE_VORBIS_COMMENT) {
        const FLAC__StreamMetadata_VorbisComment &tags = metadata.data.vorbis_comment;
        // A further comment block replaces the earlier tags instead of adding to them.
        comments_.clear();
        for (FLAC__uint32 i = 0; i < tags.num_comments; ++i) {
            const FLAC__StreamMetadata_VorbisComment_Entry &entry = tags.comments[i];
            // Entries without text are skipped. The stored length sets the string's size, so a
            // zero byte inside a tag does not cut it short.
            if (entry.entry != nullptr)
                comments_.emplace_back(reinterpret_cast<const char *>(entry.entry), entry.length);
        }
    }
}

// Just notes that something was damaged, since this callback cannot stop the library; read() looks
// at the flag once the step has returned.
void FlacDecoder::on_error(const FLAC__StreamDecoder *, FLAC__StreamDecoderErrorStatus, void *client) {
    client_of(client)->error_ = true;
}

} // namespace

// Joins the library's function table and FlacDecoder in the shared factory template, which does
// the loading; flac_format holds this function as its loader.
std::unique_ptr<DecoderFactory> load_flac_library(const char *file_name) {
    return LibraryFactory<FlacLibrary, FlacDecoder>::load(file_name);
}

} // namespace sotto
