#pragma once
#include "commands/game_server/clock.hpp"

#include <chrono>
#include <cstdint>

namespace veltrane::test {

// A clock that always reads `seconds` after the epoch plus `fraction`.
inline Clock fixed_clock(std::int64_t seconds,
                         std::chrono::milliseconds fraction = std::chrono::milliseconds(0)) {
    return [=] {
        return std::chrono::system_clock::time_point(std::chrono::seconds(seconds) + fraction);
    };
}

} // namespace veltrane::test
