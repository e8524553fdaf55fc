/*
 * Streams a zstd file into its destination. decode reads the compressed file in chunks and feeds
 * each chunk to the decoder until it is consumed. It writes out whatever each step produced, then
 * checks that the last frame was complete. decompress_zstd_file wraps decode so that removal of
 * the compressed input is attempted whatever the outcome.
 */
#include "commands/updates/zstd_file.hpp"

#include "platform/file_stream.hpp"

#include <fmt/format.h>
#include <memory>
#include <vector>
#include <zstd.h>

namespace veltrane {
namespace {

// Lets the unique_ptr free the decoder on every return path of decode.
struct DStreamDeleter {
    void operator()(ZSTD_DStream* s) const { ZSTD_freeDStream(s); }
};

std::expected<void, std::string> decode(const std::filesystem::path& compressed,
                                        const std::filesystem::path& destination,
                                        std::string_view name, const std::atomic<bool>* cancel) {
    auto in = platform::InputFile::open(compressed);
    if (!in)
        return std::unexpected("Open compressed error: " + in.error());
    std::unique_ptr<ZSTD_DStream, DStreamDeleter> stream(ZSTD_createDStream());
    if (!stream)
        return std::unexpected(
            fmt::format("Zstd decoder error for {}: {}", name, "cannot allocate the decoder"));
    if (auto rc = ZSTD_initDStream(stream.get()); ZSTD_isError(rc))
        return std::unexpected(
            fmt::format("Zstd decoder error for {}: {}", name, ZSTD_getErrorName(rc)));
    auto out = platform::OutputFile::create(destination);
    if (!out)
        return std::unexpected(fmt::format("Output create error for {}: {}", name, out.error()));

    std::vector<char> input(ZSTD_DStreamInSize()); // 131,075 bytes: a block and its header
    // An output buffer of ZSTD_DStreamOutSize() takes a whole block: nothing is held back.
    std::vector<char> output(ZSTD_DStreamOutSize());
    std::size_t pending = 0; // what the decoder still needs to finish the current frame
    bool any_input = false;
    for (;;) {
        // Cancellation is seen only between reads, so the chunk in progress is still decoded and
        // written.
        if (cancel && cancel->load())
            return std::unexpected(fmt::format("Decompress error for {}: cancelled", name));
        auto n = in->read(input.data(), input.size());
        if (!n)
            return std::unexpected(fmt::format("Decompress error for {}: {}", name, n.error()));
        if (*n == 0)
            break;
        any_input = true;
        ZSTD_inBuffer src{input.data(), *n, 0};
        // One read may need several decoder calls; each call fills at most one output buffer,
        // which is written out before the next call.
        while (src.pos < src.size) {
            ZSTD_outBuffer dst{output.data(), output.size(), 0};
            // Returns 0 only when a frame has just been fully decoded and flushed; otherwise it is
            // a hint that more input is needed.
            pending = ZSTD_decompressStream(stream.get(), &dst, &src);
            if (ZSTD_isError(pending))
                return std::unexpected(
                    fmt::format("Decompress error for {}: {}", name, ZSTD_getErrorName(pending)));
            if (auto w = out->write({output.data(), dst.pos}); !w)
                return std::unexpected(fmt::format("Decompress error for {}: {}", name, w.error()));
        }
    }
    // A truncated file ends with pending above 0 and fails here; an empty compressed file never
    // sets any_input and yields an empty destination without error.
    if (any_input && pending != 0) // the input ended inside a frame
        return std::unexpected(
            fmt::format("Decompress error for {}: the compressed data ends too early", name));
    // Closing can still fail, so the destination counts as written only after this succeeds.
    if (auto c = out->close(); !c)
        return std::unexpected(fmt::format("Decompress error for {}: {}", name, c.error()));
    return {};
}

} // namespace

std::expected<void, std::string> decompress_zstd_file(const std::filesystem::path& compressed,
                                                      const std::filesystem::path& destination,
                                                      std::string_view name,
                                                      const std::atomic<bool>* cancel) {
    auto result = decode(compressed, destination, name, cancel);
    std::error_code ec;
    // The removal's own error is ignored and the decoding result is returned unchanged.
    std::filesystem::remove(compressed, ec);
    return result;
}

} // namespace veltrane
