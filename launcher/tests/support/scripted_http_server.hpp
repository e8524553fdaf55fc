#pragma once
// A raw HTTP/1.1 server on 127.0.0.1 (port chosen by the system) that records each request as it
// arrived on the wire (header order and spelling kept) and answers what its script returns. Every
// reply closes its connection. Stopped and joined by the destructor.

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace veltrane::test {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct ReceivedRequest {
    std::string method;
    std::string target; // path with query, as received
    HeaderList headers; // in the order received
    std::string body;

    std::string path() const { return target.substr(0, target.find('?')); }
    std::optional<std::string> header(std::string_view name) const; // case-insensitive
    std::vector<std::string> header_names() const;
};

struct ScriptedReply {
    int status = 200;
    std::string body;
    HeaderList headers; // besides Content-Length and Connection
    // A Content-Length larger than the body: the connection closes before the body is complete.
    std::optional<std::size_t> claimed_length;
    std::chrono::milliseconds delay{0}; // waits before answering (cut short when stopping)
    // Written as is in place of "HTTP/1.1 <status>": a malformed status line, or interim (1xx)
    // heads ahead of the final status line.
    std::optional<std::string> status_line;
};

inline ScriptedReply scripted(int status, std::string body, HeaderList headers = {}) {
    ScriptedReply r;
    r.status = status;
    r.body = std::move(body);
    r.headers = std::move(headers);
    return r;
}

using ReplyScript = std::function<ScriptedReply(const ReceivedRequest&)>;

class ScriptedHttpServer {
  public:
    explicit ScriptedHttpServer(ReplyScript script);
    ~ScriptedHttpServer();
    ScriptedHttpServer(const ScriptedHttpServer&) = delete;
    ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

    int port() const { return port_; }
    std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::vector<ReceivedRequest> requests() const;

  private:
    ReplyScript script_;
    int listen_fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<ReceivedRequest> requests_;

    void serve();
    void handle(int fd);
};

} // namespace veltrane::test
