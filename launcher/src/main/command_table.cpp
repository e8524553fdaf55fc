#include "main/command_table.hpp"

namespace veltrane {

std::span<const CommandSpec> command_table() {
    static const std::vector<CommandSpec> table = [] {
        std::vector<CommandSpec> all;
        for (auto part : {settings_command_specs(), updates_command_specs(), game_command_specs(),
                          auth_command_specs(), news_command_specs(), app_command_specs()})
            for (auto& spec : part)
                all.push_back(std::move(spec));
        return all;
    }();
    return table;
}

const CommandSpec* find_command(std::string_view name) {
    for (const auto& spec : command_table())
        if (spec.name.size() == name.size() && spec.name == name)
            return &spec;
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
