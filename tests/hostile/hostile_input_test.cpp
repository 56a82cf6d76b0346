// Damaged and hostile inputs run through the installed player, from a file and from
// standard input. Whatever the input, the player must end by itself with exit code 0
// or 1, print nothing (sanitizer reports included) and leave no marker file behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "fuzz/seeds/made_inputs.h"
#include "made_streams.h"
#include "player_process.h"

namespace {

namespace fs = std::filesystem;
using sotto::hostile::PlayerOutcome;
using sotto::hostile::PlayerRun;
using sotto::hostile::StreamKind;
using sotto::seeds::Bytes;

// Given to run_player for each single run, so a case with many runs may take far longer than this
// in total.
constexpr auto kTimeLimit = std::chrono::seconds(60);
// The test writes this file into the workspace before each run and expects it to be gone
// afterwards, so a run passes only if the file is removed while the player runs.
constexpr char kMarkerName[] = "WAVETEMP.TMP";

// mkdtemp replaces the six X characters in place, which is why the pattern is a mutable string:
// with TMPDIR unset or empty, the stem "sotto-hostile" starts as /tmp/sotto-hostile-XXXXXX. On
// failure the result is an empty string, which callers can test for.
std::string make_temp_dir(const char *stem) {
    const char *base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" + stem + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        return {};
    }
    return pattern;
}

// Holds an exclusive lock on a file for as long as it lives.
class FileLock {
public:
    // flock waits until any other holder lets go. O_CREAT makes the file on first use; its
    // contents never matter. If open fails, fd_ stays negative and the object holds no lock.
    explicit FileLock(const std::string &path) : fd_(open(path.c_str(), O_CREAT | O_RDWR, 0644)) {
        if (fd_ >= 0) {
            flock(fd_, LOCK_EX);
        }
    }
    // Closing the descriptor releases the lock. The lock file itself stays on disk, so that later
    // processes open and lock the same file.
    ~FileLock() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    // A copy would share the descriptor: the first of the two to be destroyed would release the
    // lock early, and the second would close a number that may by then belong to another file.
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

private:
    int fd_;
};

// The player installed with cmake --install into a prefix inside the build tree. The
// test processes run in parallel and share it: each installs under a lock, which copies
// only what changed since the last install.
class InstalledPlayer {
public:
    // The function-local static installs on the first call in a process and never again. Later
    // tests in that process get the same result, a failed install included.
    static const InstalledPlayer &get() {
        static const InstalledPlayer player;
        return player;
    }
    // Empty when the install failed, in which case error() tells why. Tests check this before they
    // start a run.
    const std::string &program() const { return program_; }
    const std::string &error() const { return error_; }

private:
    // The lock is taken before the install command and held until the constructor returns, so the
    // check for the executable is also made while no other process is installing.
    InstalledPlayer() {
        const std::string prefix = SOTTO_BINARY_DIR "/tests/hostile/installed";
        const FileLock lock(prefix + ".lock");
        // The single quotes keep paths with spaces whole when the shell splits the command. Its
        // output is thrown away; only the exit status is used.
        const std::string command = std::string("'") + SOTTO_CMAKE_COMMAND + "' --install '" + SOTTO_BINARY_DIR +
                                    "' --prefix '" + prefix + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) {
            error_ = "cmake --install " SOTTO_BINARY_DIR " failed";
            return;
        }
        program_ = prefix + "/bin/sotto";
        // The install command can succeed without leaving an executable at this path. Clearing
        // program_ then lets callers detect both kinds of failure with the one check for an empty
        // string.
        if (access(program_.c_str(), X_OK) != 0) {
            error_ = "no player installed at " + program_;
            program_.clear();
        }
    }

    // After construction exactly one of these two strings is non-empty.
    std::string program_;
    std::string error_;
};

// A folder for one case: its input files, the player's TMPDIR and its output file.
class Workspace {
public:
    // When no folder can be made dir_ is empty, which the table test asserts against before it
    // writes any input.
    Workspace() : dir_(make_temp_dir("sotto-hostile")) {}
    // The owner's rights are added back to the folder first, because removing entries needs write
    // and search permission on it. The inputs' own permission bits do not matter for that. The
    // error_code overloads keep the destructor from throwing.
    ~Workspace() {
        std::error_code ignored;
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(dir_, ignored);
    }
    // Two copies would name the same folder, and the first to be destroyed would delete it under
    // the other.
    Workspace(const Workspace &) = delete;
    Workspace &operator=(const Workspace &) = delete;

