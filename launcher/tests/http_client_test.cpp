/*
 * Runs the HTTP client against local servers. FixtureServer records every request it serves,
 * ScriptedHttpServer replies with hand-written response heads, and on non-Windows builds
 * ReleaseHost serves https signed by a test authority. make_client builds a client, optionally
 * from a list of time limits. send returns a whole response, while send_streamed passes the final
 * response head to one callback and body chunks to another. send_streamed returns the status, or
 * an error with a message and a flag saying whether the head had arrived.
 */
#include "http/http_client.hpp"
#include "support/fixture_server.hpp"
#include "support/scripted_http_server.hpp"
#ifndef _WIN32 // the https host with its test authority: Linux only (windows_left_out.txt)
#include "support/update_release_host.hpp"
#include "support/update_sandbox.hpp"
#endif

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace veltrane::http {
namespace {

using namespace std::chrono_literals;

// The server echoes the body back, and the sorted header names show the client added only
// Content-Length and Host to the one header it was given.
TEST(HttpClient, SendsExactlyTheGivenHeaders) {
    test::FixtureServer fx;
    fx.server().Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.body, "application/json");
    });
    fx.start();
    auto client = make_client();
    ASSERT_TRUE(client);
    auto r = send(*client, {"POST",
                            fx.base_url() + "/echo",
                            {{"Authorization", "Basic eA=="}},
                            std::string(R"({"a":1})")});
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, R"({"a":1})");
    // Looked up in lower case, so header_value finds the server's Content-Type regardless of case.
    EXPECT_EQ(header_value(r->headers, "content-type"), "application/json");
    auto reqs = fx.requests();
    ASSERT_EQ(reqs.size(), 1u);
    std::vector<std::string> names;
    for (const auto& [k, v] : reqs[0].headers)
        names.push_back(k);
    // Sorted because the recorded headers' order is not the order they were sent in.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Authorization", "Content-Length", "Host"}));
}

// An error status such as 404 is a successful response. Only an unreachable port or a URL scheme
// other than http fails.
TEST(HttpClient, AStatusIsAResponseAndNoServerIsAFailure) {
    test::FixtureServer fx;
    fx.server().Get("/missing",
                    [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    fx.start();
    auto client = make_client();
    auto r = send(*client, {"GET", fx.base_url() + "/missing", {}, std::nullopt});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);
    auto none = send(*client, {"GET", "http://127.0.0.1:1/", {}, std::nullopt});
    EXPECT_FALSE(none);
    auto bad = send(*client, {"GET", "file:///etc/passwd", {}, std::nullopt});
    EXPECT_FALSE(bad);
}

#ifndef _WIN32
// A redirect within https is followed, but one leading down to plain http fails before the plain
// server is ever contacted.
TEST(HttpClient, AnHttpsRequestFollowsRedirectsOnlyToHttps) {
    test::TempFolder folder;
    auto certificates = test::make_test_certificates(folder.path());
    // Skips the rest when the test authority could not be made.
    ASSERT_FALSE(certificates.ca_file.empty()) << "openssl could not make the CA";
    test::FixtureServer plain;
    plain.server().Get("/plain", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("plain", "text/plain");
    });
    plain.start();
    test::ReleaseHost secure{certificates};
    secure.start();
    secure.put("/ok", "secure");
    secure.redirect("/hop", secure.url("/ok"));
    secure.redirect("/down", plain.base_url() + "/plain");
    auto client = make_client();
    ASSERT_TRUE(client);
    // Trusts the test authority so the https host's certificate verifies.
    client->ca_file = certificates.ca_file.string();
    Request request;
    // Redirects are followed here only because the request allows up to 10 of them.
    request.max_redirects = 10;
    request.url = secure.url("/hop");
    auto followed = send(*client, request);
    ASSERT_TRUE(followed) << followed.error();
    EXPECT_EQ(followed->body, "secure");
    request.url = secure.url("/down");
    auto refused = send(*client, request);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "refused a redirect from https to http");
    EXPECT_TRUE(plain.requests().empty());
}
#endif

