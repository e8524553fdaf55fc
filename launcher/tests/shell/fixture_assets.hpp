#pragma once
// The tests' own page (tests/shell/fixture_page), embedded like the launcher's page.

#include "context/embedded_assets.hpp"

namespace veltrane {

EmbeddedAssets fixture_page_assets();

} // namespace veltrane
