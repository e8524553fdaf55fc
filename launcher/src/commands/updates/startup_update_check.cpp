#include "commands/updates/startup_update_check.hpp"

#include "commands/install_folder/settled_install_folder.hpp"

namespace veltrane {

void startup_update_check_with(
    const LauncherSettings& settings,
    const std::function<std::expected<UpdateContext, std::string>()>& context,
    const EmitEvent& emit) {
    if (!settings.auto_update)
        return;
    auto ctx = context(); // built only when a check runs: no configuration read otherwise
    if (!ctx)
        return;
    auto info = check_updates(*ctx, settings.build_channel);
    if (!info || !info->available || !emit)
        return;
    try {
        emit("update-available", json::write_compact(update_info_to_ordered(*info)));
    } catch (...) { // NOLINT(bugprone-empty-catch): a failure to send is ignored
    }
}

void startup_update_check(const std::shared_ptr<const AppHandle>& app) {
    // First of all: an install cut short last time is finished or undone. A failure is reported
    // by the status the page asks for next.
    (void)settled_install_folder();
    startup_update_check_with(
        load_settings(), [] { return process_update_context(); },
        [app](const std::string& event, const std::string& payload) {
            if (app && app->emit)
                app->emit(event, payload);
        });
}

} // namespace veltrane
