// An ALSA configuration, in a temporary home folder, whose default device is ALSA's
// file plugin over the null device: everything played lands in a WAV file.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace sotto::testing {

// `valid` means that a data chunk was found after a format chunk with a nonzero channel count;
// `pcm` can still be empty then.
struct CapturedAudio {
    uint32_t sample_rate = 0;
    uint32_t channels = 0;
    std::vector<uint8_t> pcm;
    bool valid = false;
};

class AlsaCapture {
public:
    // `default_pcm` is the body of the default PCM's definition.
    explicit AlsaCapture(const std::string &default_pcm = "") {
        std::ofstream rc(dir_.file(".asoundrc"));
        rc << "pcm.!default {\n" << (default_pcm.empty() ? file_pcm(capture_path()) : default_pcm) << "}\n";
    }

    const TempDir &dir() const { return dir_; }
    std::string home() const { return dir_.path().string(); }
    std::string capture_path() const { return dir_.file("capture.wav"); }

    // Adds the definition of PCM `name` (its body) to the configuration.
    void define_pcm(const std::string &name, const std::string &body) const {
        std::ofstream(dir_.file(".asoundrc"), std::ios::app) << "pcm." << name << " {\n" << body << "}\n";
    }

    // The body of a file plugin PCM definition that writes to the WAV file `path`.
    static std::string file_pcm(const std::string &path) {
        return "  type file\n  slave.pcm \"null\"\n  file \"" + path + "\"\n  format \"wav\"\n";
    }

    CapturedAudio captured() const { return captured(capture_path()); }

    // What a file plugin wrote to `path`.
    static CapturedAudio captured(const std::string &path) {
        CapturedAudio audio;
        const std::vector<uint8_t> bytes = read_file(path);
        std::size_t at = 12;
        while (bytes.size() >= 12 && at + 8 <= bytes.size()) {
            const std::string id(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                 bytes.begin() + static_cast<std::ptrdiff_t>(at + 4));
            const std::size_t size = le32_at(bytes, at + 4);
            const std::size_t body = at + 8;
            if (id == "fmt " && body + 16 <= bytes.size()) {
                audio.channels = le16_at(bytes, body + 2);
                audio.sample_rate = le32_at(bytes, body + 4);
            } else if (id == "data") {
                const std::size_t end = std::min(bytes.size(), body + size);
                audio.pcm.assign(bytes.begin() + static_cast<std::ptrdiff_t>(body),
                                 bytes.begin() + static_cast<std::ptrdiff_t>(end));
                audio.valid = audio.channels != 0;
                break;
            }
            at = body + size + (size & 1);
        }
        return audio;
    }

private:
    TempDir dir_;
};

} // namespace sotto::testing
