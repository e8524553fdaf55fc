/*
 * Tests a group that runs HTTP transfers on a loop the caller drives. `add` starts a transfer only
 * while the group has room under its limit, `perform` advances transfers and runs each one's end
 * handler as it finishes, and `wait` blocks until there is activity, a timeout or a `wake` from
 * another thread. A local server answers `/held` only once released, and also serves a large body
 * and a 404. `drive` alternates `perform` and `wait` until a condition holds. The tests check that
 * a transfer leaves the group before its end handler runs, and that a removed transfer never
 * reports.
 */
#include "http/transfer_group.hpp"
#include "support/fixture_server.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

namespace veltrane::http {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A server whose "/held" answers only once released (bounded by a minute), beside quick answers.
struct Served {
    // Polled every 5 ms by the `/held` handler; the test sets it once `/held` may answer, and the
    // destructor sets it so a handler still waiting returns instead of polling for up to a minute.
    std::atomic<bool> released = false;
    test::FixtureServer fx;

    Served() {
        fx.server().Get("/held", [this](const httplib::Request&, httplib::Response& res) {
            // The minute cap bounds a handler that is never released.
            for (auto end = Clock::now() + 60s; !released && Clock::now() < end;)
                std::this_thread::sleep_for(5ms);
            res.set_content("late", "text/plain");
        });
        fx.server().Get("/big", [](const httplib::Request&, httplib::Response& res) {
            // 300000 bytes is far more than the 16 KiB piece size chosen in the first test, so the
            // body has to arrive in many pieces.
            res.set_content(std::string(300000, 'b'), "application/octet-stream");
        });
        fx.server().Get("/missing",
                        [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        fx.start();
    }
    ~Served() { released = true; }
    Request get(const char* path) const { return {"GET", fx.base_url() + path, {}, std::nullopt}; }
};

// Drives the group until `done` holds (bounded: longer than a request's own limit).
template <class Done> bool drive(TransferGroup& group, Done done) {
    // Returns false when `done` never holds, so the test fails its ASSERT instead of hanging.
    for (auto end = Clock::now() + 60s; Clock::now() < end;) {
        group.perform();
        if (done())
            return true;
        group.wait(100ms);
    }
    return false;
}

TEST(TransferGroup, RunsAtMostItsLimitAndReportsEachEndAsItHappens) {
    Served served;
    auto client = make_client();
    // Two transfers at once; the second argument caps each body piece at 16 KiB, which the test
    // checks through `largest_piece`.
    auto group = TransferGroup::create(2, std::size_t{16} * 1024);
    ASSERT_TRUE(group) << group.error();

    std::map<std::string, std::expected<long, Failure>> ended;
    std::vector<std::string> order;
    std::size_t room_seen_by_first_end = 0;
    std::size_t big_bytes = 0, largest_piece = 0;
    auto on_end = [&](const std::string& name) {
        // `name` is captured by value because the outer lambda's parameter is gone by the time the
        // transfer ends.
        return [&, name](std::expected<long, Failure> outcome) {
            // Only the first end records `running()`: `held` and `big` ran, and `big` is already
            // out of the group, so 2 - 1 = 1.
            if (order.empty())
                room_seen_by_first_end = group->running();
            order.push_back(name);
            ended.emplace(name, std::move(outcome));
        };
    };

    auto held = group->add(*client, served.get("/held"), {}, on_end("held"));
    ASSERT_TRUE(held);
    // Returning true from the piece handler keeps the body coming; every piece is counted and the
    // largest is kept.
    StreamHandlers count{nullptr, [&](std::string_view piece) {
                             big_bytes += piece.size();
                             largest_piece = std::max(largest_piece, piece.size());
                             return true;
                         }};
    ASSERT_TRUE(group->add(*client, served.get("/big"), count, on_end("big")));
    // `held` and `big` now fill the limit of 2.
    EXPECT_FALSE(group->has_room());
    // Adding beyond the limit is refused with an internal error, and that handler never runs:
    // "refused" is absent from `order` at the end.
    auto refused = group->add(*client, served.get("/missing"), {}, on_end("refused"));
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().internal);

    // `held` stays blocked, so only `big` can end here.
    ASSERT_TRUE(drive(*group, [&] { return ended.contains("big"); }));
    EXPECT_EQ(room_seen_by_first_end, 1u); // out of the group before its end handler runs
    EXPECT_EQ(*ended.at("big"), 200);
    EXPECT_EQ(big_bytes, 300000u);
    EXPECT_LE(largest_piece, 16u * 1024);

    // The room left is taken again; a status is a response; a handler's refusal stops its own.
    ASSERT_TRUE(group->add(*client, served.get("/missing"), {}, on_end("missing")));
    ASSERT_TRUE(drive(*group, [&] { return ended.contains("missing"); }));
    EXPECT_EQ(*ended.at("missing"), 404);
    // A piece handler that returns false on its first piece ends the transfer with a stopped
    // failure.
    ASSERT_TRUE(group->add(*client, served.get("/big"),
                           {nullptr, [](std::string_view) { return false; }}, on_end("refusing")));
    ASSERT_TRUE(drive(*group, [&] { return ended.contains("refusing"); }));
    ASSERT_FALSE(ended.at("refusing"));
    EXPECT_TRUE(ended.at("refusing").error().stopped);
    EXPECT_EQ(ended.at("refusing").error().message, "aborted by handler");

    // A removed transfer never reports; removing it twice changes nothing.
    group->remove(*held);
    // The second `remove` of the same id must be a no-op.
    group->remove(*held);
    EXPECT_EQ(group->running(), 0u);
    // Releasing the server after removal and then running `perform` shows that `held` never
    // reports.
    served.released = true;
    group->perform();
    EXPECT_EQ(order, (std::vector<std::string>{"big", "missing", "refusing"}));
}

TEST(TransferGroup, AnEndHandlerMayStopTheOthers) {
    Served served;
    auto client = make_client();
    // Room for all four: three held transfers plus `/missing`.
    auto group = TransferGroup::create(4);
    ASSERT_TRUE(group);
    std::vector<TransferId> held;
    held.reserve(3);
    std::vector<std::string> ended;
    for (int i = 0; i < 3; ++i)
        held.push_back(
            *group->add(*client, served.get("/held"), {}, [&](auto) { ended.push_back("held"); }));
    // `/missing` ends first because the others are blocked, and its end handler removes the three
    // held transfers from inside the group's own reporting.
    ASSERT_TRUE(group->add(*client, served.get("/missing"), {}, [&](auto) {
        ended.push_back("missing");
        for (auto id : held)
            group->remove(id);
    }));
    // `running()` reaches 0 only through those removals.
    ASSERT_TRUE(drive(*group, [&] { return group->running() == 0; }));
    // Released only after the removals; none of the held handlers may report.
    served.released = true;
    EXPECT_EQ(ended, (std::vector<std::string>{"missing"}));
}

TEST(TransferGroup, AWakeFromAnotherThreadEndsTheWait) {
    auto group = TransferGroup::create(1);
    ASSERT_TRUE(group);
    // The waker fires after 50 ms; a `wait` that ignored it would block for the full 30 s, well
    // past the 20 s bound checked below.
    std::thread waker([&] {
        std::this_thread::sleep_for(50ms);
        group->wake();
    });
    auto start = Clock::now();
    group->wait(30s);
    waker.join();
    EXPECT_LT(Clock::now() - start, 20s);
}

} // namespace
} // namespace veltrane::http
