/*
 * Serves the embedded page files. PageFiles indexes each Brotli stream by path at construction and
 * decodes a file only on its first get, caching the shared result under a mutex so later requests
 * and threads reuse it. resolve_page_request turns a request path into a file through
 * percent-decoding and a fixed list of fallbacks. content_type_for picks the response type from
 * the path's extension, and hashes_for gathers the script hashes for a page's policy.
 */
#include "context/page_files.hpp"

#include "text/percent_encoding.hpp"
#include "text/utf8.hpp"

#include <brotli/decode.h>

namespace veltrane {

PageFiles::PageFiles(EmbeddedAssets assets) : assets_(std::move(assets)) {
    for (std::size_t i = 0; i < assets_.files.size(); ++i)
        index_.emplace(std::string(assets_.files[i].path), i);
}

bool PageFiles::contains(std::string_view path) const {
    return index_.find(path) != index_.end();
}

// The index is filled only in the constructor, so looking it up needs no lock; only the decode
// cache is guarded. A stream that fails to decode returns null and is not cached, so each later
// request tries it again.
std::shared_ptr<const std::string> PageFiles::get(std::string_view path) const {
    auto it = index_.find(path);
    if (it == index_.end())
        return nullptr;
    std::lock_guard lock(mutex_);
    if (auto hit = decoded_.find(path); hit != decoded_.end())
        return hit->second;
    auto bytes = brotli_decode(assets_.files[it->second].brotli);
    if (!bytes)
        return nullptr;
    auto shared = std::make_shared<const std::string>(std::move(*bytes));
    decoded_.emplace(std::string(path), shared);
    return shared;
}

std::vector<std::string> PageFiles::paths() const {
    std::vector<std::string> out;
    out.reserve(assets_.files.size());
    for (const auto& f : assets_.files)
        out.emplace_back(f.path);
    return out;
}

// Returns the hashes shared by all pages followed by those of every entry whose path equals page
// exactly, with no normalisation of the path.
std::vector<std::string> PageFiles::hashes_for(std::string_view page) const {
    std::vector<std::string> out = assets_.script_hashes;
    for (const auto& [path, hashes] : assets_.page_hashes)
        if (path == page)
            out.insert(out.end(), hashes.begin(), hashes.end());
    return out;
}

// Starts with an output buffer the size of the input, at least 64 bytes, and doubles it whenever
// the decoder reports it needs more room. For a 100-byte stream that inflates to 300 bytes, the
// buffer goes 100, 200, 400 and is cut back to 300. NEEDS_MORE_INPUT ends the loop as a failure,
// since all the input is supplied at once.
std::optional<std::string> brotli_decode(std::span<const unsigned char> stream) {
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (!state)
        return std::nullopt;
    std::string out;
    out.resize(std::max<std::size_t>(stream.size(), 64));
    std::size_t available_in = stream.size();
    const std::uint8_t* next_in = stream.data();
    std::size_t written = 0;
    BrotliDecoderResult result;
    for (;;) {
        std::size_t available_out = out.size() - written;
        auto* next_out = reinterpret_cast<std::uint8_t*>(out.data()) + written;
        result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out,
                                               &next_out, nullptr);
        // The decoder lowers available_out by what it wrote, so the total written is the buffer
        // size minus the room that is left.
        written = out.size() - available_out;
        if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT)
            break;
        out.resize(out.size() * 2);
    }
    BrotliDecoderDestroyInstance(state);
    // Trailing bytes after the end of the stream make it invalid as well.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0)
        return std::nullopt;
    out.resize(written);
    return out;
}

// Each "%" followed by two hex digits becomes one byte, and any other '%' is kept as it is, so
// "a%20b" gives "a b" and "%zz" stays "%zz". The bytes are then forced into valid UTF-8.
std::string percent_decode_path(std::string_view path) {
    auto hex = text::hex_digit_value;
    std::string bytes;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '%' && i + 2 < path.size()) {
            int hi = hex(path[i + 1]), lo = hex(path[i + 2]);
            if (hi >= 0 && lo >= 0) {
                bytes += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        bytes += path[i];
    }
    return text::to_valid_utf8(bytes);
}

// Strips one trailing slash, decodes, treats an empty path as index.html and drops one leading
// slash. It then tries the exact file, the same name with .html, a folder's index.html and finally
// /index.html. For "/about/" the candidates are "/about", "/about.html", "/about/index.html" and
// "/index.html", so any unknown path lands on the start page.
std::optional<ResolvedPageFile> resolve_page_request(const PageFiles& files,
                                                     std::string_view request_path) {
    std::string_view raw = request_path;
    if (!raw.empty() && raw.back() == '/')
        raw.remove_suffix(1);
    std::string path = percent_decode_path(raw);
    if (path.empty())
        path = "index.html";
    if (path.front() == '/')
        path.erase(0, 1);

    const std::string candidates[] = {"/" + path, "/" + path + ".html", "/" + path + "/index.html",
                                      "/index.html"};
    for (const auto& candidate : candidates) {
        if (!files.contains(candidate))
            continue;
        // A stream that does not decode counts as missing: go on to the next fallback.
        if (auto bytes = files.get(candidate))
            return ResolvedPageFile{candidate, std::move(bytes)};
    }
    return std::nullopt;
}

// The first extension that ends the path wins, and the comparison is case-sensitive, so "LOGO.PNG"
// falls through to application/octet-stream.
std::string_view content_type_for(std::string_view path) {
    struct Kind {
        std::string_view extension, type;
    };
    static constexpr Kind kinds[] = {
        {".html", "text/html; charset=utf-8"},
        {".htm", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".ttf", "font/ttf"},
        {".otf", "font/otf"},
        {".mp3", "audio/mpeg"},
        {".ogg", "audio/ogg"},
        {".wav", "audio/wav"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".wasm", "application/wasm"},
        {".txt", "text/plain"},
        {".map", "application/json"},
    };
    for (const auto& k : kinds) {
        if (path.size() >= k.extension.size() &&
            path.substr(path.size() - k.extension.size()) == k.extension)
            return k.type;
    }
    return "application/octet-stream";
}

} // namespace veltrane
