#pragma once
// Streaming zstd decompression: compressed bytes in, in whatever pieces they arrive, decoded bytes
// out through a callback, never more than one block held.

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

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

    struct State;

  private:
    explicit ZstdDecoder(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace veltrane
