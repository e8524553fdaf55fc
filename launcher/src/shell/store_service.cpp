// plugin:store|*: the page's key-value store files in the application data folder.
#include "shell/services.hpp"

#include <fmt/format.h>

namespace veltrane::shell {
namespace {

// A linear scan by exact path equality that returns the resource id of the store whose file
// matches.
std::optional<std::uint64_t> loaded_store(const Shell& shell, const std::filesystem::path& file) {
    for (const auto& [rid, store] : shell.stores)
        if (store.file == file)
            return rid;
    return std::nullopt;
}

std::expected<std::filesystem::path, std::string> resolve(const Shell& shell,
                                                          const json::Value& args) {
    auto path = string_arg(args, "path");
    if (!path)
        return std::unexpected(missing_arg("path", "a string").error());
    auto folder = app_data_folder(shell.context.identifier);
    if (!folder)
        return std::unexpected(std::string("the application data folder cannot be found"));
    // The name goes through store_file_path, so absolute paths and ".." are refused before any
    // file is touched.
    return store_file_path(*folder, *path);
}

// Builds the two-element array [value, found] that get answers with, for example [null, false] for
// a missing key.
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
    // A full copy of the entries is kept so that a failed save can restore exactly the previous
    // object.
    json::Ordered before = store.entries;
    edit(store.entries);
    if (auto saved = save_page_store(store); !saved) {
        store.entries = std::move(before);
        return std::unexpected(saved.error());
    }
    return reply_json(answer);
}

// load gives the store of a path, reading the file when it is not loaded yet; get_store only
// looks among the loaded ones.
ServiceHandler open_store(bool read_file) {
    // Both variants first reuse a store that is already loaded for the same file, so repeated
    // loads return the same rid instead of making a second copy.
    return [read_file](Shell& shell, const json::Value& args, const ReplySink& reply) {
        auto file = resolve(shell, args);
        if (!file)
            return reply(std::unexpected(file.error()));
        if (auto rid = loaded_store(shell, *file))
            return reply(reply_json(*rid));
        // get_store answers null for a file that is not loaded yet and never reads the disk.
        if (!read_file)
            return reply(reply_null());
        auto store = load_page_store(*file);
        if (!store)
            return reply(std::unexpected(store.error()));
        // Resource ids count up from 1 and are not reused, and a store is registered only after a
        // successful read.
        std::uint64_t rid = shell.next_store_id++;
        shell.stores.emplace(rid, std::move(*store));
        reply(reply_json(rid));
    };
}

// A command on a loaded store, named by its resource id.
using StoreCommand = std::function<CommandResult(PageStore& store, const json::Value& args)>;

ServiceHandler on_store(StoreCommand command) {
    return [command = std::move(command)](Shell& shell, const json::Value& args,
                                          const ReplySink& reply) {
        // Every store command needs a numeric rid, and an unknown id fails with an error that
        // names it.
        auto rid = id_arg(args, "rid");
        if (!rid)
            return reply(missing_arg("rid", "a store resource id"));
        auto it = shell.stores.find(*rid);
        if (it == shell.stores.end())
            return reply(std::unexpected(fmt::format("store resource {} not found", *rid)));
        // The command works on the stored object in place, so its edits stay in the shell's map.
        reply(command(it->second, args));
    };
}

// A command on one key of a loaded store.
using KeyCommand = CommandResult (*)(PageStore& store, const std::string& name,
                                     const json::Value& args);

ServiceHandler on_key(KeyCommand command) {
    return on_store([command](PageStore& store, const json::Value& args) -> CommandResult {
        auto name = string_arg(args, "key");
        if (!name)
            return missing_arg("key", "a string");
        return command(store, *name, args);
    });
}

CommandResult get(PageStore& store, const std::string& name, const json::Value&) {
    auto found = store.entries.find(name);
    // Answers [value, true] when the key is present and [null, false] otherwise, so the page can
    // tell a stored null from a missing key.
    return reply_json(found == store.entries.end() ? pair(nullptr, false) : pair(*found, true));
}

CommandResult has(PageStore& store, const std::string& name, const json::Value&) {
    return reply_json(store.entries.contains(name));
}

CommandResult set(PageStore& store, const std::string& name, const json::Value& args) {
    const json::Value* value = json::find_last(args, "value");
    // An absent value is stored as null rather than refused.
    json::Ordered v = value ? json::to_ordered(*value) : json::Ordered(nullptr);
    return change(
        store, [&](json::Ordered& e) { e[name] = v; }, nullptr);
}

CommandResult remove(PageStore& store, const std::string& name, const json::Value&) {
    // Deleting a missing key writes nothing and answers false, while a real removal answers true
    // after the save.
    if (!store.entries.contains(name))
        return reply_json(false);
    return change(
        store, [&](json::Ordered& e) { e.erase(name); }, true);
}

enum class Listing { keys, values, entries };

// One factory serves keys, values and entries, where entries are [key, value] pairs, all in the
// store's iteration order.
StoreCommand list(Listing what) {
    return [what](PageStore& store, const json::Value&) {
        json::Ordered out = json::Ordered::array();
        for (auto e = store.entries.begin(); e != store.entries.end(); ++e) {
            if (what == Listing::keys)
                out.push_back(e.key());
            else if (what == Listing::values)
                out.push_back(e.value());
            else
                out.push_back(json::Ordered::array({e.key(), e.value()}));
        }
        return reply_json(out);
    };
}

CommandResult length(PageStore& store, const json::Value&) {
    return reply_json(store.entries.size());
}

CommandResult clear(PageStore& store, const json::Value&) {
    // Both "clear" and "reset" lead here: the store becomes an empty object and the file is
    // rewritten as one.
    return change(
        store, [](json::Ordered& e) { e = json::Ordered::object(); }, nullptr);
}

// Rewrites the file from the entries in memory, while set, delete and clear already save on their
// own.
CommandResult save(PageStore& store, const json::Value&) {
    if (auto saved = save_page_store(store); !saved)
        return std::unexpected(saved.error());
    return reply_null();
}

CommandResult reload(PageStore& store, const json::Value&) {
    // Replaces the store in memory with the file's contents; on a read or parse error the loaded
    // entries stay as they were.
    auto fresh = load_page_store(store.file);
    if (!fresh)
        return std::unexpected(fresh.error());
    // A file deleted in the meantime reloads as an empty store, because load_page_store treats a
    // missing file as empty.
    store = std::move(*fresh);
    return reply_null();
}

} // namespace

std::vector<ServiceEntry> store_service_entries() {
    // Every entry names the store service as its requirement.
    const auto needs = Service::store;
    return {{"store|load", needs, open_store(true)},
            {"store|get_store", needs, open_store(false)},
            {"store|get", needs, on_key(get)},
            {"store|has", needs, on_key(has)},
            {"store|set", needs, on_key(set)},
            {"store|delete", needs, on_key(remove)},
            {"store|keys", needs, on_store(list(Listing::keys))},
            {"store|values", needs, on_store(list(Listing::values))},
            {"store|entries", needs, on_store(list(Listing::entries))},
            {"store|length", needs, on_store(length)},
            {"store|clear", needs, on_store(clear)},
            {"store|reset", needs, on_store(clear)},
            {"store|save", needs, on_store(save)},
            {"store|reload", needs, on_store(reload)}};
}

} // namespace veltrane::shell