    const std::string &dir() const { return dir_; }
    std::string path(const std::string &name) const { return dir_ + "/" + name; }
    // Sends the samples to a file in the workspace, which is what allows the test to demand an
    // empty standard output.
    std::string output_option() const { return "-output=raw:" + path("out.raw"); }

    // An existing file of that name is truncated first. The stream is closed on return, so the
    // bytes are on disk before a player opens the returned path.
    std::string write(const std::string &name, const Bytes &bytes) const {
        std::ofstream out(path(name), std::ios::binary);
        out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path(name);
    }

    // The file by name, then the same bytes as standard input.
    std::vector<PlayerRun> from_file_and_stdin(const std::string &name, const Bytes &bytes) const {
        const std::string file = write(name, bytes);
        // A run is its argument list followed by the path to use as standard input. The first run
        // names the file as an argument and sets no input path; the second passes "-" and gives
        // the file as standard input.
        return {{{output_option(), file}}, {{output_option(), "-"}, file}};
    }

    // A stream made by an encoder; when none can be made the case is skipped.
    std::optional<Bytes> stream(StreamKind kind) {
        // The workspace folder goes along to made_stream, so each case asks for its own stream
        // instead of sharing one between parallel processes.
        auto made = sotto::hostile::made_stream(kind, dir_);
        if (!made) {
            // Kept until the test sees an empty run list and reports this text as the reason for
            // the skip. Recording it is why stream() is not const.
            missing_ = "cannot make a " + sotto::hostile::stream_kind_name(kind) +
                       " stream (needs sox, lame and twolame, or the conformance streams)";
        }
        return made;
    }
    const std::string &missing() const { return missing_; }

private:
    std::string dir_;
    std::string missing_;
};

using Runs = std::vector<PlayerRun>;

void add(Runs &runs, Runs more) { runs.insert(runs.end(), more.begin(), more.end()); }

// The C++ standard fixes the sequence mt19937 gives for a seed, so a count and seed name the same
// bytes on every platform and a failing input can be made again. Each byte is the low eight bits
// of one draw.
Bytes random_bytes(size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes out(count);
    for (uint8_t &byte : out) {
        byte = static_cast<uint8_t>(random());
    }
    return out;
}

Bytes concat(Bytes head, const Bytes &tail) {
    sotto::seeds::append(head, tail);
    return head;
}

// Every kind other than wav and the two MP2 kinds falls through to .mp3, so the mp1 stream is
// played under that name too.
std::string extension_of(StreamKind kind) {
    return kind == StreamKind::wav                                           ? ".wav"
           : kind == StreamKind::mp2_stereo || kind == StreamKind::mp2_mpeg2 ? ".mp2"
                                                                             : ".mp3";
}

// The stream cut at the first bytes, around frame boundaries and at fractions.
Runs truncated(Workspace &ws, StreamKind kind) {
    const auto stream = ws.stream(kind);
    if (!stream) {
        return {};
    }
    // Fixed lengths, dense at the start where headers lie. Lengths the stream does not reach are
    // dropped in the loop below.
    std::vector<size_t> points{1, 2, 3, 4, 5, 6, 10, 11, 12, 36, 44, 45, 100, 152, 153, 208, 417, 418, 1000};
    // Adds the cuts at 1/16 to 15/16 of the stream, rounded down: a stream of 16000 bytes is cut
    // at 1000, 2000 and so on up to 15000.
    for (size_t i = 1; i < 16; ++i) {
        points.push_back(stream->size() * i / 16);
    }
    // For a stream shorter than 129 bytes this unsigned subtraction wraps to a huge number, which
    // the range check below then drops.
    points.push_back(stream->size() - 129);
    points.push_back(stream->size() - 1);
    Runs runs;
    for (size_t point : points) {
        // Keeps the end iterator of the cut inside the stream and leaves out the uncut stream as
        // well.
        if (point >= stream->size()) {
            continue;
        }
        const Bytes cut(stream->begin(), stream->begin() + static_cast<long>(point));
        // The length in the name gives each cut a file of its own. That matters because all the
        // inputs are written before the first run starts.
        add(runs, ws.from_file_and_stdin("cut-" + std::to_string(point) + extension_of(kind), cut));
    }
    return runs;
}

