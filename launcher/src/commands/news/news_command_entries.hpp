#pragma once
// The news area's commands: fetch_news.

#include "dispatch/command_entry.hpp"

#include <vector>

namespace veltrane {

std::vector<CommandEntry> news_command_entries();

} // namespace veltrane
