/*
 * Emulates the game server's HTTP API on top of a ScriptedHttpServer, with every request passing
 * through State::answer. That method first looks for a scripted reply for the method and path,
 * then dispatches to email sign-in, account read and update, session refresh, logout, procedure
 * calls and news listing, and falls back to a 404. Accounts, tokens, procedures and news all live
 * in one State behind a mutex, shared by the server's handler and the test-facing methods. Errors
 * carry a JSON body with a numeric code and a message, and 401 errors add a Bearer challenge
 * header.
 */
#include "support/game_server_fixture.hpp"

#include <cctype>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sodium.h>

namespace veltrane::test {

using nlohmann::json;

// Held through a shared_ptr so that the server's handler keeps it alive. Every member is read and
// changed under `mutex`, either in answer or in the public methods.
struct GameServerFixture::State {
    std::mutex mutex;
    // Starts equal to the server key, and set_http_key replaces it. Only procedure calls check it.
    std::string http_key = server_key;
    std::vector<GameAccount> accounts;
    std::map<std::string, std::string> sessions;       // access token -> user id
    std::map<std::string, std::string> refresh_tokens; // refresh token -> user id
    std::map<std::string, Procedure> procedures;
    std::vector<std::pair<std::string, std::string>> news;
    std::map<std::string, ScriptedReply> scripts; // "METHOD path"
    // Each issued token pair and each generated account id takes the next number from this
    // counter.
    int next_id = 1;

