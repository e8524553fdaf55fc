#include "main/dispatcher.hpp"

#include "main/command_table.hpp"
#include "runtime/tasks.hpp"

#include <exception>
#include <fmt/format.h>

namespace veltrane {
namespace {

CommandResult run_guarded(const CommandSpec& spec, const PageCall& call) {
    try {
        return spec.run(call);
    } catch (const std::exception& e) {
        return std::unexpected(fmt::format("command {} failed: {}", call.name, e.what()));
    } catch (...) {
        return std::unexpected(fmt::format("command {} failed", call.name));
    }
}

} // namespace

bool dispatch_command(PageCall call) {
    return dispatch_from(command_table(), std::move(call));
}

bool dispatch_from(std::span<const CommandSpec> table, PageCall call) {
    const CommandSpec* spec = nullptr;
    for (const auto& candidate : table)
        if (candidate.name.size() == call.name.size() && candidate.name == call.name)
            spec = &candidate;
    if (!spec)
        return false;
    if (spec->runs == Runs::in_place) {
        auto result = run_guarded(*spec, call);
        call.reply(std::move(result));
        return true;
    }
    runtime::spawn([spec, call = std::move(call)] { call.reply(run_guarded(*spec, call)); });
    return true;
}

} // namespace veltrane
