/*
 * Wraps an httplib server on loopback. A pre-routing hook counts each request as it starts and
 * then passes it on to the routes, and the logger records the request once its answer is written.
 * requests() waits until the recorded count catches up with the started count, so a test also sees
 * requests whose replies were still being written.
 */
#include "support/fixture_server.hpp"

#include <chrono>

namespace veltrane::test {

FixtureServer::FixtureServer() {
    // A 1 second keep-alive and 5 second read and write limits stop idle or stuck client
    // connections from holding the server's threads for long.
    server_.set_keep_alive_timeout(1);
    server_.set_read_timeout(5, 0);
    server_.set_write_timeout(5, 0);
    server_.set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
        std::lock_guard lock(mutex_);
        ++started_;
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // The logger runs once the answer is written: requests() waits for requests still in flight.
    server_.set_logger([this](const httplib::Request& req, const httplib::Response&) {
        RecordedRequest r;
        r.method = req.method;
        r.target = req.target;
        // The connection-address entries that httplib stores among the headers are left out, so
        // they never appear among the recorded headers.
        for (const auto& [k, v] : req.headers)
            if (k != "REMOTE_ADDR" && k != "REMOTE_PORT" && k != "LOCAL_ADDR" && k != "LOCAL_PORT")
                r.headers.emplace_back(k, v);
        r.body = req.body;
        std::lock_guard lock(mutex_);
        requests_.push_back(std::move(r));
        recorded_.notify_all();
    });
}

void FixtureServer::start() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Spins until listen_after_bind is running, so a request sent right after start() finds the
    // server accepting.
    while (!server_.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FixtureServer::~FixtureServer() {
    server_.stop();
    if (thread_.joinable())
        thread_.join();
}

std::vector<RecordedRequest> FixtureServer::requests() const {
    std::unique_lock lock(mutex_);
    // After 30 seconds it gives up and returns whatever has been recorded so far, even if some
    // requests are still unanswered.
    recorded_.wait_for(lock, std::chrono::seconds(30),
                       [this] { return requests_.size() >= started_; });
    return requests_;
}

} // namespace veltrane::test
