#include "shell/services.hpp"

#include <fmt/format.h>

namespace veltrane::shell {
// The page sends objects built by its own script: a key occurs once; the last one is taken if not.
std::optional<std::string> string_arg(const json::Value& args, std::string_view key) {
    const json::Value* v = json::find_last(args, key);
    if (!v || v->kind != json::Kind::string)
        return std::nullopt;
    return v->text;
}

std::optional<std::uint64_t> id_arg(const json::Value& args, std::string_view key) {
    const json::Value* v = json::find_last(args, key);
    if (!v || v->kind != json::Kind::unsigned_integer)
        return std::nullopt;
    return v->unsigned_integer;
}

std::optional<bool> bool_arg(const json::Value& args, std::string_view key) {
    const json::Value* v = json::find_last(args, key);
    if (!v || v->kind != json::Kind::boolean)
        return std::nullopt;
    return v->boolean;
}

CommandResult missing_arg(std::string_view key, std::string_view what) {
    return std::unexpected(fmt::format("invalid args `{}`: expected {}", key, what));
}

} // namespace veltrane::shell
