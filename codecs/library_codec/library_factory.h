// The DecoderFactory of one format: its loaded function table (`Library`, with
// `bool load(const char *)`) and the decoder it makes (`Decoder`, constructed from the
// table and the stream, with `bool open()` reading the stream's headers).
#pragma once

#include <memory>
#include <new>

#include "codecs/library_codec/format_decoder.h"

namespace sotto {

template <typename Library, typename Decoder> class LibraryFactory final : public DecoderFactory {
public:
    static std::unique_ptr<DecoderFactory> load(const char *file_name) {
        std::unique_ptr<LibraryFactory> factory(new (std::nothrow) LibraryFactory);
        if (factory == nullptr || !factory->library_.load(file_name)) return nullptr;
        return factory;
    }

    std::unique_ptr<FormatDecoder> open(EngineStream &stream) const override {
        auto decoder = std::make_unique<Decoder>(library_, stream);
        if (!decoder->open()) return nullptr;
        return decoder;
    }

private:
    LibraryFactory() = default;
    Library library_;
};

} // namespace sotto
