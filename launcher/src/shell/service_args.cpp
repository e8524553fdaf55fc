#include "shell/services.hpp"

#include <fmt/format.h>

namespace veltrane::shell {

std::optional<std::string> string_arg(const json::Ordered& args, std::string_view key) {
    if (!args.is_object())
        return std::nullopt;
    auto it = args.find(key);
    if (it == args.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

std::optional<std::uint64_t> id_arg(const json::Ordered& args, std::string_view key) {
    if (!args.is_object())
        return std::nullopt;
    auto it = args.find(key);
    if (it == args.end() || !it->is_number_unsigned())
        return std::nullopt;
    return it->get<std::uint64_t>();
}

std::optional<bool> bool_arg(const json::Ordered& args, std::string_view key) {
    if (!args.is_object())
        return std::nullopt;
    auto it = args.find(key);
    if (it == args.end() || !it->is_boolean())
        return std::nullopt;
    return it->get<bool>();
}

CommandResult missing_arg(std::string_view key, std::string_view what) {
    return std::unexpected(fmt::format("invalid args `{}`: expected {}", key, what));
}

} // namespace veltrane::shell
