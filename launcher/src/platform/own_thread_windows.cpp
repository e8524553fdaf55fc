#include "platform/own_thread.hpp"

#include <cerrno>
#include <cstring>
#include <process.h>
#include <windows.h>

namespace veltrane::platform {
namespace {

struct ThreadStart {
    std::function<void()> body;
};

unsigned __stdcall thread_main(void* data) {
    static_cast<ThreadStart*>(data)->body();
    return 0;
}

} // namespace

// The name is for debuggers on Linux; a Windows thread keeps the process's name.
std::expected<void, std::string> run_on_own_thread(std::size_t stack_bytes, const char* /*name*/,
                                                   std::function<void()> body) {
    ThreadStart start{std::move(body)};
    // The size reserves the stack (as pthread_attr_setstacksize does) rather than committing it.
    auto handle = _beginthreadex(nullptr, static_cast<unsigned>(stack_bytes), thread_main, &start,
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (handle == 0)
        return std::unexpected(std::string(std::strerror(errno)));
    auto* thread = reinterpret_cast<HANDLE>(handle);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return {};
}

} // namespace veltrane::platform
