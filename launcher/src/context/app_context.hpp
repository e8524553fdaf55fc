#pragma once
// The application context: the launcher's fixed description of itself, built once at start-up on
// the context creation thread and read-only afterwards. Everything in it is constant data.

#include "context/embedded_assets.hpp"
#include "context/page_files.hpp"
#include "context/permissions.hpp"
#include "context/window_definition.hpp"
#include "context/window_icon.hpp"
#include "self_update/updater_settings.hpp"
#include "text/semver.hpp"

#include <memory>
#include <string>
#include <vector>

namespace veltrane {

struct PackageInfo {
    std::string name;
    text::SemVer version;
    std::string version_text;
    std::string authors;
    std::string description;
    std::string package_name;
};

struct DevServerAddress {
    std::string scheme, host;
    unsigned port = 0;
    std::string path;
};

struct AppContext {
    std::string product_name;
    std::string version;
    std::string identifier; // also names the application data folder in RoamingAppData
    std::vector<WindowDefinition> windows;
    std::string content_policy;
    DevServerAddress dev_url; // development builds only; the launcher always shows its own page
    std::string frontend_dist;
    std::vector<std::string> bundle_icons;
    bool link_opener_open =
        true; // the "shell" service's {"open": true}: the built-in address check
    self_update::UpdaterSettings updater;
    PackageInfo package;
    WindowIcon window_icon;
    PermissionAuthority permissions;
    std::shared_ptr<const PageFiles> page_files;
};

// Builds the context from the embedded page. Its only failures are faults of the launcher's own
// constant data (an unparsable built-in value, a page without "/index.html"); they are thrown as
// std::runtime_error and are fatal to start-up.
AppContext build_app_context(EmbeddedAssets assets);

} // namespace veltrane
