#pragma once
// A short-lived thread with a stack of a given size: start-up builds the application context on
// one while the main thread waits.

#include <cstddef>
#include <expected>
#include <functional>
#include <string>

namespace veltrane {

inline constexpr std::size_t context_thread_stack_bytes = std::size_t{8} * 1024 * 1024;

// Runs `body` on a new thread named `name` with `stack_bytes` of stack and waits for it to end.
// Fails with the system's reason when the thread cannot be created.
std::expected<void, std::string> run_on_own_thread(std::size_t stack_bytes, const char* name,
                                                   std::function<void()> body);

} // namespace veltrane
