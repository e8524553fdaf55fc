#pragma once
// Starts the verified installer as a process of its own that outlives the launcher.

#include <expected>
#include <filesystem>
#include <string>

namespace veltrane::platform {

// Makes `program` executable for its owner only and runs it detached: its own session, standard
// input from the null device, no other descriptor of the launcher. Fails with the system's message
// when it cannot be started.
std::expected<void, std::string> start_installer(const std::filesystem::path& program);

} // namespace veltrane::platform
