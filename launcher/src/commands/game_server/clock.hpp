#pragma once
// The wall clock, passed to the commands that stamp times so that tests can set it.

#include <chrono>
#include <cstdint>
#include <functional>

namespace veltrane {

using Clock = std::function<std::chrono::system_clock::time_point()>;

inline Clock system_clock() {
    return [] { return std::chrono::system_clock::now(); };
}

// Whole seconds since 1970-01-01 00:00:00 UTC, the fraction dropped. A clock set before 1970 gives
// a negative count (rounded towards the past), so every instant has one.
inline std::int64_t unix_seconds(std::chrono::system_clock::time_point t) {
    return std::chrono::floor<std::chrono::seconds>(t.time_since_epoch()).count();
}

} // namespace veltrane
