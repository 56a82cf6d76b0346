// Opens a stream with libvorbisfile or libopusfile as the codecs do (in two steps, on a
// seekable file), reads it to the end and then closes the handle, or forgets it:
//   leak_probe vorbis|opus close|forget FILE [SKIP]
// SKIP leading bytes of FILE are not part of the stream (a fuzz input's option bytes).
// Built in the sanitizer tree with its leak suppressions: a forgotten handle must
// still be reported, and what the libraries lose themselves must not be.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "codecs/opus/opus_library.h"
#include "codecs/vorbis/vorbis_library.h"

namespace {

struct Source {
    FILE *file;
    long skip;
};

size_t read_vorbis(void *buffer, size_t size, size_t count, void *source) {
    return std::fread(buffer, size, count, static_cast<Source *>(source)->file);
}

int seek_any(void *source, long long offset, int whence) {
    auto *s = static_cast<Source *>(source);
    if (whence == SEEK_SET) offset += s->skip;
    return std::fseek(s->file, static_cast<long>(offset), whence);
}

int seek_vorbis(void *source, ogg_int64_t offset, int whence) { return seek_any(source, offset, whence); }
long tell_vorbis(void *source) {
    auto *s = static_cast<Source *>(source);
    return std::ftell(s->file) - s->skip;
}

int read_opus(void *source, unsigned char *buffer, int count) {
    return static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(count), static_cast<Source *>(source)->file));
}
int seek_opus(void *source, opus_int64 offset, int whence) { return seek_any(source, offset, whence); }
opus_int64 tell_opus(void *source) { return tell_vorbis(source); }

int run_vorbis(Source &source, bool forget) {
    static sotto::VorbisLibrary vorbis; // static: only the library's own allocations can leak
    if (!vorbis.load("libvorbisfile.so.3")) return 2;
    static OggVorbis_File file;
    const ov_callbacks callbacks{read_vorbis, seek_vorbis, nullptr, tell_vorbis};
    if (vorbis.ov_test_callbacks(&source, &file, nullptr, 0, callbacks) != 0) return 0;
    if (vorbis.ov_test_open(&file) != 0) return 0;
    static char pcm[8192];
    int link = 0;
    while (vorbis.ov_read(&file, pcm, sizeof pcm, 0, 2, 1, &link) > 0) {}
    if (forget)
        std::memset(&file, 0, sizeof file); // the last pointers to what it holds gone
    else
        vorbis.ov_clear(&file);
    return 0;
}

int run_opus(Source &source, bool forget) {
    static sotto::OpusLibrary opus;
    if (!opus.load("libopusfile.so.0")) return 2;
    const OpusFileCallbacks callbacks{read_opus, seek_opus, tell_opus, nullptr};
    int error = 0;
    static OggOpusFile *file = opus.op_test_callbacks(&source, &callbacks, nullptr, 0, &error);
    if (file == nullptr) return 0;
    if (opus.op_test_open(file) != 0) {
        opus.op_free(file);
        return 0;
    }
    static opus_int16 pcm[5760 * 2];
    while (opus.op_read(file, pcm, 5760 * 2, nullptr) > 0) {}
    if (forget)
        file = nullptr; // the last pointer to it gone
    else
        opus.op_free(file);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 4) return 2;
    Source source{std::fopen(argv[3], "rb"), argc > 4 ? std::atol(argv[4]) : 0};
    if (source.file == nullptr) return 2;
    std::fseek(source.file, source.skip, SEEK_SET);
    const bool forget = std::strcmp(argv[2], "forget") == 0;
    const int result = std::string(argv[1]) == "opus" ? run_opus(source, forget) : run_vorbis(source, forget);
    std::fclose(source.file);
    return result;
}
