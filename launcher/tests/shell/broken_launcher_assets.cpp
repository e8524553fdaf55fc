// A launcher whose embedded page lacks "/index.html": building its context fails.
#include "context/embedded_assets.hpp"

namespace veltrane {

EmbeddedAssets embedded_page_assets() {
    static const unsigned char empty_stream[] = {0x3f}; // a Brotli stream of zero bytes
    EmbeddedAssets a;
    a.files.push_back({"/assets/style.css", empty_stream});
    return a;
}

} // namespace veltrane
