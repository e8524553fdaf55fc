#pragma once
// A real HTTP server on 127.0.0.1 (port chosen by the system) for tests: routes are set on
// server() before start(); every request is recorded. Stopped and joined by the destructor.

#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace veltrane::test {

struct RecordedRequest {
    std::string method;
    std::string target; // path with query, as received
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

class FixtureServer {
  public:
    FixtureServer();
    ~FixtureServer();
    FixtureServer(const FixtureServer&) = delete;
    FixtureServer& operator=(const FixtureServer&) = delete;

    httplib::Server& server() { return server_; }
    void start(); // binds and serves in a thread
    int port() const { return port_; }
    std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // Every request received so far, once those in flight have been answered (bounded wait).
    std::vector<RecordedRequest> requests() const;

  private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    mutable std::condition_variable recorded_;
    std::size_t started_ = 0;
    std::vector<RecordedRequest> requests_;
};

} // namespace veltrane::test
