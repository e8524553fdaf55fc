#include "dispatch/command_args.hpp"

namespace veltrane {

std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason) {
    return fmt::format("invalid args `{}` for command `{}`: {}", key, command, reason);
}

const json::Value* argument(const PageCall& call, std::string_view key) {
    // The page sends objects built by its own script: a key occurs once; take the last if not.
    return json::find_last(call.args, key);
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

} // namespace veltrane
