#pragma once
// What the shell offers the commands and hooks that take the application handle.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace veltrane {

struct AppHandle {
    // Sends an event with a JSON payload to the page. Safe to call from any thread.
    std::function<void(const std::string& event, const std::string& payload_json)> emit;
    // Calls one page callback (a progress channel) with a JSON payload. Safe from any thread.
    std::function<void(std::uint64_t callback_id, const std::string& payload_json)> call_back;
    // Runs the shell's clean-up, starts the launcher again with the same arguments, ends with 0.
    std::function<void()> restart;
    // Ends the launcher with this exit code after the shell's clean-up.
    std::function<void(int code)> exit;
    // The application data folder (RoamingAppData joined with the identifier); none when the
    // RoamingAppData folder cannot be resolved.
    std::function<std::optional<std::filesystem::path>()> app_data_dir;
};

} // namespace veltrane
