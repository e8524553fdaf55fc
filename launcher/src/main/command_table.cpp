/*
 * Joins every area's command entries into one table, built on first use, and matches page calls
 * against it.
 */
#include "main/command_table.hpp"

#include "commands/command_entries.hpp"
#include "dispatch/dispatch_from.hpp"

#include <vector>

namespace veltrane {

std::span<const CommandEntry> command_table() {
    // A function-local static is built once, even under concurrent first calls, and lives to the
    // end, so the returned span stays valid.
    static const std::vector<CommandEntry> table = [] {
        std::vector<CommandEntry> all;
        // Entries keep the area order listed here; each is moved out of a copy.
        for (auto part :
             {settings_command_entries(), updates_command_entries(), game_command_entries(),
              auth_command_entries(), news_command_entries(), app_command_entries()})
            for (auto& entry : part)
                all.push_back(std::move(entry));
        return all;
    }();
    return table;
}

bool dispatch_command(PageCall call) {
    return dispatch_from(command_table(), std::move(call));
}

} // namespace veltrane
