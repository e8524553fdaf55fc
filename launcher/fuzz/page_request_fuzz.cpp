// The handler of the page's own scheme: a request path (percent escapes, fallbacks) and a Range
// header, separated by a line feed (no line feed: no Range header), against a few page files.

#include "fuzz_input.hpp"
#include "shell/file_response.hpp"
#include "text/utf8.hpp"

#include <brotli/encode.h>
#include <string>

using namespace veltrane;

namespace {

// Compresses `bytes` into one Brotli stream for the page files below. The buffer is sized to the
// encoder's worst-case bound plus 16 bytes; BrotliEncoderCompress writes the size it used back
// into `size`, and the vector is cut to that.
std::vector<unsigned char> brotli_stream(std::string_view bytes) {
    std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(bytes.size()) + 16);
    std::size_t size = out.size();
    BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                          bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                          out.data());
    out.resize(size);
    return out;
}

// Both statics are built once per process: five files, among them a 3000-byte one for ranges and
// an empty one, plus one script hash and a page hash for /index.html. Function statics are built
// in order, so `streams` exists before `files` is made from it.
const PageFiles& page_files() {
    static const std::vector<std::pair<std::string_view, std::vector<unsigned char>>> streams = {
        {"/index.html", brotli_stream("<!doctype html><title>page</title>")},
        {"/news/index.html", brotli_stream("<!doctype html><p>news</p>")},
        {"/assets/app.js", brotli_stream("console.log('page');")},
        {"/assets/theme.ogg", brotli_stream(std::string(3000, 'o'))},
        {"/empty.json", brotli_stream("")},
    };
    static const PageFiles files = [] {
        EmbeddedAssets assets;
        for (const auto& [path, stream] : streams)
            assets.files.push_back({path, stream});
        assets.script_hashes = {"'sha256-AAAA'"};
        assets.page_hashes = {{"/index.html", {"'sha256-BBBB'"}}};
        return PageFiles(std::move(assets));
    }();
    return files;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input = fuzz::text_of(data, size);
    // With no line feed, line_end is npos, substr(0, npos) takes the whole input as the path and
    // range stays empty. Otherwise everything after the first line feed, later line feeds
    // included, is the Range header; an empty second line gives a present but empty header.
    auto line_end = input.find('\n');
    std::string_view path = input.substr(0, line_end);
    std::optional<std::string_view> range;
    if (line_end != std::string_view::npos)
        range = input.substr(line_end + 1);

    // Whatever escapes the raw path holds, a lone %FF for instance, its decoded form must be valid
    // UTF-8.
    fuzz::require(text::is_valid_utf8(percent_decode_path(path)), "a decoded path is valid UTF-8");
    static const shell::PolicySettings policy{"default-src 'self'", {"media-src 'self' blob:"}};
    auto response = shell::serve_page_request(page_files(), policy, path, range);
    // Every request must get an answer, an unknown path included, because /index.html is there to
    // fall back on.
    fuzz::require(response.has_value(), "the index page is always there to fall back on");
    const std::size_t file_size = response->file->size();
    // Written as length <= size - offset once offset <= size is known, so the check cannot wrap
    // around the way offset + length could.
    fuzz::require(response->offset <= file_size && response->length <= file_size - response->offset,
                  "the answered range lies inside the file");
    fuzz::require(shell::response_header(*response, "Content-Length") ==
                      std::to_string(response->length),
                  "Content-Length is the length sent");
    // Only a partial (206) answer is held to a non-empty body; a full answer for /empty.json may
    // send zero bytes.
    if (response->status == 206)
        fuzz::require(response->length > 0, "a partial answer sends at least one byte");
    return 0;
}
