/*
 * Reads page-call arguments in two ways. The strict readers wrap every failure in invalid_args
 * with the key and command name. string_arg, id_arg and bool_arg only answer none and leave the
 * caller to answer with missing_arg. All of them find the key through argument, and the Arg
 * builders wrap the strict readers for read_args and taking.
 */
#include "dispatch/command_args.hpp"

namespace veltrane {

// Example: key id, command launch and reason "expected a number" give "invalid args `id` for
// command `launch`: expected a number".
std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason) {
    return fmt::format("invalid args `{}` for command `{}`: {}", key, command, reason);
}

const json::Value* argument(const json::Value& args, std::string_view key) {
    return json::find_last(args, key);
}

const json::Value* argument(const PageCall& call, std::string_view key) {
    return argument(call.args, key);
}

std::optional<std::string> string_arg(const json::Value& args, std::string_view key) {
    const json::Value* v = argument(args, key);
    if (!v || v->kind != json::Kind::string)
        return std::nullopt;
    return v->text;
}

// Only the unsigned_integer kind is taken, so a value of any other kind, such as a string of
// digits, gives none, the same as an absent key.
std::optional<std::uint64_t> id_arg(const json::Value& args, std::string_view key) {
    const json::Value* v = argument(args, key);
    if (!v || v->kind != json::Kind::unsigned_integer)
        return std::nullopt;
    return v->unsigned_integer;
}

std::optional<bool> bool_arg(const json::Value& args, std::string_view key) {
    const json::Value* v = argument(args, key);
    if (!v || v->kind != json::Kind::boolean)
        return std::nullopt;
    return v->boolean;
}

// Unlike invalid_args, the text names no command: missing_arg("id", "an integer") gives "invalid
// args `id`: expected an integer".
CommandResult missing_arg(std::string_view key, std::string_view what) {
    return std::unexpected(fmt::format("invalid args `{}`: expected {}", key, what));
}

std::expected<std::string, std::string> required_text(const PageCall& call, std::string_view key) {
    return required_with<std::string>(
        call, key, [](const json::Value& v) { return json::read_as<std::string>(v); });
}

namespace {

// An optional argument: absent or null is none; any other value must read as a `T`.
template <class T>
std::expected<std::optional<T>, std::string> optional_as(const PageCall& call,
                                                         std::string_view key) {
    // null counts as absent. A value of the wrong kind is a failure here, not none as in
    // string_arg.
    const json::Value* v = argument(call, key);
    if (!v || v->kind == json::Kind::null)
        return std::optional<T>{};
    auto r = json::read_as<T>(*v);
    if (!r)
        return std::unexpected(invalid_args(key, call.name, r.error()));
    return std::optional<T>{std::move(*r)};
}

} // namespace

std::expected<std::optional<std::string>, std::string> optional_text(const PageCall& call,
                                                                     std::string_view key) {
    return optional_as<std::string>(call, key);
}

std::expected<std::optional<std::uint32_t>, std::string> optional_u32(const PageCall& call,
                                                                      std::string_view key) {
    return optional_as<std::uint32_t>(call, key);
}

// The lambda captures the view, not a copy, so the key's characters must outlive the returned Arg;
// a string literal does.
Arg<std::string> text_arg(std::string_view key) {
    return {[key](const PageCall& call) { return required_text(call, key); }};
}

Arg<std::optional<std::string>> optional_text_arg(std::string_view key) {
    return {[key](const PageCall& call) { return optional_text(call, key); }};
}

Arg<std::uint32_t> u32_arg(std::string_view key) {
    return record_arg<std::uint32_t>(
        key, [](const json::Value& v) { return json::read_as<std::uint32_t>(v); });
}

Arg<std::optional<std::uint32_t>> optional_u32_arg(std::string_view key) {
    return {[key](const PageCall& call) { return optional_u32(call, key); }};
}

} // namespace veltrane
