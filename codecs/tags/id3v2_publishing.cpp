/*
 * Reads a tag into optional fields and passes each to a Publisher, which writes it to the engine's
 * stream properties unless its bit is already set in the published mask. The caller keeps that
 * mask between calls, so it has to start at zero for a new stream and be passed unchanged for
 * further tags of the same one.
 */
#include "codecs/tags/id3v2_publishing.h"

#include <optional>
#include <string>

#include "codecs/tags/id3v2_reader.h"
#include "sotto/engine.h"
#include "sotto/play_controls.h"

namespace sotto::mpeg {
namespace {

// One bit each, so that they combine in an Id3v2Published mask.
enum Field : uint32_t {
    kTitle = 1,
    kArtist = 2,
    kAlbum = 4,
    kYear = 8,
    kComment = 16,
    kGenre = 32,
    kTrack = 64,
    kTrackGain = 128,
    kTrackPeak = 256,
    kAlbumGain = 512,
    kAlbumPeak = 1024
};

class Publisher {
public:
    Publisher(Engine *engine, Id3v2Published &published) : engine_(engine), published_(published) {}

    void text(Field field, const char *key, const std::optional<std::string> &value) {
        // The order matters: an absent value must not claim its bit, or a later tag could no
        // longer supply the field.
        if (!value || !claim(field)) return;
        // An ID3v1 genre is an integer: a text replaces it under the same key.
        engine_->services.stream_remove(engine_, key);
        engine_->services.stream_set_string(engine_, key, value->c_str());
    }

    void number(Field field, const char *key, const std::optional<int32_t> &value) {
        if (!value || !claim(field)) return;
        engine_->services.stream_remove(engine_, key);
        engine_->services.stream_set_integer(engine_, key, *value);
    }

private:
    // Tests and sets in one step: from 0, claiming title and then track leaves 65, and a second
    // title is refused.
    bool claim(Field field) {
        if (published_ & field) return false;
        published_ |= field;
        return true;
    }

    Engine *engine_;
    Id3v2Published &published_;
};

} // namespace

void publish_id3v2_tag(Engine *engine, std::span<const uint8_t> tag, Id3v2Published &published) {
    if (engine == nullptr || engine->services.stream_set_string == nullptr ||
        engine->services.stream_set_integer == nullptr || engine->services.stream_remove == nullptr)
        return;
    const Id3v2Fields f = read_id3v2_tag(tag);
    Publisher p(engine, published);
    p.text(kTitle, "id3/title", f.title);
    p.text(kArtist, "id3/artist", f.artist);
    p.text(kAlbum, "id3/album", f.album);
    p.text(kYear, "id3/year", f.year);
    p.text(kComment, "id3/comment", f.comment);
    // This tests that a number is present, not that it is non-zero, so genre 0 goes out as an
    // integer. Both branches share one bit and one key, so a later tag cannot add the other form.
    if (f.genre && f.genre->number)
        p.number(kGenre, "id3/genre", f.genre->number);
    else if (f.genre)
        p.text(kGenre, "id3/genre", f.genre->text);
    p.number(kTrack, "id3/track", f.track);
    p.text(kTrackGain, REPLAYGAIN_TRACK_GAIN_PROPERTY, f.replaygain.track_gain);
    p.text(kTrackPeak, REPLAYGAIN_TRACK_PEAK_PROPERTY, f.replaygain.track_peak);
    p.text(kAlbumGain, REPLAYGAIN_ALBUM_GAIN_PROPERTY, f.replaygain.album_gain);
    p.text(kAlbumPeak, REPLAYGAIN_ALBUM_PEAK_PROPERTY, f.replaygain.album_peak);
}

} // namespace sotto::mpeg
