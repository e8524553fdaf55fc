/*
 * Gives the release document's address: the first configured endpoint, or empty text when there is
 * none.
 */
#include "updater/updater_settings.hpp"

namespace veltrane::updater {

std::string release_endpoint(const UpdaterSettings& settings) {
    return settings.endpoints.empty() ? std::string() : settings.endpoints.front();
}

} // namespace veltrane::updater
