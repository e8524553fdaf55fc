#pragma once
// Runs veltrane-launcher.exe from a copy of its own in a temporary folder, with a loader DLL beside
// it (the stand-in web view, or Microsoft's loader with no runtime installed), and gathers what
// the run left: the stand-in's log, the standard error text, the exit code and the message boxes
// the launcher showed. Every wait is bounded; a run that does not end in time is ended.

#include "standin_log.hpp"

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace veltrane::testing {

struct LauncherRunOptions {
    nlohmann::json script = nlohmann::json::object(); // the stand-in page's script
    bool microsoft_loader = false;
    // A button of the launcher's own message boxes that this process presses (for dialogs
    // shown before any web view exists, where the stand-in cannot).
    std::optional<std::wstring> press_button = std::nullopt;
    // The system DPI the launcher starts with (wine reads it from the registry at each start).
    std::optional<DWORD> dpi = std::nullopt;
    // Generous: a whole run takes a few seconds on a loaded two-core machine.
    std::chrono::milliseconds limit{180000};
};

struct SeenDialog {
    std::wstring title;
    std::vector<std::wstring> texts;
    std::vector<std::wstring> buttons;
};

struct LauncherRun {
    bool ended = false; // false: the limit passed and the run was ended
    DWORD exit_code = 0;
    LogEntries log;
    std::string error_output;
    std::vector<SeenDialog> dialogs;
    std::filesystem::path folder;
};

LauncherRun run_launcher(const LauncherRunOptions& options);

// The entries of the bridge's answers to call n (PostWebMessageAsString texts), parsed.
std::vector<nlohmann::json> bridge_replies(const LogEntries& log, int call);

// A page -> native bridge message as the page's bridge script posts it.
nlohmann::json bridge_call(int call, std::string_view name,
                           nlohmann::json args = nlohmann::json::object());

} // namespace veltrane::testing
