#pragma once
// A short-lived thread with a stack of a given size, for work that needs more stack than the
// system gives a new thread by default.

#include <cstddef>
#include <expected>
#include <functional>
#include <string>

namespace veltrane::platform {

// Runs `body` on a new thread named `name` with `stack_bytes` of stack and waits for it to end.
// Fails with the system's reason when the thread cannot be created.
std::expected<void, std::string> run_on_own_thread(std::size_t stack_bytes, const char* name,
                                                   std::function<void()> body);

} // namespace veltrane::platform
