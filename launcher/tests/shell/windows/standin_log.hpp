#pragma once
// Reading the stand-in web view's log: one JSON object per line, in the order of the calls.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace veltrane::testing {

using LogEntries = std::vector<nlohmann::json>;

inline LogEntries read_standin_log(const std::filesystem::path& path) {
    LogEntries entries;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        auto entry = nlohmann::json::parse(line, nullptr, false);
        if (entry.is_object())
            entries.push_back(std::move(entry));
    }
    return entries;
}

// The entries whose "call" or "event" is `name`.
inline LogEntries named(const LogEntries& log, std::string_view name) {
    LogEntries out;
    for (const auto& e : log)
        if (e.value("call", "") == name || e.value("event", "") == name)
            out.push_back(e);
    return out;
}

// The position of the first entry named `name` (at or after `from`); log.size() when none.
inline std::size_t position(const LogEntries& log, std::string_view name, std::size_t from = 0) {
    for (std::size_t i = from; i < log.size(); ++i)
        if (log[i].value("call", "") == name || log[i].value("event", "") == name)
            return i;
    return log.size();
}

inline std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace veltrane::testing
