/*
 * Starts one POSIX thread with the requested stack size, names it, and joins it before returning,
 * so the body runs wholly within the call.
 */
#include "platform/own_thread.hpp"

#include <cstring>
#include <pthread.h>

namespace veltrane::platform {
namespace {

struct ThreadStart {
    std::function<void()> body;
    const char* name;
};

void* thread_main(void* data) {
    auto* start = static_cast<ThreadStart*>(data);
    pthread_setname_np(pthread_self(), start->name);
    start->body();
    return nullptr;
}

} // namespace

std::expected<void, std::string> run_on_own_thread(std::size_t stack_bytes, const char* name,
                                                   std::function<void()> body) {
    pthread_attr_t attr;
    if (int e = pthread_attr_init(&attr); e != 0)
        return std::unexpected(std::string(std::strerror(e)));
    // A size the system refuses leaves e nonzero, so no thread is created and that reason is
    // returned.
    int e = pthread_attr_setstacksize(&attr, stack_bytes);
    // The thread is given the address of this frame's object; the join below keeps the object
    // alive until the thread ends.
    ThreadStart start{std::move(body), name};
    pthread_t thread{};
    if (e == 0)
        e = pthread_create(&thread, &attr, thread_main, &start);
    pthread_attr_destroy(&attr);
    if (e != 0)
        return std::unexpected(std::string(std::strerror(e)));
    pthread_join(thread, nullptr);
    return {};
}

} // namespace veltrane::platform
