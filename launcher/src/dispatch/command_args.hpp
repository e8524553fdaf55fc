#pragma once
// Reading the arguments of a page call from its argument object, with the bridge's failure texts:
// the launcher's commands read them strictly, the shell's services by kind.

#include "dispatch/page_call.hpp"
#include "json/record.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <tuple>

namespace veltrane {

// "invalid args `{key}` for command `{command}`: {reason}"
std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason);

// The argument value under `key`: none when it is absent. The page sends objects built by its own
// script: a key occurs once; the last one is taken if not.
const json::Value* argument(const json::Value& args, std::string_view key);
const json::Value* argument(const PageCall& call, std::string_view key);

std::expected<std::string, std::string> required_text(const PageCall& call, std::string_view key);
std::expected<std::optional<std::string>, std::string> optional_text(const PageCall& call,
                                                                     std::string_view key);
std::expected<std::optional<std::uint32_t>, std::string> optional_u32(const PageCall& call,
                                                                      std::string_view key);

// The services' readers: the value when present with the right kind; none otherwise.
std::optional<std::string> string_arg(const json::Value& args, std::string_view key);
std::optional<std::uint64_t> id_arg(const json::Value& args, std::string_view key);
std::optional<bool> bool_arg(const json::Value& args, std::string_view key);
// The services' failure for an argument that is absent or of another kind:
// "invalid args `{key}`: expected {what}".
CommandResult missing_arg(std::string_view key, std::string_view what);

// A required argument read by a record reader (`read` gets the JSON value).
template <class T, class Read>
std::expected<T, std::string> required_with(const PageCall& call, std::string_view key, Read read) {
    const json::Value* v = argument(call, key);
    if (!v)
        return std::unexpected(invalid_args(
            key, call.name, fmt::format("command {} missing required key {}", call.name, key)));
    auto r = read(*v);
    if (!r)
        return std::unexpected(invalid_args(key, call.name, r.error()));
    return std::move(*r);
}

// One argument of a command, read from the call with the texts above.
template <class T> struct Arg {
    std::function<std::expected<T, std::string>(const PageCall&)> read;
};

Arg<std::string> text_arg(std::string_view key);
Arg<std::optional<std::string>> optional_text_arg(std::string_view key);
Arg<std::uint32_t> u32_arg(std::string_view key);
Arg<std::optional<std::uint32_t>> optional_u32_arg(std::string_view key);
// A required argument read by a record reader (`read` gets the JSON value).
template <class T, class Read> Arg<T> record_arg(std::string_view key, Read read) {
    return {[key, read](const PageCall& call) { return required_with<T>(call, key, read); }};
}

// Every argument in the order given; the first one that fails is the answer.
template <class... T>
std::expected<std::tuple<T...>, std::string> read_args(const PageCall& call,
                                                       const Arg<T>&... args) {
    std::optional<std::string> failure;
    auto one = [&]<class U>(const Arg<U>& arg) -> U {
        if (failure)
            return U{};
        auto r = arg.read(call);
        if (!r) {
            failure = std::move(r.error());
            return U{};
        }
        return std::move(*r);
    };
    std::tuple<T...> values{one(args)...}; // a braced list is read left to right
    if (failure)
        return std::unexpected(std::move(*failure));
    return values;
}

// A command body that takes its arguments as values: the arguments are read first, and the body
// runs only when every one of them could be read.
template <class Body, class... T>
std::function<CommandResult(const PageCall&)> taking(Body body, Arg<T>... args) {
    return [body = std::move(body), ... args = std::move(args)](const PageCall& call) {
        auto values = read_args(call, args...);
        if (!values)
            return CommandResult(std::unexpected(std::move(values.error())));
        return CommandResult(std::apply(body, std::move(*values)));
    };
}

} // namespace veltrane