// Bytes inverted at random places, sparsely and densely.
Runs flipped(Workspace &ws, StreamKind kind) {
    const auto stream = ws.stream(kind);
    if (!stream) {
        return {};
    }
    Runs runs;
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        std::mt19937 random(seed);
        Bytes damaged = *stream;
        // Seeds 1 to 3 damage sparsely, seeds 4 to 6 densely.
        const size_t every = seed <= 3 ? 300 : 20;
        // The first place lies in the first `every` bytes; each further step is 1 to 2 * every
        // bytes, about `every` on average. With 300 the steps run from 1 to 600, with 20 from 1 to
        // 40. A step is never zero, so the loop ends.
        for (size_t i = random() % every; i < damaged.size(); i += 1 + random() % (2 * every)) {
            // Odd seeds flip one random bit; for even seeds the OR with 0xFF widens the mask to
            // the whole byte. With the bit mask 0x08, the byte 0x90 becomes 0x98 under an odd seed
            // and 0x6F under an even one.
            damaged[i] ^= static_cast<uint8_t>(1u << (random() % 8)) | (seed % 2 == 0 ? 0xFF : 0);
        }
        add(runs, ws.from_file_and_stdin("flipped-" + std::to_string(seed) + extension_of(kind), damaged));
    }
    return runs;
}

// Runs of random bytes written over the stream and inserted into it.
Runs garbage_bursts(Workspace &ws, StreamKind kind) {
    const auto stream = ws.stream(kind);
    if (!stream) {
        return {};
    }
    Runs runs;
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        std::mt19937 random(seed * 77);
        Bytes damaged = *stream;
        for (int burst = 0; burst < 6; ++burst) {
            // Drawn from the current size, which grows when bursts are inserted, so a later burst
            // may land inside an earlier one.
            const size_t at = random() % damaged.size();
            // A burst is 1 to 700 bytes long, never empty.
            const Bytes noise = random_bytes(1 + random() % 700, random());
            // Even seeds insert, which moves everything after the burst to a new offset. Odd seeds
            // overwrite, which keeps the length and the position of the remaining bytes.
            if (seed % 2 == 0) {
                damaged.insert(damaged.begin() + static_cast<long>(at), noise.begin(), noise.end());
            } else {
                // A burst that would run past the end is clipped: one of 700 bytes placed 10 bytes
                // before the end writes only 10.
                for (size_t i = 0; i < noise.size() && at + i < damaged.size(); ++i) {
                    damaged[at + i] = noise[i];
                }
            }
        }
        add(runs, ws.from_file_and_stdin("burst-" + std::to_string(seed) + extension_of(kind), damaged));
    }
    return runs;
}

Runs vbr_header_patches(Workspace &ws, StreamKind kind) {
    const auto stream = ws.stream(kind);
    if (!stream) {
        return {};
    }
    using sotto::seeds::with_vbri;
    using sotto::seeds::with_xing;
    // The source stream is const, so each patch starts from the same undamaged bytes. An entry
    // without a value means that this patch could not be made.
    const std::vector<std::optional<Bytes>> patched{
        with_xing(*stream, "Xing", 0x7, 0xFFFFFFFF, 0xFFFFFFFF),
        with_xing(*stream, "Xing", 0x1, 0, 0),
        with_xing(*stream, "Xing", 0x1, 1, 0),
        with_xing(*stream, "Lame", 0xFFFFFFFF, 0x7FFFFFFF, 0),
        with_xing(*stream, "Xing", 0x0F, 0xFFFFFFFF, 1),
        with_vbri(*stream, 0xFFFFFFFF),
        with_vbri(*stream, 0),
    };
    Runs runs;
    // The index in the file name is the entry's place in the list above, so a failure in vbr-3.mp3
    // leads to the fourth patch. Entries without a value leave a gap in the numbering.
    for (size_t i = 0; i < patched.size(); ++i) {
        if (patched[i]) {
            add(runs, ws.from_file_and_stdin("vbr-" + std::to_string(i) + ".mp3", *patched[i]));
        }
    }
    return runs;
}

