#include "main/command_table.hpp"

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

const CommandEntry* find_command(std::string_view name) {
    for (const auto& entry : command_table())
        if (entry.name.size() == name.size() && entry.name == name)
            return &entry;
    return nullptr;
}

CommandResult reply_null() {
    return std::string("null");
}

CommandResult reply_text(const std::string& text) {
    return json::write_compact(json::Ordered(text));
}

CommandResult reply_json(const json::Ordered& value) {
    return json::write_compact(value);
}

} // namespace veltrane