// The body never ends and a byte arrives every 100 ms, so nothing but the whole-request limit can
// stop the transfer.
TEST(HttpClient, TheWholeRequestTimeoutCoversAStreamingBody) {
    test::FixtureServer fx;
    fx.server().Get("/slow", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/octet-stream",
                                         [](size_t, httplib::DataSink& sink) {
                                             sink.write("x", 1);
                                             std::this_thread::sleep_for(100ms);
                                             return true; // never ends by itself
                                         });
    });
    fx.start();
    // The first byte comes at once; 2 s holds it on a busy machine.
    auto client = make_client({2000ms, 2000ms});
    std::size_t chunks = 0;
    auto start = std::chrono::steady_clock::now();
    auto r = send_streamed(*client, {"GET", fx.base_url() + "/slow", {}, std::nullopt},
                           {nullptr, [&](std::string_view) {
                                ++chunks;
                                return true;
                            }});
    EXPECT_FALSE(r);
    // Some chunks arrived before the failure, showing the limit ends a body already in progress,
    // not just a slow start.
    EXPECT_GT(chunks, 0u);
    // A generous upper bound, so only a transfer left running indefinitely fails here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
}

// A long transfer (a game file, an update package) outlives the whole-request limit while data
// moves; it fails when the head is late or the body stops, and says which.
TEST(HttpClient, ALongTransferIsBoundedByItsHeadAndStallLimits) {
    // Setting this at the end lets every held handler return early, so the server's threads can
    // finish when the test does.
    std::atomic<bool> released = false;
    // Sleeps in 10 ms steps until the time is up or release is set.
    auto hold = [&](std::chrono::milliseconds d) {
        for (auto end = std::chrono::steady_clock::now() + d;
             !released && std::chrono::steady_clock::now() < end;)
            std::this_thread::sleep_for(10ms);
    };
    test::FixtureServer fx;
    fx.server().Get("/steady", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/octet-stream",
                                         [&](size_t offset, httplib::DataSink& sink) {
                                             // After 12 one-byte writes at 100 ms each, the body
                                             // ends at about 1.2 s, well past the 700 ms
                                             // whole-request limit.
                                             if (offset == 12) {
                                                 sink.done();
                                                 return true;
                                             }
                                             hold(100ms);
                                             sink.write("x", 1);
                                             return true;
                                         });
    });
    fx.server().Get("/stalls", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/octet-stream",
                                         [&](size_t offset, httplib::DataSink& sink) {
                                             // Sends one byte, then holds far longer than the
                                             // stall limit before the next.
                                             if (offset > 0)
                                                 hold(20s);
                                             sink.write("x", 1);
                                             // Returns false once released, so the provider stops.
                                             return !released;
                                         });
    });
    // Holds before any head is sent, so the failure comes before the head.
    fx.server().Get("/silent", [&](const httplib::Request&, httplib::Response& res) {
        hold(20s);
        res.set_content("late", "text/plain");
    });
    fx.start();
    // The steady body's pauses are a twentieth of the stall limit, and 2 s holds its head on a
    // busy machine; the whole-request limit is shorter than that body.
    auto client = make_client({700ms, 10000ms, 2000ms, 2000ms});
    auto get = [&](const char* path) {
        Request request{"GET", fx.base_url() + path, {}, std::nullopt};
        // Marks the request as a long transfer, so the head and stall limits apply in place of the
        // whole-request limit.
        request.long_transfer = true;
        return send_streamed(*client, request, {});
    };

    auto steady = get("/steady"); // 1.2 s in all
    ASSERT_TRUE(steady) << steady.error().message;
    EXPECT_EQ(*steady, 200);

    auto stalls = get("/stalls");
    ASSERT_FALSE(stalls);
    EXPECT_TRUE(stalls.error().after_head);
    // One byte arrived before the body stopped, and the message reports it.
    EXPECT_EQ(stalls.error().message, "Transfer stalled: no data for 2 s, 1 bytes received");

    auto silent = get("/silent");
    ASSERT_FALSE(silent);
    EXPECT_FALSE(silent.error().after_head);
    EXPECT_EQ(silent.error().message, "Timed out after 2 s waiting for the response head");
    // Released only after all three requests, so the holding handlers can end.
    released = true;
}