using sotto::seeds::Chunk;
using sotto::seeds::fmt_body;
using sotto::seeds::riff;
using sotto::seeds::WaveFormat;

Runs wave_file(Workspace &ws, const Bytes &bytes) { return ws.from_file_and_stdin("hostile.wav", bytes); }

// The WAVE cases share this one payload, so what sets them apart lies in the chunks around it.
const Bytes kPcm = sotto::seeds::sample_bytes(10000);

// The name becomes part of the GoogleTest name, so it must be unique in the table and hold only
// letters, digits and underscores. make is called inside the running test with that test's
// workspace; building the table or listing the tests writes no files.
struct HostileCase {
    const char *name;
    std::function<Runs(Workspace &)> make;
};

// AIFF and Sun headers whose fields are at or past their limits, as files and on
// standard input.
Runs aiff_and_sun_limits(Workspace &ws) {
    using namespace sotto::seeds;
    const auto rate = extended_number(44100);
    // Three bytes are given and the other seven become zero. In the 80-bit extended format that
    // AIFF uses for its rate, an exponent of all ones with an empty fraction is infinity.
    const std::array<uint8_t, 10> infinite{0x7F, 0xFF, 0x80};
    const Bytes samples = sample_bytes(6000, 3);
    // Besides extreme numbers the list holds a sound chunk placed ahead of the common chunk, a
    // common chunk of only three bytes and a Sun file without samples.
    const std::vector<Bytes> files = {
        aiff_form({{"COMM", aiff_common(0xFFFF, 0xFFFFFFFF, 16, rate)}, {"SSND", aiff_sound(samples)}}),
        aiff_form({{"COMM", aiff_common(2, 0xFFFFFFFF, 0xFFFF, infinite)}, {"SSND", aiff_sound(samples)}}),
        aiff_form({{"COMM", aiff_common(2, 10, 16, rate)}, {"SSND", aiff_sound(samples, 0xFFFFFFF0)}}),
        aiff_form({{"SSND", aiff_sound(samples), 0xFFFFFFFF}, {"COMM", aiff_common(2, 0, 16, rate)}}),
        aiff_form({{"COMM", aiff_common(2, 0, 16, rate), 0xFFFFFFF0}, {"SSND", aiff_sound(samples)}}),
        aiff_form({{"ID3 ", Bytes(20, 0xFF), 0x7FFFFFFF}, {"COMM", aiff_common(1, 0, 16, rate)}}),
        aiff_form({{"COMM", aiff_common(1, 0, 16, rate, "ima4")}, {"SSND", aiff_sound(samples)}}, "AIFC"),
        aiff_form({{"COMM", Bytes(3, 0)}}),
        sun_file({.offset = 0xFFFFFFF0}, samples),
        sun_file({.size = 0, .encoding = 0xFFFFFFFF, .rate = 0xFFFFFFFF, .channels = 0xFFFFFFFF}, samples),
        sun_file({.offset = 25, .encoding = 7, .channels = 8}, samples),
        sun_file({}, {}),
    };
    Runs runs;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // A Sun file starts with ".snd" and an AIFF file with "FORM", so the first byte is enough
        // to choose the extension.
        const bool sun = files[i][0] == '.';
        add(runs, ws.from_file_and_stdin("limits-" + std::to_string(i) + (sun ? ".au" : ".aiff"), files[i]));
        // Keeps the first third, rounded down. The cut copies also take the other usual extension,
        // .snd or .aif, so both spellings are played. With whole and cut copies by name and on
        // standard input, the 12 files give 48 runs.
        const Bytes cut(files[i].begin(), files[i].begin() + static_cast<std::ptrdiff_t>(files[i].size() / 3));
        add(runs, ws.from_file_and_stdin("cut-" + std::to_string(i) + (sun ? ".snd" : ".aif"), cut));
    }
    return runs;
}

