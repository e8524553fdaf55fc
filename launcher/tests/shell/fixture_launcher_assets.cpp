// The launcher built with the tests' page in place of its own.
#include "fixture_assets.hpp"

namespace veltrane {

EmbeddedAssets embedded_page_assets() {
    return fixture_page_assets();
}

} // namespace veltrane
