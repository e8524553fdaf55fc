#pragma once
// The launcher's identity, shared by the application context and the commands.

#include <string_view>

namespace veltrane {

inline constexpr std::string_view product_name = "Veltrane";
inline constexpr std::string_view launcher_version_text = "1.2.3";
// Joined to RoamingAppData, it names the application data folder (web data, the page's store).
inline constexpr std::string_view application_identifier = "com.veltrane.launcher";

} // namespace veltrane