// A case that returns no runs is reported as skipped, not as passed, so a case that needs no
// encoder has to return at least one.
const HostileCase kCases[] = {
    {"EmptyFile",
     [](Workspace &ws) {
         Runs runs = ws.from_file_and_stdin("empty.mp3", {});
         add(runs, ws.from_file_and_stdin("empty.wav", {}));
         runs.push_back({{ws.output_option()}, ws.write("empty", {})}); // no name: standard input
         return runs;
     }},
    {"OneByteFile",
     [](Workspace &ws) {
         // Each byte is the first of a real signature, 0xFF of an MPEG frame sync and R of RIFF,
         // so the input ends in the middle of a match.
         Runs runs = ws.from_file_and_stdin("one.mp3", {0xFF});
         add(runs, ws.from_file_and_stdin("one.wav", {'R'}));
         return runs;
     }},
    {"RandomBytes",
     [](Workspace &ws) {
         Runs runs;
         for (uint32_t seed = 1; seed <= 3; ++seed) {
             // The same seed is used under both extensions, so the two files hold equal bytes and
             // differ only in name.
             add(runs, ws.from_file_and_stdin("random-" + std::to_string(seed) + ".mp3", random_bytes(20000, seed)));
             add(runs, ws.from_file_and_stdin("random-" + std::to_string(seed) + ".wav", random_bytes(20000, seed)));
         }
         return runs;
     }},
    {"SyncPatternsEverywhere",
     [](Workspace &ws) {
         Bytes bytes = random_bytes(30000, 9);
         // Every 13 bytes this sets the eleven one-bits of an MPEG frame sync: a full 0xFF and the
         // top three bits of the next byte. The low five bits stay random, so the header fields
         // vary: 0x14 becomes 0xF4. The i + 1 bound keeps the second write inside the buffer.
         for (size_t i = 0; i + 1 < bytes.size(); i += 13) {
             bytes[i] = 0xFF;
             bytes[i + 1] |= 0xE0;
         }
         return ws.from_file_and_stdin("sync.mp3", bytes);
     }},
    {"TruncatedMp3", [](Workspace &ws) { return truncated(ws, StreamKind::mp3_stereo); }},
    {"TruncatedMp3Mpeg2", [](Workspace &ws) { return truncated(ws, StreamKind::mp3_mpeg2); }},
    {"TruncatedMp3Mpeg25", [](Workspace &ws) { return truncated(ws, StreamKind::mp3_mpeg25); }},
    {"TruncatedMp2", [](Workspace &ws) { return truncated(ws, StreamKind::mp2_stereo); }},
    {"TruncatedMp1", [](Workspace &ws) { return truncated(ws, StreamKind::mp1); }},
    {"TruncatedWav", [](Workspace &ws) { return truncated(ws, StreamKind::wav); }},
    {"AiffAndSunHeadersAtTheirLimits", aiff_and_sun_limits},
    {"FlippedBytesMp3", [](Workspace &ws) { return flipped(ws, StreamKind::mp3_stereo); }},
    {"FlippedBytesMp3VbrMono", [](Workspace &ws) { return flipped(ws, StreamKind::mp3_vbr_mono); }},
    {"FlippedBytesMp3Mpeg2", [](Workspace &ws) { return flipped(ws, StreamKind::mp3_mpeg2); }},
    {"FlippedBytesMp2", [](Workspace &ws) { return flipped(ws, StreamKind::mp2_stereo); }},
    {"FlippedBytesMp2Mpeg2", [](Workspace &ws) { return flipped(ws, StreamKind::mp2_mpeg2); }},
    {"FlippedBytesMp1", [](Workspace &ws) { return flipped(ws, StreamKind::mp1); }},
    {"GarbageBurstsMp3", [](Workspace &ws) { return garbage_bursts(ws, StreamKind::mp3_stereo); }},
    {"GarbageBurstsMp3Mpeg25", [](Workspace &ws) { return garbage_bursts(ws, StreamKind::mp3_mpeg25); }},
    {"GarbageBurstsMp2", [](Workspace &ws) { return garbage_bursts(ws, StreamKind::mp2_stereo); }},
    {"GarbageBurstsMp1", [](Workspace &ws) { return garbage_bursts(ws, StreamKind::mp1); }},
    {"Id3v2SizePastEnd",
     [](Workspace &ws) {
         const auto stream = ws.stream(StreamKind::mp3_stereo);
         // Needs no encoder, so this case still has runs when no stream can be made. An ID3v2 size
         // carries seven bits in each of four bytes, so 0x7F four times is the largest, 268435455
         // bytes.
         Runs runs = ws.from_file_and_stdin("tag-only.mp3", sotto::seeds::id3v2_header(0x7F, 0x7F, 0x7F, 0x7F));
         if (stream) {
             // Needs a made stream of at least 2000 bytes.
             const Bytes head(stream->begin(), stream->begin() + 2000);
             add(runs, ws.from_file_and_stdin("tag-past-end.mp3",
                                              concat(sotto::seeds::id3v2_header(0x7F, 0x7F, 0x7F, 0x7F), head)));
             // ID3v2 keeps the top bit of each size byte clear; 0xFF breaks that rule, where 0x7F
             // is merely too large.
             add(runs, ws.from_file_and_stdin("tag-bad-bytes.mp3",
                                              concat(sotto::seeds::id3v2_header(0xFF, 0xFF, 0xFF, 0xFF), head)));
         }
         return runs;
     }},
    {"VbrHeaderAbsurdCounts", [](Workspace &ws) { return vbr_header_patches(ws, StreamKind::mp3_vbr_mono); }},
    {"InfoHeaderAbsurdCounts", [](Workspace &ws) { return vbr_header_patches(ws, StreamKind::mp3_stereo); }},
    {"Id3v1TagOnly",
     [](Workspace &ws) {
         // Thirty letters fill one of ID3v1's longest text fields completely, leaving no room for
         // a terminating zero.
         const Bytes tag = sotto::seeds::id3v1_tag(std::string(30, 'x'), "a", "b", "1999", "c", 255);
         Runs runs = ws.from_file_and_stdin("tag.mp3", tag);
         // An ID3v1 tag is 128 bytes long, so this one is a single byte short.
         add(runs, ws.from_file_and_stdin("short.mp3", Bytes(tag.begin(), tag.begin() + 127)));
         return runs;
     }},
    {"RiffChunkSizeAllOnes",
     [](Workspace &ws) {
         Runs runs = wave_file(ws, riff({{"fmt ", fmt_body({}), 0xFFFFFFFF}, {"data", kPcm}}));
         add(runs, wave_file(ws, riff({{"fmt ", fmt_body({})}, {"data", kPcm, 0xFFFFFFFF}})));
         add(runs, wave_file(ws, riff({{"LIST", Bytes(40, 0), 0xFFFFFFFF}, {"fmt ", fmt_body({})}, {"data", kPcm}})));
         return runs;
     }},
    {"RiffChunkPointingBackAtItself",
     [](Workspace &ws) {
         // Added in 32 bits, this size is -8, the length of a chunk's own header. With the chunk
         // at offset 12 its body starts at 20, and 20 + 0xFFFFFFF8 wraps to 12, the same chunk
         // again. A reader that steps this way would loop until the time limit.
         return wave_file(ws, riff({{"junk", {}, 0xFFFFFFF8}, {"fmt ", fmt_body({})}, {"data", kPcm}}));
     }},
    {"RiffWithoutFmt",
     [](Workspace &ws) {
         return wave_file(ws, riff({{"data", kPcm}}));
     }},
    {"WaveZeroChannels",
     [](Workspace &ws) {
         // Without channels a sample frame works out at zero bytes, which cannot serve as a
         // divisor when data bytes are turned into a length.
         return wave_file(ws, riff({{"fmt ", fmt_body({.channels = 0})}, {"data", kPcm}}));
     }},
    {"WaveZeroByteRate",
     [](Workspace &ws) {
         // The playing time of PCM data is its size divided by the byte rate, so a zero here tests
         // that division.
         return wave_file(ws, riff({{"fmt ", fmt_body({.byte_rate = 0u})}, {"data", kPcm}}));
     }},
    {"WaveOddFormats",
     [](Workspace &ws) {
         Runs runs =
             wave_file(ws, riff({{"fmt ", fmt_body({.sample_rate = 0, .bits_per_sample = 0})}, {"data", kPcm}}));
         add(runs, wave_file(ws, riff({{"fmt ", fmt_body({.channels = 0xFFFF, .block_align = uint16_t{0}})},
                                       {"data", kPcm}})));
         add(runs, wave_file(ws, riff({{"fmt ", fmt_body({.sample_rate = 0xFFFFFFFF, .block_align = uint16_t{33}})},
                                       {"data", kPcm}})));
         add(runs,
             wave_file(ws, riff({{"fmt ", fmt_body({.format_tag = 0xFFFE, .bits_per_sample = 24})}, {"data", kPcm}})));
         return runs;
     }},
    {"WaveDataPast8192",
     [](Workspace &ws) {
         // The junk body alone is longer than 8192 bytes, so the data chunk starts past that
         // offset whatever the size of the fmt chunk.
         return wave_file(ws, riff({{"fmt ", fmt_body({})}, {"junk", Bytes(9000, 0)}, {"data", kPcm}}));
     }},
    {"WaveHeaderOnly",
     [](Workspace &ws) {
         Runs runs = wave_file(ws, riff({}));
         add(runs, wave_file(ws, riff({{"fmt ", Bytes(5, 1)}})));
         add(runs, wave_file(ws, riff({}, "AVI ")));
         return runs;
     }},
    {"DirectoryAsInput",
     [](Workspace &ws) {
         Runs runs;
         for (const char *name : {"folder", "folder.mp3", "folder.wav"}) {
             fs::create_directory(ws.path(name));
             runs.push_back({{ws.output_option(), ws.path(name)}});
         }
         // Linux lets a directory be opened for reading and fails only the reads, so the error
         // comes later than for a missing file.
         runs.push_back({{ws.output_option(), "-"}, ws.path("folder")}); // a directory as standard input
         return runs;
     }},
    {"SpecialFiles",
     [](Workspace &ws) {
         Runs runs{{{ws.output_option(), "/dev/null"}}, {{ws.output_option(), "-"}, "/dev/null"}};
         runs.push_back({{ws.output_option(), "/proc/self/status"}}); // size 0, yet it has bytes
         return runs;
     }},
    {"HostileStreamsIntoWavFile",
     [](Workspace &ws) {
         // These runs replace output_option() to put the WAV output behind damaged input. They
         // share one output file, which the runs use one after another.
         const std::string output = "-output=wav:" + ws.path("out.wav");
         return Runs{
             {{output, ws.write("zero.wav", riff({{"fmt ", fmt_body({.channels = 0})}, {"data", kPcm}}))}},
             {{output, ws.write("noise.mp3", random_bytes(8000, 5))}},
             {{output, ws.write("empty.mp3", {})}},
             {{output, "-"}, ws.write("noise.raw", random_bytes(8000, 6))},
         };
     }},
    {"MissingFile",
     [](Workspace &ws) {
         // Both names go into one run, so there is still an argument left when the first file
         // turns out to be missing.
         return Runs{{{ws.output_option(), ws.path("absent.mp3"), ws.path("absent.wav")}}};
     }},
    {"UnwritableOutput",
     [](Workspace &ws) {
         // The input is an ordinary WAVE file, so that the output is the only thing that can go
         // wrong.
         const std::string input = ws.write("in.wav", riff({{"fmt ", fmt_body({})}, {"data", kPcm}}));
         fs::create_directory(ws.path("out-dir"));
         return Runs{
             {{"-output=raw:" + ws.path("no-such-dir/out.raw"), input}},
             {{"-output=wav:" + ws.path("out-dir"), input}},
             {{"-output=raw:/dev/full", input}},
             {{"-output=wav:/dev/full", input}},
         };
     }},
    {"ManyHostileStreamsInOneRun",
     [](Workspace &ws) {
         // All the files go to one player process, so state left by one stream would meet the
         // next. The mono e.wav is well formed and comes after four damaged files.
         std::vector<std::string> args{ws.output_option()};
         args.push_back(ws.write("a.wav", riff({{"fmt ", fmt_body({.channels = 0})}, {"data", kPcm}})));
         args.push_back(ws.write("b.mp3", random_bytes(5000, 4)));
         args.push_back(ws.write("c.wav", riff({{"data", kPcm}})));
         args.push_back(ws.write("d.mp3", sotto::seeds::id3v2_header(0x7F, 0x7F, 0x7F, 0x7F)));
         args.push_back(ws.write("e.wav", riff({{"fmt ", fmt_body({.channels = 1})}, {"data", kPcm}})));
         args.push_back(ws.path("absent.mp3"));
         args.push_back(ws.write("f.mp3", {}));
         return Runs{{args}};
     }},
};

