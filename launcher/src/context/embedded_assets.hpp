#pragma once
// The page files built into the launcher and the script hashes that its security policy needs.
// Generated at build time from the built page (see tools/embed_page); the data lives in the
// executable's read-only section for the life of the process.

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrane {

struct EmbeddedFile {
    std::string_view path;                 // begins with "/"
    std::span<const unsigned char> brotli; // the whole file as one Brotli stream
};

struct EmbeddedAssets {
    std::vector<EmbeddedFile> files;
    // Policy source expressions ("'sha256-<base64>'") of the served script files, for every page.
    std::vector<std::string> script_hashes;
    // A page's own hashes, by page path.
    std::vector<std::pair<std::string, std::vector<std::string>>> page_hashes;
};

// The launcher's page, from the repository's built page (or the fixture page until it exists).
EmbeddedAssets embedded_page_assets();

} // namespace veltrane
