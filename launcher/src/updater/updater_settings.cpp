#include "updater/updater_settings.hpp"

#include "config/app_identity.hpp"

namespace veltrane::updater {

UpdaterSettings builtin_updater_settings() {
    UpdaterSettings s;
    s.endpoint = KESS_UPDATER_ENDPOINT;
    s.pubkey = KESS_UPDATER_PUBKEY;
    s.platform_key = KESS_UPDATER_PLATFORM;
    s.current_version = std::string(launcher_version_text);
    return s;
}

} // namespace veltrane::updater
