#include "main/command_table.hpp"

#include "commands/app/app_command_entries.hpp"
#include "commands/auth/auth_command_entries.hpp"
#include "commands/game/game_command_entries.hpp"
#include "commands/news/news_command_entries.hpp"
#include "commands/settings/settings_command_entries.hpp"
#include "commands/updates/updates_command_entries.hpp"

#include <vector>

namespace veltrane {

std::span<const CommandEntry> command_table() {
    static const std::vector<CommandEntry> table = [] {
        std::vector<CommandEntry> all;
        for (auto part :
             {settings_command_entries(), updates_command_entries(), game_command_entries(),
              auth_command_entries(), news_command_entries(), app_command_entries()})
            for (auto& entry : part)
                all.push_back(std::move(entry));
        return all;
    }();
    return table;
}

} // namespace veltrane
