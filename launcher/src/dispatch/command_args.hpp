#pragma once
// Reading the arguments of a page call from its argument object, with the bridge's failure texts:
// the launcher's commands read them strictly, the shell's services by kind.

#include "dispatch/page_call.hpp"
#include "json/record.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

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

} // namespace veltrane
