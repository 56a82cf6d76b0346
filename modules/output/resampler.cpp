/*
 * Looks up libsoxr's functions with dlopen and dlsym and streams interleaved 16-bit PCM through
 * one soxr state per object. The first `create` loads the function table, which later calls share.
 * `process` and `drain` both go through `run`, which grows the output a chunk at a time and trims
 * it to what was produced. `drain` belongs after the last `process`, because it signals the end of
 * the input.
 */
#include "modules/output/resampler.h"

#include <dlfcn.h>
#include <soxr.h>

namespace sotto {
namespace {

constexpr const char *library_file = "libsoxr.so.0";

// The few libsoxr functions used, resolved once per process.
struct SoxrFunctions {
    // decltype takes each type from soxr.h without calling the function, so nothing here needs
    // libsoxr at link time.
    decltype(&soxr_create) create = nullptr;
    decltype(&soxr_process) process = nullptr;
    decltype(&soxr_delete) destroy = nullptr;
    decltype(&soxr_io_spec) io_spec = nullptr;
    decltype(&soxr_quality_spec) quality_spec = nullptr;

    bool loaded() const { return create && process && destroy && io_spec && quality_spec; }
};

template <typename Function> void resolve(void *handle, const char *name, Function &function) {
    function = reinterpret_cast<Function>(dlsym(handle, name));
}

const SoxrFunctions &soxr() {
    // Initialised once, even with several threads; a failed load is remembered too and not tried
    // again.
    static const SoxrFunctions functions = [] {
        SoxrFunctions f;
        void *handle = dlopen(library_file, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (handle == nullptr) return f;
        resolve(handle, "soxr_create", f.create);
        resolve(handle, "soxr_process", f.process);
        resolve(handle, "soxr_delete", f.destroy);
        resolve(handle, "soxr_io_spec", f.io_spec);
        resolve(handle, "soxr_quality_spec", f.quality_spec);
        return f;
    }();
    return functions;
}

constexpr std::size_t chunk_frames = 4096;

} // namespace

std::unique_ptr<Resampler> Resampler::create(uint32_t from_rate, uint32_t to_rate, uint32_t channels) {
    const SoxrFunctions &f = soxr();
    if (!f.loaded() || from_rate == 0 || to_rate == 0 || channels == 0) return nullptr;
    // The decoders round without dither, and so does the conversion.
    const soxr_io_spec_t io = f.io_spec(SOXR_INT16_I, SOXR_INT16_I);
    soxr_io_spec_t io_no_dither = io;
    io_no_dither.flags |= SOXR_NO_DITHER;
    const soxr_quality_spec_t quality = f.quality_spec(SOXR_HQ, 0);
    soxr_error_t error = nullptr;
    soxr_t state = f.create(from_rate, to_rate, channels, &error, &io_no_dither, &quality, nullptr);
    if (state == nullptr || error != nullptr) {
        if (state != nullptr) f.destroy(state);
        return nullptr;
    }
    return std::unique_ptr<Resampler>(new Resampler(state, channels));
}

// An object exists only after `create` saw a full table, so `destroy` is set here.
Resampler::~Resampler() { soxr().destroy(static_cast<soxr_t>(state_)); }

bool Resampler::process(std::span<const int16_t> in, std::vector<int16_t> &out) {
    return run(in.data(), in.size() / channels_, out);
}

bool Resampler::drain(std::vector<int16_t> &out) { return run(nullptr, 0, out); }

// Feeds `in_frames` frames (none: the end of the input) and collects what comes out;
// libsoxr may need several calls to take all the input or give out all its history.
bool Resampler::run(const int16_t *in, std::size_t in_frames, std::vector<int16_t> &out) {
    const SoxrFunctions &f = soxr();
    const auto state = static_cast<soxr_t>(state_);
    std::size_t taken = 0;
    while (true) {
        const std::size_t at = out.size();
        // Room for a full chunk is made before `data()` is taken, as growing may move the vector.
        out.resize(at + chunk_frames * channels_);
        std::size_t used = 0, made = 0;
        const int16_t *next = in != nullptr ? in + taken * channels_ : nullptr;
        const soxr_error_t error =
            f.process(state, next, in_frames - taken, &used, out.data() + at, chunk_frames, &made);
        out.resize(at + made * channels_);
        if (error != nullptr) return false;
        taken += used;
        // When draining, only an empty chunk stops the loop. Otherwise all input must be taken and
        // the chunk left unfilled: exactly 4096 frames made means more may be waiting, so another
        // call follows.
        if (in == nullptr ? made == 0 : taken == in_frames && made < chunk_frames) return true;
    }
}

} // namespace sotto