    ScriptedReply answer(const ReceivedRequest& r);
    std::pair<std::string, std::string> issue(const std::string& user_id);
    GameAccount* by_email(const std::string& email);
    GameAccount* by_id(const std::string& id);
    const std::string* session_user(const ReceivedRequest& r);
};

namespace {

ScriptedReply reply_json(int status, const json& body) {
    return scripted(status, body.dump(), {{"Content-Type", "application/json"}});
}

// Sends the text unchanged under a JSON content type. Used for procedure output that is already
// meant to be the reply body.
ScriptedReply reply_raw(int status, const std::string& body) {
    return scripted(status, body, {{"Content-Type", "application/json"}});
}

// Builds the error shape every refusal uses: the given status, a JSON body of code and message,
// and for 401 also a Www-Authenticate Bearer challenge.
ScriptedReply gateway_error(int status, int code, const std::string& message) {
    auto reply = reply_json(status, {{"code", code}, {"message", message}});
    if (status == 401)
        reply.headers.emplace_back("Www-Authenticate", "Bearer realm=\"game\"");
    return reply;
}

// The buffer is sized for the largest decoded length plus some slack. Malformed input gives an
// empty string, which basic_user then reads as an empty user name, and that later fails the key
// comparison.
std::string base64_decode(std::string_view text) {
    std::string out(text.size() / 4 * 3 + 3, '\0');
    std::size_t n = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                          text.size(), nullptr, &n, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
        return {};
    out.resize(n);
    return out;
}

// The user-name half of a Basic authorization; none for any other scheme.
std::optional<std::string> basic_user(const ReceivedRequest& r) {
    auto auth = r.header("Authorization");
    if (!auth || !auth->starts_with("Basic "))
        return std::nullopt;
    // Skips the six characters of "Basic " before decoding.
    std::string decoded = base64_decode(auth->substr(6));
    // Takes everything before the first colon; with no colon, the whole decoded text is the user
    // name.
    return decoded.substr(0, decoded.find(':'));
}

std::string percent_decode(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Only a complete %XX with two hex digits is decoded; a lone or malformed '%' is kept
        // literally, and '+' becomes a space. For example, "a%40b+c" decodes to "a@b c".
        if (s[i] == '%' && i + 2 < s.size() &&
            std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += s[i] == '+' ? ' ' : s[i];
        }
    }
    return out;
}

// Splits the text after the first '?' on '&' and then on the first '=', decoding both sides. A
// name without '=' maps to an empty value, and a repeated name keeps its last value. For example,
// "?create=false&username=a%20b" gives create "false" and username "a b".
std::map<std::string, std::string> query_of(const std::string& target) {
    std::map<std::string, std::string> params;
    auto q = target.find('?');
    if (q == std::string::npos)
        return params;
    std::string_view rest = std::string_view(target).substr(q + 1);
    while (!rest.empty()) {
        auto amp = rest.find('&');
        std::string_view pair = rest.substr(0, amp);
        auto eq = pair.find('=');
        params[percent_decode(pair.substr(0, eq))] =
            eq == std::string_view::npos ? "" : percent_decode(pair.substr(eq + 1));
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
    }
    return params;
}

// Parses without throwing. Invalid text and any JSON that is not an object, such as an array, give
// none.
std::optional<json> json_object(const std::string& body) {
    json doc = json::parse(body, nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        return std::nullopt;
    return doc;
}

// A missing or non-string member reads as empty, so the validation below treats it like empty
// input.
std::string text_member(const json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace

// Adds a fresh access and refresh pair without removing older ones, so earlier tokens for the user
// stay valid. With next_id at 3, it issues session-3 and refresh-3.
std::pair<std::string, std::string> GameServerFixture::State::issue(const std::string& user_id) {
    int n = next_id++;
    std::string token = "session-" + std::to_string(n);
    std::string refresh = "refresh-" + std::to_string(n);
    sessions[token] = user_id;
    refresh_tokens[refresh] = user_id;
    return {token, refresh};
}

GameAccount* GameServerFixture::State::by_email(const std::string& email) {
    for (auto& a : accounts)
        if (a.email == email)
            return &a;
    return nullptr;
}

GameAccount* GameServerFixture::State::by_id(const std::string& id) {
    for (auto& a : accounts)
        if (a.id == id)
            return &a;
    return nullptr;
}

// Only a Bearer token that is a live key in `sessions` counts; substr(7) drops the "Bearer "
// prefix.
const std::string* GameServerFixture::State::session_user(const ReceivedRequest& r) {
    auto auth = r.header("Authorization");
    if (!auth || !auth->starts_with("Bearer "))
        return nullptr;
    auto it = sessions.find(auth->substr(7));
    return it == sessions.end() ? nullptr : &it->second;
}

// Holds the lock for the whole request, so replies are worked out one at a time and a test's
// changes never interleave with one.
ScriptedReply GameServerFixture::State::answer(const ReceivedRequest& r) {
    std::lock_guard lock(mutex);
    const std::string path = r.path();
    // A scripted reply overrides all built-in behaviour. The key uses the path without its query.
    if (auto it = scripts.find(r.method + " " + path); it != scripts.end())
        return it->second;
    auto query = query_of(r.target);

    // Sign-in and refresh need the server key as the Basic user name. A missing or non-Basic
    // header and a wrong key both get 401 with code 16, but with different messages.
    auto server_key_refusal = [&]() -> std::optional<ScriptedReply> {
        auto user = basic_user(r);
        if (!user)
            return gateway_error(401, 16, "Server key required");
        if (*user != server_key)
            return gateway_error(401, 16, "Server key invalid");
        return std::nullopt;
    };

    if (r.method == "POST" && path == "/v2/account/authenticate/email") {
        if (auto refused = server_key_refusal())
            return *refused;
        auto body = json_object(r.body);
        if (!body)
            return gateway_error(400, 3, "Unable to read request body");
        std::string email = text_member(*body, "email");
        std::string password = text_member(*body, "password");
        if (email.size() < 10 || email.find('@') == std::string::npos)
            return gateway_error(400, 3, "Invalid email address format.");
        if (password.size() < 8)
            return gateway_error(400, 3, "Password must be at least 8 characters long.");
        // For a known email only the password matters; the create and username parameters are not
        // looked at.
        if (GameAccount* a = by_email(email)) {
            if (a->password != password)
                return gateway_error(401, 16, "Invalid credentials.");
            auto [token, refresh] = issue(a->id);
            return reply_json(200, {{"token", token}, {"refresh_token", refresh}});
        }
        // A missing `create` counts as true: only create=false refuses an unknown address.
        if (query.count("create") && query["create"] == "false")
            return gateway_error(404, 5, "User account not found.");
        // Without ?username=, the name is "user" followed by the whole email. A clash with any
        // existing username answers 409 and creates nothing.
        std::string username = query.count("username") ? query["username"] : "user" + email;
        for (const auto& a : accounts)
            if (a.username == username)
                return gateway_error(409, 6, "Username is already in use.");
        // The id takes a number before issue takes the next one, so with next_id at 4 the new
        // account is user-4 and its tokens are session-5 and refresh-5.
        accounts.push_back({email, password, username, "", "user-" + std::to_string(next_id++)});
        auto [token, refresh] = issue(accounts.back().id);
        return reply_json(200, {{"created", true}, {"token", token}, {"refresh_token", refresh}});
    }

    // Both methods need a live Bearer session. GET describes the account, and PUT changes only
    // display_name.
    if (path == "/v2/account" && (r.method == "GET" || r.method == "PUT")) {
        const std::string* user_id = session_user(r);
        if (!user_id)
            return gateway_error(401, 16, "Auth token invalid");
        GameAccount* a = by_id(*user_id);
        if (!a)
            return gateway_error(404, 5, "User account not found.");
        if (r.method == "PUT") {
            auto body = json_object(r.body);
            if (!body)
                return gateway_error(400, 3, "Unable to read request body");
            // A display_name that is present but not a string clears the name to empty, and an
            // empty name is then left out of the GET reply.
            if (body->contains("display_name"))
                a->display_name = text_member(*body, "display_name");
            return reply_json(200, json::object());
        }
        json user = {{"id", a->id},
                     {"username", a->username},
                     {"lang_tag", "en"},
                     {"metadata", "{}"},
                     {"create_time", "2024-05-01T10:00:00Z"}};
        if (!a->display_name.empty())
            user["display_name"] = a->display_name;
        // metadata and wallet are sent as JSON text inside strings, not as nested objects.
        return reply_json(200, {{"user", user}, {"wallet", "{}"}, {"email", a->email}});
    }

    // The refresh token that was presented is not removed, so it can be used again; each use adds
    // a new pair.
    if (r.method == "POST" && path == "/v2/account/session/refresh") {
        if (auto refused = server_key_refusal())
            return *refused;
        auto body = json_object(r.body);
        if (!body)
            return gateway_error(400, 3, "Unable to read request body");
        std::string token = text_member(*body, "token");
        if (token.empty())
            return gateway_error(400, 3, "Refresh token is required.");
        auto it = refresh_tokens.find(token);
        if (it == refresh_tokens.end())
            return gateway_error(401, 16, "Refresh token invalid or expired.");
        auto [access, refresh] = issue(it->second);
        return reply_json(200, {{"token", access}, {"refresh_token", refresh}});
    }

    if (r.method == "POST" && path == "/v2/session/logout") {
        const std::string* user_id = session_user(r);
        if (!user_id)
            return gateway_error(401, 16, "Auth token invalid");
        std::string user = *user_id;
        // The header is known to be present here because session_user has just matched it.
        sessions.erase(r.header("Authorization")->substr(7));
        // The refresh token ends only when it is named; an empty one stays valid.
        auto body = json_object(r.body);
        // A missing or unreadable body reads as an empty token. The token is erased only when it
        // belongs to the same user; an unknown token or another user's token is ignored, and the
        // reply is still 200.
        std::string refresh = body ? text_member(*body, "refresh_token") : std::string();
        if (auto it = refresh_tokens.find(refresh);
            it != refresh_tokens.end() && it->second == user)
            refresh_tokens.erase(it);
        return reply_json(200, json::object());
    }

    if (r.method == "POST" && path.starts_with("/v2/rpc/")) {
        // A ?http_key= parameter, when present, decides alone, even over a valid session.
        // Otherwise a Basic user name must equal the http key, and only without either does a
        // Bearer session authorise. For example, a valid session plus a wrong ?http_key= is
        // refused.
        bool authorised = session_user(r) != nullptr;
        if (query.count("http_key"))
            authorised = query["http_key"] == http_key;
        else if (auto user = basic_user(r))
            authorised = *user == http_key;
        if (!authorised)
            return gateway_error(401, 16, "HTTP key invalid");
        std::string payload;
        // With ?unwrap, the body itself is the payload. Otherwise the body must be a JSON string
        // whose value is the payload, so a body of "\"{}\"" gives the payload {}.
        if (query.count("unwrap")) {
            payload = r.body;
        } else {
            json doc = json::parse(r.body, nullptr, false);
            if (doc.is_discarded() || !doc.is_string())
                return gateway_error(400, 3, "Unable to read request body");
            payload = doc.get<std::string>();
        }
        // The procedure id is the path after "/v2/rpc/". Because this lookup follows the
        // authorisation and body checks, a bad body sent to an unknown id answers 400 rather than
        // 404.
        auto it = procedures.find(path.substr(8));
        if (it == procedures.end())
            return gateway_error(404, 5, "RPC function not found");
        // Raw behaviour answers the procedure's text as it is; otherwise it is wrapped.
        if (query.count("unwrap"))
            return reply_raw(200, it->second(payload));
        // The procedure's text is returned as a JSON string member named payload.
        return reply_json(200, {{"payload", it->second(payload)}});
    }

    if (r.method == "GET" && path == "/v2/storage/news") {
        // Storage is listed for a session only: the server key is refused like a bad token.
        if (!session_user(r))
            return gateway_error(401, 16, "Auth token invalid");
        // Non-numeric text becomes 0 through atoi, which fails the range check. For example,
        // limit=101 answers 400, and limit=5 returns the first five items in the order they were
        // added.
        int limit = query.count("limit") ? std::atoi(query["limit"].c_str()) : 100;
        if (limit < 1 || limit > 100)
            return gateway_error(400, 3, "Invalid limit - limit must be between 1 and 100.");
        json objects = json::array();
        for (std::size_t i = 0; i < news.size() && static_cast<int>(i) < limit; ++i)
            objects.push_back({{"collection", "news"},
                               {"key", news[i].first},
                               {"user_id", "00000000-0000-0000-0000-000000000000"},
                               {"value", news[i].second},
                               {"version", "v1"},
                               {"permission_read", 2}});
        // With no items the reply is an empty JSON object, with no objects member at all.
        return reply_json(200, objects.empty() ? json::object() : json{{"objects", objects}});
    }

    return gateway_error(404, 5, "Not Found");
}

// The handler holds its own copy of the shared State, so the state stays alive for as long as the
// server can call it.
GameServerFixture::GameServerFixture() : state_(std::make_shared<State>()) {
    server_ = std::make_unique<ScriptedHttpServer>(
        [state = state_](const ReceivedRequest& r) { return state->answer(r); });
}

LauncherConfig GameServerFixture::config() const {
    LauncherConfig c;
    c.nakama_url = base_url();
    c.nakama_key = server_key;
    return c;
}

// Fills in a missing id from the shared counter and a missing username as "user" plus the id. For
// example, with next_id at 1 an empty id becomes user-1 and the username becomes useruser-1.
// Emails and usernames are stored as given, without the clash check that sign-up applies.
std::string GameServerFixture::add_account(GameAccount account) {
    std::lock_guard lock(state_->mutex);
    if (account.id.empty())
        account.id = "user-" + std::to_string(state_->next_id++);
    if (account.username.empty())
        account.username = "user" + account.id;
    state_->accounts.push_back(account);
    return account.id;
}

// Returns a copy, so later changes made through requests do not show in it.
std::optional<GameAccount> GameServerFixture::account(const std::string& email) const {
    std::lock_guard lock(state_->mutex);
    if (GameAccount* a = state_->by_email(email))
        return *a;
    return std::nullopt;
}

// Issues a new token pair without any HTTP request. The email must belong to an account, because
// by_email's result is dereferenced directly.
std::pair<std::string, std::string> GameServerFixture::sign_in(const std::string& email) {
    std::lock_guard lock(state_->mutex);
    return state_->issue(state_->by_email(email)->id);
}

void GameServerFixture::set_http_key(std::string key) {
    std::lock_guard lock(state_->mutex);
    state_->http_key = std::move(key);
}

void GameServerFixture::add_procedure(std::string id, Procedure procedure) {
    std::lock_guard lock(state_->mutex);
    state_->procedures[std::move(id)] = std::move(procedure);
}

void GameServerFixture::add_news(std::string key, std::string value_text) {
    std::lock_guard lock(state_->mutex);
    state_->news.emplace_back(std::move(key), std::move(value_text));
}

// A second script for the same method and path replaces the first.
void GameServerFixture::script(const std::string& method, const std::string& path,
                               ScriptedReply reply) {
    std::lock_guard lock(state_->mutex);
    state_->scripts[method + " " + path] = std::move(reply);
}

} // namespace veltrane::test