// The head handed over is the final response's: the status, headers and length of a followed
// redirect or of an interim reply are left behind; an unfollowed redirect is the response.
TEST(HttpClient, TheHeadIsTheFinalResponsesAcrossRedirectsAndInterimReplies) {
    test::FixtureServer fx;
    // Each redirect carries its own header and the 15-byte body "moved elsewhere", so any leak of
    // the redirect's head into the final one shows in the checks.
    auto redirect_to = [](const char* target) {
        return [target](const httplib::Request&, httplib::Response& res) {
            res.set_header("X-Hop", "1");
            res.set_redirect(target);
            res.set_content("moved elsewhere", "text/plain");
        };
    };
    fx.server().Get("/moved", redirect_to("/sized"));
    fx.server().Get("/moved-to-chunked", redirect_to("/chunked"));
    fx.server().Get("/sized", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("hello", "text/plain");
    });
    fx.server().Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
            sink.write("abc", 3);
            sink.done();
            return true;
        });
    });
    fx.start();
    test::ScriptedHttpServer interim([](const test::ReceivedRequest&) {
        auto r = test::scripted(200, "hello", {{"X-Final", "yes"}});
        // A 103 interim reply with its own Link header comes before the final 200 on the same
        // connection.
        r.status_line = "HTTP/1.1 103 Early Hints\r\nLink: </a.css>; rel=preload\r\n\r\n"
                        "HTTP/1.1 200 OK";
        return r;
    });

    struct Case {
        std::string url;
        long max_redirects;
        long status;
        std::optional<std::uint64_t> length;
        const char* present; // a header of the final response
        const char* absent;  // a header of an earlier one
    };
    // Followed redirect: 200, with "hello"'s length of 5 and without X-Hop. Chunked target: no
    // length, no Location. Redirects not allowed: the 302 itself, with its 15-byte length and
    // Location. Interim reply: skipped, leaving the 200 with X-Final and no Link.
    const Case cases[] = {
        {fx.base_url() + "/moved", 3, 200, 5, "Content-Type", "X-Hop"},
        {fx.base_url() + "/moved-to-chunked", 3, 200, std::nullopt, "Content-Type", "Location"},
        {fx.base_url() + "/moved", 0, 302, 15, "Location", "X-Final"},
        {interim.base_url() + "/", 0, 200, 5, "X-Final", "Link"},
    };
    auto client = make_client();
    for (const auto& c : cases) {
        Request request{"GET", c.url, {}, std::nullopt};
        request.max_redirects = c.max_redirects;
        std::vector<ResponseHead> heads;
        auto status = send_streamed(*client, request,
                                    {[&](const ResponseHead& head) {
                                         heads.push_back(head);
                                         return true;
                                     },
                                     nullptr});
        ASSERT_TRUE(status) << c.url << ": " << status.error().message;
        EXPECT_EQ(*status, c.status) << c.url;
        // Exactly one head is handed over per request, however many responses came before it.
        ASSERT_EQ(heads.size(), 1u) << c.url;
        EXPECT_EQ(heads[0].status, c.status) << c.url;
        EXPECT_EQ(heads[0].content_length, c.length) << c.url;
        EXPECT_TRUE(header_value(heads[0].headers, c.present)) << c.url;
        EXPECT_FALSE(header_value(heads[0].headers, c.absent)) << c.url;
    }
}

// A header line that looks like a status line is a header; a status that is not three digits is
// no response at all.
TEST(HttpClient, AHostileHeadIsReadAsWhatItIs) {
    // /digits sends a status of 4000 nines; any other path gets a 404 with a header whose name
    // starts like a status line.
    test::ScriptedHttpServer server([](const test::ReceivedRequest& request) {
        if (request.path() == "/digits") {
            auto r = test::scripted(404, "gone");
            r.status_line = "HTTP/1.1 " + std::string(4000, '9') + " Not Found";
            return r;
        }
        return test::scripted(404, "gone", {{"X-Before", "1"}, {"HTTP/x", "200"}});
    });
    auto client = make_client();

    std::optional<ResponseHead> head;
    auto status = send_streamed(*client, {"GET", server.base_url() + "/header", {}, std::nullopt},
                                {[&](const ResponseHead& h) {
                                     head = h;
                                     return true;
                                 },
                                 nullptr});
    ASSERT_TRUE(status) << status.error().message;
    EXPECT_EQ(*status, 404);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 404);
    // The length comes from the four-byte body "gone".
    EXPECT_EQ(head->content_length, 4u);
    EXPECT_EQ(header_value(head->headers, "X-Before"), "1");
    // The header named "HTTP/x" is kept as an ordinary header and does not start a new response.
    EXPECT_EQ(header_value(head->headers, "HTTP/x"), "200");

    bool head_seen = false;
    auto digits = send_streamed(*client, {"GET", server.base_url() + "/digits", {}, std::nullopt},
                                {[&](const ResponseHead&) {
                                     head_seen = true;
                                     return true;
                                 },
                                 nullptr});
    // The over-long status fails before any head is handed to the callback.
    ASSERT_FALSE(digits) << *digits;
    EXPECT_FALSE(digits.error().after_head);
    EXPECT_FALSE(head_seen);
}

} // namespace
} // namespace veltrane::http
