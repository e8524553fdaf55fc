// plugin:store|*: the page's key-value store files in the application data folder.
#include "shell/page_reply.hpp"
#include "shell/services.hpp"

#include <fmt/format.h>

namespace veltrane::shell {
namespace {

std::optional<std::uint64_t> loaded_store(const Shell& shell, const std::filesystem::path& file) {
    for (const auto& [rid, store] : shell.stores)
        if (store.file == file)
            return rid;
    return std::nullopt;
}

std::expected<std::filesystem::path, std::string> resolve(const Shell& shell,
                                                          const json::Ordered& args) {
    auto path = string_arg(args, "path");
    if (!path)
        return std::unexpected(std::string("invalid args `path`: expected a string"));
    auto folder = app_data_folder(shell.context.identifier);
    if (!folder)
        return std::unexpected(std::string("the application data folder cannot be found"));
    return store_file_path(*folder, *path);
}

json::Ordered pair(json::Ordered value, bool found) {
    json::Ordered a = json::Ordered::array();
    a.push_back(std::move(value));
    a.push_back(found);
    return a;
}

// Applies a change and writes the file; the change is undone when the file cannot be written,
// so the page never sees a value that is not on disk.
CommandResult change(PageStore& store, const std::function<void(json::Ordered&)>& edit,
                     const json::Ordered& answer) {
    json::Ordered before = store.entries;
    edit(store.entries);
    if (auto saved = save_page_store(store); !saved) {
        store.entries = std::move(before);
        return std::unexpected(saved.error());
    }
    return reply_value(answer);
}

} // namespace

void handle_store_call(Shell& shell, std::string_view command, const json::Ordered& args,
                       const ReplySink& reply) {
    const std::string key = "plugin:store|" + std::string(command);

    if (command == "load" || command == "get_store") {
        auto file = resolve(shell, args);
        if (!file)
            return reply(std::unexpected(file.error()));
        if (auto rid = loaded_store(shell, *file))
            return reply(reply_value(*rid));
        if (command == "get_store")
            return reply(reply_none());
        auto store = load_page_store(*file);
        if (!store)
            return reply(std::unexpected(store.error()));
        std::uint64_t rid = shell.next_store_id++;
        shell.stores.emplace(rid, std::move(*store));
        return reply(reply_value(rid));
    }

    auto rid = id_arg(args, "rid");
    if (!rid)
        return reply(missing_arg("rid", "a store resource id"));
    auto it = shell.stores.find(*rid);
    if (it == shell.stores.end())
        return reply(std::unexpected(fmt::format("store resource {} not found", *rid)));
    PageStore& store = it->second;
    auto& entries = store.entries;

    if (command == "get" || command == "has" || command == "set" || command == "delete") {
        auto name = string_arg(args, "key");
        if (!name)
            return reply(missing_arg("key", "a string"));
        auto found = entries.find(*name);
        if (command == "get")
            return reply(
                reply_value(found == entries.end() ? pair(nullptr, false) : pair(*found, true)));
        if (command == "has")
            return reply(reply_value(found != entries.end()));
        if (command == "delete") {
            if (found == entries.end())
                return reply(reply_value(false));
            return reply(change(
                store, [&](json::Ordered& e) { e.erase(*name); }, true));
        }
        auto value = args.find("value");
        json::Ordered v = value == args.end() ? json::Ordered(nullptr) : *value;
        return reply(change(
            store, [&](json::Ordered& e) { e[*name] = v; }, nullptr));
    }
    if (command == "keys" || command == "values" || command == "entries") {
        json::Ordered out = json::Ordered::array();
        for (auto e = entries.begin(); e != entries.end(); ++e) {
            if (command == "keys")
                out.push_back(e.key());
            else if (command == "values")
                out.push_back(e.value());
            else
                out.push_back(json::Ordered::array({e.key(), e.value()}));
        }
        return reply(reply_value(out));
    }
    if (command == "length")
        return reply(reply_value(entries.size()));
    if (command == "clear" || command == "reset")
        return reply(change(
            store, [](json::Ordered& e) { e = json::Ordered::object(); }, nullptr));
    if (command == "save") {
        if (auto saved = save_page_store(store); !saved)
            return reply(std::unexpected(saved.error()));
        return reply(reply_none());
    }
    if (command == "reload") {
        auto fresh = load_page_store(store.file);
        if (!fresh)
            return reply(std::unexpected(fresh.error()));
        store = std::move(*fresh);
        return reply(reply_none());
    }
    reply(not_supported(key));
}

} // namespace veltrane::shell
