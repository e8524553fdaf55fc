#pragma once
// Streaming zstd decompression: compressed bytes in, in whatever pieces they arrive, decoded bytes
// out through a callback, never more than one block held.

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace veltrane {

class ZstdDecoder {
  public:
    // Fails with zstd's own description when the decoder cannot be set up.
    static std::expected<ZstdDecoder, std::string> create();
    ZstdDecoder(ZstdDecoder&&) noexcept;
    ZstdDecoder& operator=(ZstdDecoder&&) noexcept;
    ~ZstdDecoder();

    // Decodes `input` and hands every decoded piece to `out`, which answers an error text of its
    // own to stop. Errors: zstd's description of damaged data, or out's text.
    using Sink = std::function<std::expected<void, std::string>(std::string_view)>;
    std::expected<void, std::string> feed(std::string_view input, const Sink& out);
    // Whether the input so far ended on a frame's end (true when no input came at all).
    bool complete() const;
    // Ready for another stream from its start; keeps the memory it has (its window above all).
    void reset();

    struct State;

  private:
    explicit ZstdDecoder(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// Decoders that finished a stream, for the next: a new decoder takes its window from fresh
// memory, a page fault every 4 KiB of it, which cost about as much as decoding the file.
class DecoderShelf {
  public:
    // A reset decoder from the shelf, or a new one.
    std::expected<ZstdDecoder, std::string> take();
    void put_back(ZstdDecoder decoder);

  private:
    std::mutex mutex_;
    std::vector<ZstdDecoder> decoders_;
};

} // namespace veltrane