// GoogleTest finds this by the type's namespace and prints the case name; without it a failure
// would show the raw bytes of the struct.
void PrintTo(const HostileCase &hostile, std::ostream *out) { *out << hostile.name; }

class HostileInput : public testing::TestWithParam<HostileCase> {};

// The checks are EXPECTs, so one run reports everything that went wrong and the caller goes on to
// the next. The marker must have been created before the run, or the last check would prove
// nothing.
void expect_clean_ending(const PlayerOutcome &outcome, const std::string &marker) {
    EXPECT_FALSE(outcome.timed_out) << "the player did not end within the time limit";
    EXPECT_TRUE(outcome.exited) << "ended by signal " << outcome.signal;
    EXPECT_TRUE(outcome.exit_code == 0 || outcome.exit_code == 1) << "exit code " << outcome.exit_code;
    EXPECT_EQ(outcome.standard_output, "");
    EXPECT_EQ(outcome.standard_error, "");
    EXPECT_FALSE(fs::exists(marker)) << "the marker file was left behind";
}

// Reads like a shell command, for example "-output=raw:/tmp/x/out.raw - < /tmp/x/empty.mp3". When
// a run sets no standard input, nothing follows the "<".
std::string describe(const PlayerRun &run) {
    std::string text;
    for (const std::string &argument : run.arguments) {
        text += argument + " ";
    }
    return text + "< " + run.standard_input;
}

