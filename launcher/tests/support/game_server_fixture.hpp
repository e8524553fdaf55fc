#pragma once
// A stand-in game server on 127.0.0.1 that answers the launcher's requests the way the real server
// does (its addresses, authorization rules, reply shapes and error statuses), with accounts,
// sessions and server procedures held in memory. A test may script a fixed reply for one method
// and path instead. Every request is recorded as received.

#include "config/launcher_config.hpp"
#include "support/scripted_http_server.hpp"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace veltrane::test {

struct GameAccount {
    std::string email;
    std::string password;
    std::string username;
    std::string display_name; // left out of the account reply when empty
    std::string id;           // assigned when empty
};

// A server procedure: payload text in, payload text out.
using Procedure = std::function<std::string(const std::string& payload)>;

class GameServerFixture {
  public:
    static constexpr const char* server_key = "defaultkey";

    GameServerFixture();

    std::string base_url() const { return server_->base_url(); }
    std::vector<ReceivedRequest> requests() const { return server_->requests(); }
    // nakama_url is the fixture's address, nakama_key its server key.
    LauncherConfig config() const;

    std::string add_account(GameAccount account); // gives the id
    std::optional<GameAccount> account(const std::string& email) const;
    // A session for the account of `email`: its access token and refresh token.
    std::pair<std::string, std::string> sign_in(const std::string& email);

    // The http key that server procedures accept in Basic authorization or ?http_key=; the same as
    // the server key unless set.
    void set_http_key(std::string key);
    void add_procedure(std::string id, Procedure procedure);
    // Storage objects of the `news` collection: key and value text.
    void add_news(std::string key, std::string value_text);

    // Answers every request with `method` to `path` (query ignored) with `reply`.
    void script(const std::string& method, const std::string& path, ScriptedReply reply);

  private:
    struct State;
    std::shared_ptr<State> state_;
    std::unique_ptr<ScriptedHttpServer> server_;
};

} // namespace veltrane::test
