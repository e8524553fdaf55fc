#pragma once
// A response body that never ends: 1000 bytes every 50 ms until the server is told to stop, sent
// chunked, or under an announced Content-Length that it never reaches.

#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <optional>

namespace veltrane::test {

void serve_endless_body(httplib::Response& res, std::optional<std::uint64_t> announced_length,
                        const std::atomic<bool>& stop);

} // namespace veltrane::test
