/*
 * Picks the release document's address: the first configured endpoint, or an empty string when
 * there is none.
 */
#include "self_update/updater_settings.hpp"

namespace veltrane::self_update {

std::string release_endpoint(const UpdaterSettings& settings) {
    return settings.endpoints.empty() ? std::string() : settings.endpoints.front();
}

} // namespace veltrane::self_update
