#pragma once
// The page-file provider: the embedded page files by path, decoded from their Brotli streams on
// first use and kept decoded, and the policy hashes of each page.

#include "context/embedded_assets.hpp"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrane {

class PageFiles {
  public:
    explicit PageFiles(EmbeddedAssets assets);

    bool contains(std::string_view path) const;
    // The served bytes of the file at `path` ("/index.html"); none when there is no such file or
    // its stream does not decode.
    std::shared_ptr<const std::string> get(std::string_view path) const;
    std::vector<std::string> paths() const;
    // The script hashes for every page, followed by the page's own.
    std::vector<std::string> hashes_for(std::string_view page) const;

  private:
    EmbeddedAssets assets_;
    std::map<std::string, std::size_t, std::less<>> index_;
    mutable std::mutex mutex_;
    mutable std::map<std::string, std::shared_ptr<const std::string>, std::less<>> decoded_;
};

// Decodes one whole Brotli stream; none when it is not a complete valid stream.
std::optional<std::string> brotli_decode(std::span<const unsigned char> stream);

struct ResolvedPageFile {
    std::string path; // the file found, with its leading "/"
    std::shared_ptr<const std::string> bytes;
};

// The file for a request path, with the fallbacks: the path, the path + ".html", the path +
// "/index.html", then "index.html". None only when even "index.html" is missing.
std::optional<ResolvedPageFile> resolve_page_request(const PageFiles& files,
                                                     std::string_view request_path);

// Percent escapes decoded; bytes that are not valid UTF-8 become U+FFFD.
std::string percent_decode_path(std::string_view path);

// The Content-Type for a file by its extension.
std::string_view content_type_for(std::string_view path);

} // namespace veltrane
