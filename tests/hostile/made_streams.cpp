#include "made_streams.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace sotto::hostile {
namespace {

namespace fs = std::filesystem;

std::optional<seeds::Bytes> read_file(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    seeds::Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // An empty file counts as absent, so a returned stream has at least one byte.
    if (bytes.empty()) {
        return std::nullopt;
    }
    return bytes;
}

struct Recipe {
    const char *rate;
    const char *channels;
    const char *encoder; // command reading in.wav and writing out
};

Recipe recipe(StreamKind kind) {
    switch (kind) {
    case StreamKind::mp3_stereo: return {"44100", "2", "lame --quiet -b 128 in.wav out"};
    case StreamKind::mp3_vbr_mono: return {"44100", "1", "lame --quiet -V 6 -m m in.wav out"};
    case StreamKind::mp3_mpeg2: return {"22050", "2", "lame --quiet -b 64 in.wav out"};
    case StreamKind::mp3_mpeg25: return {"8000", "1", "lame --quiet -b 16 -m m in.wav out"};
    case StreamKind::mp2_stereo: return {"48000", "2", "twolame --quiet -b 192 in.wav out"};
    case StreamKind::mp2_mpeg2: return {"24000", "2", "twolame --quiet -b 64 in.wav out"};
    case StreamKind::wav: return {"44100", "2", "cp in.wav out"};
    case StreamKind::mp1: break;
    }
    return {"", "", ""};
}

std::optional<seeds::Bytes> conformance_layer1() {
    const std::string folder = SOTTO_CONFORMANCE_DIR;
    if (folder.empty()) {
        return std::nullopt;
    }
    auto stream = read_file(fs::path(folder) / "l1-fl1.bit");
    // The cut is by bytes, not by frames, so the last frame may be incomplete; a shorter stream is
    // kept whole.
    if (stream && stream->size() > 24000) {
        stream->resize(24000);
    }
    return stream;
}

} // namespace

std::string stream_kind_name(StreamKind kind) {
    switch (kind) {
    case StreamKind::mp3_stereo: return "mp3_stereo";
    case StreamKind::mp3_vbr_mono: return "mp3_vbr_mono";
    case StreamKind::mp3_mpeg2: return "mp3_mpeg2";
    case StreamKind::mp3_mpeg25: return "mp3_mpeg25";
    case StreamKind::mp2_stereo: return "mp2_stereo";
    case StreamKind::mp2_mpeg2: return "mp2_mpeg2";
    case StreamKind::mp1: return "mp1";
    case StreamKind::wav: return "wav";
    }
    return "unknown";
}

std::optional<seeds::Bytes> made_stream(StreamKind kind, const std::string &folder) {
    if (kind == StreamKind::mp1) {
        return conformance_layer1();
    }
    const Recipe r = recipe(kind);
    // A subfolder per kind, such as make-wav, keeps the in.wav and out of one kind from
    // overwriting another's.
    const fs::path work = fs::path(folder) / ("make-" + stream_kind_name(kind));
    fs::create_directories(work);
    // The && chain runs the encoder only after sox has succeeded, so a missing tool at either step
    // gives a non-zero status. The tone lasts 0.6 seconds and sweeps from 300 to 2000 Hz.
    const std::string command = "cd '" + work.string() + "' && sox -q -n -r " + r.rate + " -c " + r.channels +
                                " -b 16 in.wav synth 0.6 sine 300-2000 >/dev/null 2>&1 && " + r.encoder +
                                " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        return std::nullopt;
    }
    return read_file(work / "out");
}

} // namespace sotto::hostile
