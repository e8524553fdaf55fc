/*
 * Makes a response body that never ends for the CDN fixture. A single lambda waits about 50 ms, in
 * 5 ms steps that check the stop flag, and then writes 1000 'x' bytes. The lambda is installed
 * either as a fixed-length provider under the announced length or as a chunked provider.
 */
#include "support/endless_body.hpp"

#include <chrono>
#include <string>
#include <thread>

namespace veltrane::test {

void serve_endless_body(httplib::Response& res, std::optional<std::uint64_t> announced_length,
                        const std::atomic<bool>& stop) {
    // `stop` is captured by reference, so the flag must outlive the response. When a provider
    // returns false, httplib aborts the response.
    auto piece = [&stop](httplib::DataSink& sink) {
        static const std::string bytes(1000, 'x');
        for (int i = 0; i < 10; ++i) { // the 50 ms in short steps, so that a stop is seen soon
            if (stop)
                return false; // closes the connection
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return sink.write(bytes.data(), bytes.size());
    };
    if (announced_length)
        res.set_content_provider(
            *announced_length, "application/octet-stream",
            [piece](std::size_t, std::size_t, httplib::DataSink& sink) { return piece(sink); });
    else
        res.set_chunked_content_provider(
            "application/octet-stream",
            [piece](std::size_t, httplib::DataSink& sink) { return piece(sink); });
}

} // namespace veltrane::test
