// AAC and ALAC through FFmpeg: the demuxer (MP4 or ADTS, chosen by the stream's first
// bytes, never by FFmpeg's probing) reads the engine's input through an AVIOContext,
// and the decoder's frames become 16-bit PCM. Edit lists are not left to FFmpeg: the
// codec reads the movie box itself and trims the encoder's delay and padding exactly
// (mp4_timing.h). After an error FFmpeg does not recover from, nothing more is asked of
// the handles and the stream ends.
#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

#include "codecs/ffmpeg/adts_length.h"
#include "codecs/ffmpeg/ffmpeg_codec.h"
#include "codecs/ffmpeg/ffmpeg_library.h"
#include "codecs/ffmpeg/metadata_comments.h"
#include "codecs/ffmpeg/movie_box_reader.h"
#include "codecs/ffmpeg/mp4_boxes.h"
#include "codecs/ffmpeg/mp4_timing.h"
#include "codecs/ffmpeg/pcm_interleaving.h"
#include "codecs/library_codec/library_factory.h"
#include "codecs/library_codec/queued_pcm.h"

namespace sotto {

bool FfmpegLibraries::load(const char *file_name) {
    if (!util.load(avutil_file) || !codec.load(avcodec_file) || !format.load(file_name)) return false;
    if (AV_VERSION_MAJOR(util.avutil_version()) != LIBAVUTIL_VERSION_MAJOR ||
        AV_VERSION_MAJOR(codec.avcodec_version()) != LIBAVCODEC_VERSION_MAJOR ||
        AV_VERSION_MAJOR(format.avformat_version()) != LIBAVFORMAT_VERSION_MAJOR)
        return false;
    util.av_log_set_level(AV_LOG_QUIET);
    return true;
}

namespace {

constexpr int io_buffer_bytes = 32768;
// Samples decoded before a seek's target, so that the frames around it are whole: an
// AAC frame overlaps the one before it (two frames of HE-AAC's doubled rate).
constexpr int64_t aac_seek_preroll = 4096;
// Damaged packets in a row after which the stream is taken to hold no more audio.
constexpr int most_damaged_packets = 4096;

class FfmpegDecoder final : public FormatDecoder {
public:
    FfmpegDecoder(const FfmpegLibraries &ff, EngineStream &stream) : ff_(ff), stream_(stream) {}
    ~FfmpegDecoder() override;
    FfmpegDecoder(const FfmpegDecoder &) = delete;
    FfmpegDecoder &operator=(const FfmpegDecoder &) = delete;

    bool open();
    int32_t read(std::span<int16_t> out, PcmFormat &format) override;
    uint64_t link_id() override { return 0; }
    StreamFacts facts() override;
    bool seek_seconds(double seconds) override;
    bool seek_frame(uint64_t frame) override;

private:
    enum class Step { frame, error, end };

    static int read_bytes(void *opaque, uint8_t *buffer, int size);
    static int64_t seek_bytes(void *opaque, int64_t offset, int whence);
    static int refuse_other_files(AVFormatContext *, AVIOContext **, const char *, int, AVDictionary **) {
        return AVERROR(EPERM);
    }

    bool open_container(bool mp4);
    bool choose_stream();
    bool open_decoder();
    Step decode_frame();
    Step read_packet();
    void choose_trim();
    bool move_library_to(int64_t sample);
    // False when the frame's samples cannot be taken (a sample format of no use, no memory).
    bool queue_frame();
    void stop_using_library() { failed_ = true; }
    // The decoder's own errors: not opened, or out of memory. Any other failure of a
    // packet is damaged data, and the next packet may decode.
    static bool leaves_decoder_unusable(int status) { return status == AVERROR(EINVAL) || status == AVERROR(ENOMEM); }
    void forget_replay() {
        movie_.replay.clear();
        movie_.replay.shrink_to_fit();
    }

    const FfmpegLibraries &ff_;
    EngineStream &stream_;
    mp4::MovieBox movie_;
    int64_t library_position_ = 0; // where the library believes the input is
    AVIOContext *io_ = nullptr;
    AVFormatContext *container_ = nullptr;
    AVCodecContext *codec_ = nullptr;
    AVPacket *packet_ = nullptr;
    AVFrame *frame_ = nullptr;
    AVStream *audio_ = nullptr;
    bool mp4_ = false;
    bool failed_ = false;   // the handles are not called again
    bool draining_ = false; // the input ended: the decoder gives what it holds
    bool drained_ = false;
    int damaged_packets_ = 0; // in a row

