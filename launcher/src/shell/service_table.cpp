/*
 * Joins every service group's entries into one table, built once on first use, and finds rows by
 * key with a linear scan.
 */
#include "shell/service_table.hpp"

namespace veltrane::shell {

std::span<const ServiceEntry> service_table() {
    // A function-local static is initialised once, and C++ makes that initialisation thread-safe.
    static const std::vector<ServiceEntry> table = [] {
        std::vector<ServiceEntry> all;
        // Groups are appended in this order; with duplicate keys find_service returns the first.
        for (auto part : {app_service_entries(), event_service_entries(), window_service_entries(),
                          store_service_entries(), dialog_service_entries(), link_service_entries(),
                          token_store_service_entries(), updater_service_entries()})
            for (auto& entry : part)
                all.push_back(std::move(entry));
        return all;
    }();
    return table;
}

// Returns a pointer into the static table, valid for the process's life; none when no key matches.
const ServiceEntry* find_service(std::string_view key) {
    for (const auto& entry : service_table())
        if (entry.key == key)
            return &entry;
    return nullptr;
}

} // namespace veltrane::shell
