/*
 * Routes a page call to its table entry. In-place entries run and reply on the calling thread, and
 * other entries run as a runtime task in the entry's lane. Every run goes through run_guarded, so
 * a thrown exception becomes a failure reply instead of leaving the call unanswered.
 */
#include "dispatch/dispatch_from.hpp"

#include "runtime/tasks.hpp"

#include <exception>
#include <fmt/format.h>
#include <memory>

namespace veltrane {
namespace {

// Example: a body throwing std::runtime_error("disk full") for the call save answers "command save
// failed: disk full".
CommandResult run_guarded(const CommandEntry& entry, const PageCall& call) {
    try {
        return entry.run(call);
    } catch (const std::exception& e) {
        return std::unexpected(fmt::format("command {} failed: {}", call.name, e.what()));
    } catch (...) {
        return std::unexpected(fmt::format("command {} failed", call.name));
    }
}

} // namespace

// The loop does not stop at the first match, so a later entry with the same name replaces an
// earlier one.
const CommandEntry* find_entry(std::span<const CommandEntry> table, std::string_view name) {
    const CommandEntry* entry = nullptr;
    for (const auto& candidate : table)
        if (candidate.name == name)
            entry = &candidate;
    return entry;
}

bool dispatch_from(std::span<const CommandEntry> table, PageCall call) {
    const CommandEntry* entry = find_entry(table, call.name);
    if (!entry)
        return false;
    if (entry->runs == Runs::in_place) {
        auto result = run_guarded(*entry, call);
        call.reply(std::move(result));
        return true;
    }
    // Shared, so that the call can still be answered when no thread takes the task.
    auto shared = std::make_shared<PageCall>(std::move(call));
    // The task keeps a pointer into the table, so the table must outlive every started task.
    auto started = runtime::spawn(entry->lane,
                                  [entry, shared] { shared->reply(run_guarded(*entry, *shared)); });
    if (!started)
        shared->reply(std::unexpected(
            fmt::format("command {} could not start: {}", shared->name, started.error())));
    return true;
}

} // namespace veltrane