    PcmFormat format_; // of the first frame
    mp4::Trim trim_;
    std::optional<adts::StreamLength> adts_length_;
    int64_t position_ = 0; // of the next decoded sample, counted from the media's start
    bool resync_ = false;  // after a seek: the next frame's time says where it is
    int64_t discard_before_ = 0;
    std::vector<int16_t> queue_;
    std::size_t queue_start_ = 0;
    PcmFormat queue_format_;
};

FfmpegDecoder::~FfmpegDecoder() {
    if (codec_ != nullptr) ff_.codec.avcodec_free_context(&codec_);
    if (frame_ != nullptr) ff_.util.av_frame_free(&frame_);
    if (packet_ != nullptr) ff_.codec.av_packet_free(&packet_);
    if (container_ != nullptr) ff_.format.avformat_close_input(&container_);
    if (io_ != nullptr) {
        ff_.util.av_free(io_->buffer);
        ff_.format.avio_context_free(&io_);
    }
}

// On a pipe the bytes read before the library was opened come first; once the library
// reads past them they are let go.
int FfmpegDecoder::read_bytes(void *opaque, uint8_t *buffer, int size) {
    auto &self = *static_cast<FfmpegDecoder *>(opaque);
    const auto wanted = static_cast<std::size_t>(std::max(size, 0));
    std::vector<uint8_t> &replay = self.movie_.replay;
    const auto position = static_cast<std::size_t>(self.library_position_);
    if (!self.stream_.seekable() && position < replay.size()) {
        const std::size_t given = std::min(wanted, replay.size() - position);
        std::memcpy(buffer, replay.data() + position, given);
        self.library_position_ += static_cast<int64_t>(given);
        return static_cast<int>(given);
    }
    if (!replay.empty() && position >= replay.size()) self.forget_replay();
    // The engine moves the input for a seek by position before the codec seeks by time:
    // the library reads on from where it was.
    if (self.stream_.seekable() && self.stream_.tell() != self.library_position_)
        self.stream_.seek(self.library_position_, SEEK_SET);
    const std::size_t got = self.stream_.read(buffer, wanted);
    self.library_position_ += static_cast<int64_t>(got);
    return got == 0 ? AVERROR_EOF : static_cast<int>(got);
}

// A pipe moves only inside the bytes it holds, and only until the library has read past
// them.
int64_t FfmpegDecoder::seek_bytes(void *opaque, int64_t offset, int whence) {
    auto &self = *static_cast<FfmpegDecoder *>(opaque);
    if (whence & AVSEEK_SIZE) return self.stream_.size() != 0 ? static_cast<int64_t>(self.stream_.size()) : -1;
    whence &= ~AVSEEK_FORCE;
    if (!self.stream_.seekable()) {
        const int64_t target = whence == SEEK_CUR ? self.library_position_ + offset : offset;
        const auto held = static_cast<int64_t>(self.movie_.replay.size());
        if ((whence != SEEK_SET && whence != SEEK_CUR) || target < 0 ||
            (target > held && target != self.library_position_))
            return -1;
        self.library_position_ = target;
        return target;
    }
    if (!self.stream_.seek(offset, whence)) return -1;
    self.library_position_ = self.stream_.tell();
    return self.library_position_;
}

bool FfmpegDecoder::open() {
    const std::span<const uint8_t> head = stream_.peek(mp4::box_header_bytes);
    mp4_ = head.size() == mp4::box_header_bytes && std::memcmp(head.data() + 4, "ftyp", 4) == 0;
    if (mp4_) {
        movie_ = mp4::read_movie_box(stream_);
        if (!stream_.seekable() && !movie_.found) return false; // a pipe with its index at the end
    } else {
        adts_length_ = adts::measure_stream(stream_);
    }
    library_position_ = stream_.seekable() ? stream_.tell() : 0;
    if (!open_container(mp4_) || !choose_stream() || !open_decoder()) return false;
    packet_ = ff_.codec.av_packet_alloc();
    frame_ = ff_.util.av_frame_alloc();
    if (packet_ == nullptr || frame_ == nullptr) return false;
    for (;;) {
        const Step step = decode_frame();
        if (step == Step::end) return false;
        if (step == Step::frame) break;
    }
    format_ = {static_cast<uint32_t>(frame_->sample_rate), static_cast<uint32_t>(frame_->ch_layout.nb_channels)};
    if (format_.sample_rate == 0 || format_.channels == 0 || format_.channels > largest_channel_count) return false;
    choose_trim();
    return queue_frame() && !failed_;
}

bool FfmpegDecoder::open_container(bool mp4) {
    auto *buffer = static_cast<uint8_t *>(ff_.util.av_malloc(io_buffer_bytes));
    if (buffer == nullptr) return false;
    io_ = ff_.format.avio_alloc_context(buffer, io_buffer_bytes, 0, this, read_bytes, nullptr, seek_bytes);
    if (io_ == nullptr) {
        ff_.util.av_free(buffer);
        return false;
    }
    if (!stream_.seekable()) io_->seekable = 0; // the demuxer reads it as a pipe

    container_ = ff_.format.avformat_alloc_context();
    if (container_ == nullptr) return false;
    container_->pb = io_;
    container_->io_open = refuse_other_files; // no file or URL the stream names is opened
    const AVInputFormat *demuxer = ff_.format.av_find_input_format(mp4 ? "mov" : "aac");
    AVDictionary *options = nullptr;
    if (mp4) {
        ff_.util.av_dict_set(&options, "ignore_editlist", "1", 0);
        ff_.util.av_dict_set(&options, "enable_drefs", "0", 0);
    }
    const int status =
        demuxer == nullptr ? -1 : ff_.format.avformat_open_input(&container_, nullptr, demuxer, &options);
    ff_.util.av_dict_free(&options);
    return status >= 0; // on failure the library has freed the context and set it to null
}

// The first audio stream; a file whose first audio stream holds another codec is not
// for this module.
bool FfmpegDecoder::choose_stream() {
    for (unsigned i = 0; i < container_->nb_streams; ++i) {
        AVStream *stream = container_->streams[i];
        if (audio_ == nullptr && stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            audio_ = stream;
        else
            stream->discard = AVDISCARD_ALL;
    }
    return audio_ != nullptr &&
           (audio_->codecpar->codec_id == AV_CODEC_ID_AAC || audio_->codecpar->codec_id == AV_CODEC_ID_ALAC);
}

bool FfmpegDecoder::open_decoder() {
    const AVCodec *decoder = ff_.codec.avcodec_find_decoder(audio_->codecpar->codec_id);
    if (decoder == nullptr) return false;
    codec_ = ff_.codec.avcodec_alloc_context3(decoder);
    if (codec_ == nullptr || ff_.codec.avcodec_parameters_to_context(codec_, audio_->codecpar) < 0) return false;
    codec_->thread_count = 1;
    // The demuxer passes an iTunSMPB delay on as samples to skip: the codec trims itself.
    codec_->flags2 |= AV_CODEC_FLAG2_SKIP_MANUAL;
    codec_->pkt_timebase = audio_->time_base;
    return ff_.codec.avcodec_open2(codec_, decoder, nullptr) >= 0;
}

FfmpegDecoder::Step FfmpegDecoder::read_packet() {
    for (;;) {
        const int status = ff_.format.av_read_frame(container_, packet_);
        // The end, or a container the demuxer cannot read on in: what the decoder holds
        // is still played.
        if (status < 0) {
            draining_ = true;
            return ff_.codec.avcodec_send_packet(codec_, nullptr) < 0 ? Step::end : Step::frame;
        }
        if (packet_->stream_index != audio_->index) {
            ff_.codec.av_packet_unref(packet_);
            continue;
        }
        const int sent = ff_.codec.avcodec_send_packet(codec_, packet_);
        ff_.codec.av_packet_unref(packet_);
        if (sent >= 0 || sent == AVERROR(EAGAIN)) return Step::frame;
        if (leaves_decoder_unusable(sent)) {
            stop_using_library();
            return Step::end;
        }
        return Step::error; // this packet is lost, the next may decode
    }
}

// Step::frame when frame_ holds a new frame.
FfmpegDecoder::Step FfmpegDecoder::decode_frame() {
    if (failed_ || drained_) return Step::end;
    for (;;) {
        const int status = ff_.codec.avcodec_receive_frame(codec_, frame_);
        if (status >= 0) return Step::frame;
        if (status == AVERROR_EOF) {
            drained_ = true;
            return Step::end;
        }
        if (leaves_decoder_unusable(status)) {
            stop_using_library();
            return Step::end;
        }
        if (status != AVERROR(EAGAIN)) return Step::error;
        if (draining_) {
            drained_ = true;
            return Step::end;
        }
        const Step step = read_packet();
        if (step != Step::frame) return step;
    }
}

// An edit that skips media comes first; then the iTunes tag; then an edit that only
// cuts the end. Where the file says nothing, the samples the decoder itself would drop
// at the start (as FFmpeg's own programs play the stream) are dropped.
void FfmpegDecoder::choose_trim() {
    if (const AVFrameSideData *skip = ff_.util.av_frame_get_side_data(frame_, AV_FRAME_DATA_SKIP_SAMPLES);
        skip != nullptr && skip->size >= 4)
        trim_.skip = uint32_t(skip->data[0]) | uint32_t(skip->data[1]) << 8 | uint32_t(skip->data[2]) << 16 |
                     uint32_t(skip->data[3]) << 24;
    if (!mp4_) return;
    std::optional<mp4::Trim> edit;
    if (movie_.found) {
        const mp4::MovieTiming movie = mp4::read_movie_timing(movie_.body);
        for (const mp4::TrackTiming &track : movie.tracks)
            if (track.track_id == static_cast<uint32_t>(audio_->id))
                edit = mp4::edit_list_trim(track, movie.movie_timescale, format_.sample_rate);
    }
    std::optional<mp4::Trim> itunes;
    if (const AVDictionaryEntry *tag = ff_.util.av_dict_get(container_->metadata, "iTunSMPB", nullptr, 0))
        itunes = mp4::itunes_trim(tag->value);
    if (edit && edit->skip != 0)
        trim_ = *edit;
    else if (itunes)
        trim_ = *itunes;
    else if (edit)
        trim_ = *edit;
    movie_.body.clear();
    movie_.body.shrink_to_fit();
}

bool FfmpegDecoder::queue_frame() {
    const int64_t frames = frame_->nb_samples;
    const uint32_t rate = static_cast<uint32_t>(frame_->sample_rate);
    if (resync_ && frame_->pts != AV_NOPTS_VALUE)
        position_ = ff_.util.av_rescale_q(frame_->pts, audio_->time_base, AVRational{1, static_cast<int>(rate)});
    resync_ = false;
    const int64_t start = position_;
    position_ += frames;
    queue_.clear();
    queue_start_ = 0;
    try {
        if (!append_pcm16(*frame_, queue_)) return false;
    } catch (const std::bad_alloc &) {
        queue_.clear();
        return false;
    }
    queue_format_ = {rate, static_cast<uint32_t>(frame_->ch_layout.nb_channels)};
    // The part of the frame inside the samples to play.
    const int64_t first = std::max({start, static_cast<int64_t>(trim_.skip), discard_before_});
    int64_t last = start + frames;
    if (trim_.length) last = std::min(last, static_cast<int64_t>(trim_.skip + *trim_.length));
    if (last <= first) {
        queue_.clear();
        return true;
    }
    const auto channels = static_cast<std::size_t>(queue_format_.channels);
    queue_.resize(static_cast<std::size_t>(last - start) * channels);
    queue_start_ = static_cast<std::size_t>(first - start) * channels;
    return true;
}

int32_t FfmpegDecoder::read(std::span<int16_t> out, PcmFormat &format) {
    while (queue_start_ == queue_.size()) {
        if (trim_.length && position_ >= static_cast<int64_t>(trim_.skip + *trim_.length)) return 0;
        const Step step = decode_frame();
        if (step == Step::end) return 0;
        if (step == Step::error) {
            // The first packet of a damaged run is reported; the rest are passed over
            // (many packets share one read of the input, which then seems not to move).
            if (damaged_packets_++ == 0) return STATUS_DECODE_ERROR;
            if (damaged_packets_ > most_damaged_packets) return 0;
            continue;
        }
        damaged_packets_ = 0;
        if (frame_->sample_rate <= 0 || frame_->ch_layout.nb_channels < 1 ||
            frame_->ch_layout.nb_channels > static_cast<int>(largest_channel_count))
            return STATUS_DECODE_ERROR;
        const bool queued = queue_frame();
        ff_.util.av_frame_unref(frame_);
        if (!queued) return STATUS_DECODE_ERROR;
    }
    return deliver_queued(queue_, queue_start_, queue_format_, out, format);
}

StreamFacts FfmpegDecoder::facts() {
    StreamFacts facts;
    facts.format = format_;
    facts.mime_type = mp4_ ? aac_mp4_type : aac_adts_type;
    if (trim_.length && format_.sample_rate != 0)
        facts.total_seconds = static_cast<double>(*trim_.length) / format_.sample_rate;
    else if (adts_length_)
        facts.total_seconds = static_cast<double>(adts_length_->samples) / adts_length_->header_rate;
    else if (container_->duration > 0)
        facts.total_seconds = static_cast<double>(container_->duration) / AV_TIME_BASE;
    int64_t bits = container_->bit_rate > 0 ? container_->bit_rate : audio_->codecpar->bit_rate;
    if (bits <= 0 && facts.total_seconds > 0)
        bits = static_cast<int64_t>(static_cast<double>(stream_.size()) * 8 / facts.total_seconds);
    facts.bit_rate_kbps = static_cast<uint32_t>(std::max<int64_t>(bits, 0) / 1000);
    for (const AVDictionary *tags : {static_cast<const AVDictionary *>(container_->metadata),
                                     static_cast<const AVDictionary *>(audio_->metadata)}) {
        const AVDictionaryEntry *entry = nullptr;
        while ((entry = ff_.util.av_dict_get(tags, "", entry, AV_DICT_IGNORE_SUFFIX)) != nullptr)
            add_metadata_comment(entry->key, entry->value, facts.comments);
    }
    return facts;
}

bool FfmpegDecoder::seek_seconds(double seconds) {
    if (format_.sample_rate == 0) return false;
    return seek_frame(static_cast<uint64_t>(std::max(seconds, 0.0) * static_cast<double>(format_.sample_rate) + 0.5));
}

// `frame` counts the frames delivered: the decoder's own skip at the start is added.
bool FfmpegDecoder::seek_frame(uint64_t frame) {
    if (failed_ || !stream_.seekable() || format_.sample_rate == 0 || frame > uint64_t(INT64_MAX / 2)) return false;
    int64_t target = static_cast<int64_t>(frame);
    if (trim_.length) target = std::min(target, static_cast<int64_t>(*trim_.length));
    const int64_t media_target = target + static_cast<int64_t>(trim_.skip);
    const int64_t preroll = audio_->codecpar->codec_id == AV_CODEC_ID_AAC ? aac_seek_preroll : 0;
    queue_.clear();
    queue_start_ = 0;
    if (!move_library_to(std::max<int64_t>(media_target - preroll, 0))) {
        // Where a failed seek leaves the demuxer is not known: the stream ends.
        stop_using_library();
        return false;
    }
    ff_.codec.avcodec_flush_buffers(codec_);
    draining_ = drained_ = false;
    discard_before_ = media_target;
    return true;
}

// MP4 by the sample times of its index (the next frame's time then says where the
// decoder is); ADTS, whose packets carry no times, by the byte position of a frame at
// or before `sample`, whose place the codec counted.
bool FfmpegDecoder::move_library_to(int64_t sample) {
    const auto rate = static_cast<int>(format_.sample_rate);
    if (mp4_) {
        resync_ = true;
        position_ = sample;
        const int64_t timestamp = ff_.util.av_rescale_q(sample, AVRational{1, rate}, audio_->time_base);
        return ff_.format.av_seek_frame(container_, audio_->index, timestamp, AVSEEK_FLAG_BACKWARD) >= 0;
    }
    if (!adts_length_) return false;
    const AVRational header_rate{1, static_cast<int>(adts_length_->header_rate)};
    const adts::FramePosition frame = adts_length_->frame_before(
        static_cast<uint64_t>(ff_.util.av_rescale_q(sample, AVRational{1, rate}, header_rate)));
    resync_ = false;
    position_ = ff_.util.av_rescale_q(static_cast<int64_t>(frame.sample), header_rate, AVRational{1, rate});
    return ff_.format.av_seek_frame(container_, -1, static_cast<int64_t>(frame.byte), AVSEEK_FLAG_BYTE) >= 0;
}

} // namespace

std::unique_ptr<DecoderFactory> load_ffmpeg_libraries(const char *file_name) {
    return LibraryFactory<FfmpegLibraries, FfmpegDecoder>::load(file_name);
}

} // namespace sotto
