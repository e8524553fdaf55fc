/*
 * A minimal HTTP server on loopback with a single thread that handles one connection at a time. It
 * reads one request (the head up to the blank line, then a body of Content-Length bytes), records
 * it, asks the script for a reply, waits out any reply delay, writes the status line, headers and
 * body with Connection: close, and closes the socket. The stopping_ flag is checked every 20 ms
 * while idle and every 10 ms during a delay, which lets the destructor end the thread before
 * closing the listening socket. On Windows, small wrappers give Winsock the POSIX names used here.
 */
#include "support/scripted_http_server.hpp"

#include "text/http_status.hpp"

#include <cstdlib>
#include <stdexcept>
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace veltrane::test {
namespace {

#ifdef _WIN32
// Winsock under the POSIX names this file uses. Socket handles are kernel handles, whose values
// fit in an int.
constexpr int MSG_NOSIGNAL = 0;
int poll(pollfd* fds, unsigned long count, int timeout_ms) {
    return ::WSAPoll(fds, count, timeout_ms);
}
int close(int fd) {
    return ::closesocket(static_cast<SOCKET>(fd));
}
int strncasecmp(const char* a, const char* b, std::size_t n) {
    return ::_strnicmp(a, b, n);
}
// WSAStartup runs once per process, on first use, through the static initializer.
bool winsock_started() {
    static const bool started = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}
#else
using ::close;
using ::poll;
bool winsock_started() {
    return true;
}
#endif

// Limits each wait for request bytes, so a client that sends an incomplete request holds the
// single server thread for at most 5 seconds per read.
constexpr int io_timeout_ms = 5000;

// True only when poll reports the socket ready within the limit; errors and time-outs both give
// false.
bool wait_readable(int fd, int timeout_ms) {
    pollfd p{static_cast<decltype(pollfd::fd)>(fd), POLLIN, 0};
    return poll(&p, 1, timeout_ms) > 0;
}

// Reads more bytes into `buffer`; false on end of stream, error or time-out.
bool read_more(int fd, std::string& buffer) {
    if (!wait_readable(fd, io_timeout_ms))
        return false;
    char chunk[4096];
    auto n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0)
        return false;
    buffer.append(chunk, static_cast<std::size_t>(n));
    return true;
}

// Loops over partial sends. MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE, and any failed
// send drops the rest without reporting it.
void write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        auto n = ::send(fd, data.data(), static_cast<int>(data.size()), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Bytes read past the blank line become the start of the body. Without a Content-Length, length
// stays 0 and no further body is awaited.
std::optional<ReceivedRequest> read_request(int fd) {
    std::string buffer;
    std::size_t head_end;
    while ((head_end = buffer.find("\r\n\r\n")) == std::string::npos)
        if (!read_more(fd, buffer))
            return std::nullopt;
    ReceivedRequest r;
    std::string_view head(buffer.data(), head_end);
    auto line_end = head.find("\r\n");
    std::string_view request_line = head.substr(0, line_end);
    auto sp1 = request_line.find(' ');
    // The target lies between the first and last space, so "GET /a HTTP/1.1" gives /a. A line with
    // fewer than two spaces is refused.
    auto sp2 = request_line.rfind(' ');
    if (sp1 == std::string_view::npos || sp2 <= sp1)
        return std::nullopt;
    r.method = request_line.substr(0, sp1);
    r.target = request_line.substr(sp1 + 1, sp2 - sp1 - 1);
    std::size_t length = 0;
    // Each pass takes the line after the previous "\r\n"; on the last line find gives npos, which
    // substr clamps to the end of the head. Lines without a colon are skipped.
    while (line_end != std::string_view::npos) {
        std::size_t start = line_end + 2;
        line_end = head.find("\r\n", start);
        std::string_view line = head.substr(start, line_end - start);
        auto colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ')
            value.remove_prefix(1);
        r.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
        // strncasecmp compares only `colon` characters, so the colon == 14 test is what keeps a
        // shorter name such as "Content" from matching.
        if (strncasecmp(line.data(), "Content-Length", colon) == 0 && colon == 14)
            length = std::strtoull(std::string(value).c_str(), nullptr, 10);
    }
    r.body = buffer.substr(head_end + 4);
    while (r.body.size() < length)
        if (!read_more(fd, r.body))
            return std::nullopt;
    return r;
}

} // namespace

// The name comparison ignores case and requires equal length. The first matching header wins.
std::optional<std::string> ReceivedRequest::header(std::string_view name) const {
    for (const auto& [k, v] : headers)
        if (k.size() == name.size() && strncasecmp(k.data(), name.data(), name.size()) == 0)
            return v;
    return std::nullopt;
}

std::vector<std::string> ReceivedRequest::header_names() const {
    std::vector<std::string> names;
    for (const auto& h : headers)
        names.push_back(h.first);
    return names;
}

ScriptedHttpServer::ScriptedHttpServer(ReplyScript script) : script_(std::move(script)) {
    if (!winsock_started())
        throw std::runtime_error("scripted server: no sockets");
    listen_fd_ = static_cast<int>(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (listen_fd_ < 0 ||
        ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listen_fd_, 16) != 0 ||
        ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error("scripted server: cannot listen on 127.0.0.1");
    port_ = ntohs(addr.sin_port);
    // The thread starts last, after port_ is set and the socket is listening.
    thread_ = std::thread([this] { serve(); });
}

// Joins before closing the listening socket, so serve never polls a closed descriptor. A pending
// reply delay ends within about 10 ms.
ScriptedHttpServer::~ScriptedHttpServer() {
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
    close(listen_fd_);
}

std::vector<ReceivedRequest> ScriptedHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void ScriptedHttpServer::serve() {
    while (!stopping_) {
        if (!wait_readable(listen_fd_, 20))
            continue;
        int fd = static_cast<int>(::accept(listen_fd_, nullptr, nullptr));
        if (fd < 0)
            continue;
        handle(fd);
        close(fd);
    }
}

// The request is recorded before the script runs, so requests() includes it even when the reply is
// delayed or never sent.
void ScriptedHttpServer::handle(int fd) {
    auto request = read_request(fd);
    if (!request)
        return;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(*request);
    }
    ScriptedReply reply = script_(*request);
    for (auto waited = std::chrono::milliseconds(0); waited < reply.delay && !stopping_;
         waited += std::chrono::milliseconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // A stop during the delay drops the reply, and the connection is closed with nothing written.
    if (stopping_)
        return;
    // status_line, when set, replaces the generated status line. claimed_length lets the announced
    // Content-Length differ from the body actually sent.
    std::string out =
        reply.status_line.value_or("HTTP/1.1 " + text::status_text(reply.status)) + "\r\n";
    for (const auto& [k, v] : reply.headers)
        out.append(k).append(": ").append(v).append("\r\n");
    out += "Content-Length: " + std::to_string(reply.claimed_length.value_or(reply.body.size())) +
           "\r\nConnection: close\r\n\r\n" + reply.body;
    write_all(fd, out);
}

} // namespace veltrane::test
