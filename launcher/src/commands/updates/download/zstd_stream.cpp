/*
 * Wraps a zstd streaming decoder in ZstdDecoder and keeps used decoders on a mutex-guarded
 * DecoderShelf for reuse. feed pushes each input piece through ZSTD_decompressStream into one
 * fixed output buffer and hands every non-empty result to the caller's sink before that buffer is
 * reused. It records the decoder's last hint so that complete can tell whether the input ended on
 * a frame boundary. put_back resets a decoder before shelving it, so take returns either a reset
 * decoder or a new one.
 */
#include "commands/updates/download/zstd_stream.hpp"

#include <zstd.h>

namespace veltrane {

struct ZstdDecoder::State {
    ZSTD_DStream* stream = ZSTD_createDStream();
    // An output buffer of ZSTD_DStreamOutSize() takes a whole block: nothing is held back.
    std::vector<char> output = std::vector<char>(ZSTD_DStreamOutSize());
    // This is the last return of ZSTD_decompressStream: 0 once a frame is fully decoded and
    // flushed, a nonzero hint otherwise. It starts at 0, so complete is true before any input.
    std::size_t pending = 0; // what the decoder still needs to finish the current frame
    ~State() { ZSTD_freeDStream(stream); }
};

std::expected<ZstdDecoder, std::string> ZstdDecoder::create() {
    auto state = std::make_unique<State>();
    if (!state->stream)
        return std::unexpected("cannot allocate the decoder");
    if (auto rc = ZSTD_initDStream(state->stream); ZSTD_isError(rc))
        return std::unexpected(ZSTD_getErrorName(rc));
    return ZstdDecoder(std::move(state));
}

ZstdDecoder::ZstdDecoder(std::unique_ptr<State> state) : state_(std::move(state)) {}
ZstdDecoder::ZstdDecoder(ZstdDecoder&&) noexcept = default;
ZstdDecoder& ZstdDecoder::operator=(ZstdDecoder&&) noexcept = default;
ZstdDecoder::~ZstdDecoder() = default;

std::expected<void, std::string> ZstdDecoder::feed(std::string_view input, const Sink& out) {
    State& s = *state_;
    ZSTD_inBuffer src{input.data(), input.size(), 0};
    while (src.pos < src.size) {
        // Each round reuses the same output storage, so `out` must consume its view before the
        // next round overwrites it.
        ZSTD_outBuffer dst{s.output.data(), s.output.size(), 0};
        s.pending = ZSTD_decompressStream(s.stream, &dst, &src);
        if (ZSTD_isError(s.pending))
            return std::unexpected(ZSTD_getErrorName(s.pending));
        if (dst.pos > 0)
            if (auto r = out({s.output.data(), dst.pos}); !r)
                return r;
    }
    return {};
}

bool ZstdDecoder::complete() const {
    return state_->pending == 0;
}

void ZstdDecoder::reset() {
    // Only the session is reset, so the decoder's parameters and allocated memory stay for the
    // next stream.
    ZSTD_DCtx_reset(state_->stream, ZSTD_reset_session_only);
    state_->pending = 0;
}

std::expected<ZstdDecoder, std::string> DecoderShelf::take() {
    {
        std::lock_guard lock(mutex_);
        if (!decoders_.empty()) {
            ZstdDecoder decoder = std::move(decoders_.back());
            decoders_.pop_back();
            return decoder;
        }
    }
    // The lock is released before this point, so creating a new decoder never blocks other takers.
    return ZstdDecoder::create();
}

void DecoderShelf::put_back(ZstdDecoder decoder) {
    // Resetting before taking the lock keeps the critical section to the push alone.
    decoder.reset();
    std::lock_guard lock(mutex_);
    decoders_.push_back(std::move(decoder));
}

} // namespace veltrane