TEST_P(HostileInput, EndsCleanlyAndSilently) {
    const InstalledPlayer &player = InstalledPlayer::get();
    ASSERT_FALSE(player.program().empty()) << player.error();
    Workspace ws;
    ASSERT_FALSE(ws.dir().empty());
    // Writes every input of the case before the first run starts; the runs hold only paths to
    // them.
    const Runs runs = GetParam().make(ws);
    if (runs.empty()) {
        GTEST_SKIP() << ws.missing();
    }
    const std::string marker = ws.path(kMarkerName);
    for (const PlayerRun &run : runs) {
        SCOPED_TRACE(describe(run));
        // The temporary stream is destroyed at the end of this statement, so the marker is written
        // and closed before the player starts. It is made anew for each run because a successful
        // run leaves none.
        std::ofstream(marker) << "playing";
        expect_clean_ending(sotto::hostile::run_player(player.program(), run, ws.dir(), kTimeLimit), marker);
    }
}

// A file the player may not read: permission bits do not stop root, so the case is
// meaningless there.
TEST(HostileInputPermissions, UnreadableFile) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "running as root, where permission bits do not stop reads";
    }
    const InstalledPlayer &player = InstalledPlayer::get();
    ASSERT_FALSE(player.program().empty()) << player.error();
    Workspace ws;
    const std::string mp3 = ws.write("locked.mp3", random_bytes(1000, 1));
    const std::string wav = ws.write("locked.wav", riff({{"fmt ", fmt_body({})}, {"data", kPcm}}));
    // Taken away only after both files are written, since a file without permissions could not be
    // opened for writing either.
    fs::permissions(mp3, fs::perms::none);
    fs::permissions(wav, fs::perms::none);
    const std::string marker = ws.path(kMarkerName);
    std::ofstream(marker) << "playing";
    expect_clean_ending(
        sotto::hostile::run_player(player.program(), {{ws.output_option(), mp3, wav}}, ws.dir(), kTimeLimit), marker);
}

// The lambda replaces GoogleTest's running index with the case name, so a test can be selected as
// Table/HostileInput.EndsCleanlyAndSilently/EmptyFile and keeps its name when the table is
// reordered.
INSTANTIATE_TEST_SUITE_P(Table, HostileInput, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<HostileCase> &info) { return std::string(info.param.name); });

} // namespace
