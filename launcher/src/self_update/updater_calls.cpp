/*
 * Serves the page's updater commands, each running as a task on the slow lane. "check" stores a
 * newer offer in the update table and answers its rid with the versions, date and notes. download,
 * install and download_and_install claim that rid, work on its offer and package, then release or
 * forget it. Each path calls the reply once: on a spawn failure, on bad arguments, or when the
 * task ends. A started installer makes the handle be forgotten and the app asked to exit.
 */
#include "self_update/updater_calls.hpp"

#include "dispatch/command_entry.hpp"
#include "runtime/tasks.hpp"
#include "self_update/self_update.hpp"
#include "json/record.hpp"
#include "json/write.hpp"

#include <optional>

namespace veltrane {
namespace {

using namespace self_update;

struct HandleArgs {
    std::uint64_t rid = 0;
    std::optional<std::uint64_t> on_event; // the page's progress channel
};

const json::Record<HandleArgs>& handle_args_record() {
    using json::field;
    static const json::Record<HandleArgs> r{
        "struct UpdateHandleArgs",
        {field("rid", &HandleArgs::rid),
         field("onEvent", &HandleArgs::on_event, json::Presence::optional_or_null)}};
    return r;
}

json::Ordered handle_to_ordered(std::uint64_t rid, const UpdaterSettings& settings,
                                const ReleaseOffer& offer) {
    json::Ordered h = json::Ordered::object();
    h["rid"] = rid;
    h["currentVersion"] = settings.current_version;
    h["version"] = offer.version_text;
    // A missing date or missing notes is sent as JSON null rather than left out.
    h["date"] = offer.pub_date ? json::Ordered(*offer.pub_date) : json::Ordered(nullptr);
    h["body"] = offer.notes ? json::Ordered(*offer.notes) : json::Ordered(nullptr);
    return h;
}

ProgressSink progress_sink(const HandleArgs& args, const AppHandle& app) {
    // Without a channel id or a callback, the sink is empty and progress is not reported.
    if (!args.on_event || !app.call_back)
        return {};
    // The callback and the channel id are copied into the sink, so it does not refer to `args` or
    // `app` after this returns.
    return [call_back = app.call_back, id = *args.on_event](const std::string& event) {
        call_back(id, event);
    };
}

void run_check(const UpdaterSettings& settings, UpdateTable& table, const ReplySink& reply) {
    auto offer = check_for_update(settings);
    if (!offer)
        return reply(std::unexpected(offer.error()));
    if (!*offer)
        return reply(reply_null());
    // The table keeps its own copy of the offer; the reply is built from the same offer.
    auto rid = add_update(table, **offer);
    reply(reply_json(handle_to_ordered(rid, settings, **offer)));
}

void run_download(const UpdaterSettings& settings, UpdateTable& table, const HandleArgs& args,
                  const ReplySink& reply, const AppHandle& app) {
    auto pending = claim_update(table, args.rid);
    if (!pending)
        return reply(std::unexpected(pending.error()));
    auto package = download_verified_package(settings, pending->offer, progress_sink(args, app));
    if (!package) {
        release_update(table, args.rid, pending->package); // an earlier verified package stays
        return reply(std::unexpected(package.error()));
    }
    // The new package replaces the one held; release_update discards the older one when its folder
    // differs.
    release_update(table, args.rid, *package);
    reply(reply_null());
}

// Starts the installer from `package` and ends the launcher; the handle is used up either way.
void finish_install(const UpdaterSettings& settings, UpdateTable& table, std::uint64_t rid,
                    const PendingUpdate& pending, const DownloadedPackage& package,
                    const ReplySink& reply, const AppHandle& app) {
    // An earlier package that a new download superseded is removed before installing.
    if (pending.package && pending.package->folder != package.folder)
        discard_package(*pending.package);
    auto installed = install_package(settings, pending.offer, package);
    if (!installed) {
        // On failure the package just used is removed and the handle is released empty, so a retry
        // must download again.
        discard_package(package);
        release_update(table, rid, std::nullopt);
        return reply(std::unexpected(installed.error()));
    }
    // Forgotten, not released, so the package the installer runs from is not discarded.
    forget_update(table, rid);
    if (app.exit)
        app.exit(0);
    reply(reply_null());
}

void run_install(const UpdaterSettings& settings, UpdateTable& table, const HandleArgs& args,
                 const ReplySink& reply, const AppHandle& app) {
    auto pending = claim_update(table, args.rid);
    if (!pending)
        return reply(std::unexpected(pending.error()));
    // The claim is released even on this failure, so the handle can still be downloaded
    // afterwards.
    if (!pending->package) {
        release_update(table, args.rid, std::nullopt);
        return reply(std::unexpected("The update has not been downloaded yet"));
    }
    finish_install(settings, table, args.rid, *pending, *pending->package, reply, app);
}

void run_download_and_install(const UpdaterSettings& settings, UpdateTable& table,
                              const HandleArgs& args, const ReplySink& reply,
                              const AppHandle& app) {
    auto pending = claim_update(table, args.rid);
    if (!pending)
        return reply(std::unexpected(pending.error()));
    auto package = download_verified_package(settings, pending->offer, progress_sink(args, app));
    if (!package) {
        release_update(table, args.rid, pending->package);
        return reply(std::unexpected(package.error()));
    }
    finish_install(settings, table, args.rid, *pending, *package, reply, app);
}

UpdateTable& process_update_table() {
    // A function-local static, built on first use and shared by every call in the process.
    static UpdateTable table; // the update handles of this launcher process
    return table;
}

} // namespace

void handle_updater_call_with(const UpdaterSettings& settings, UpdateTable& table,
                              std::string_view command, const json::Value& args, ReplySink reply,
                              std::shared_ptr<const AppHandle> app) {
    std::string name(command);
    if (name == "check") {
        // The reply is held by a shared_ptr, so it can still be called here when the spawn fails
        // after the task captured it.
        auto shared = std::make_shared<ReplySink>(std::move(reply));
        if (auto started =
                runtime::spawn(runtime::Lane::slow,
                               [settings, &table, shared] { run_check(settings, table, *shared); });
            !started)
            (*shared)(std::unexpected(started.error()));
        return;
    }
    // Unknown commands are refused before their arguments are read.
    if (name != "download" && name != "install" && name != "download_and_install") {
        reply(std::unexpected("plugin:updater|" + name + " is not supported"));
        return;
    }
    // Only the handle commands read arguments; "check" ignores them.
    auto parsed = json::read_record(args, handle_args_record());
    if (!parsed) {
        reply(std::unexpected("Invalid arguments for plugin:updater|" + name + ": " +
                              parsed.error()));
        return;
    }
    auto shared = std::make_shared<ReplySink>(std::move(reply));
    auto started = runtime::spawn(
        runtime::Lane::slow, [settings, &table, name, a = *parsed, shared, app = std::move(app)] {
            // A null app is replaced by an empty AppHandle, whose empty callbacks make the
            // progress and exit steps skip.
            static const AppHandle no_app;
            const AppHandle& handle = app ? *app : no_app;
            const ReplySink& reply = *shared;
            if (name == "download")
                run_download(settings, table, a, reply, handle);
            else if (name == "install")
                run_install(settings, table, a, reply, handle);
            else
                run_download_and_install(settings, table, a, reply, handle);
        });
    if (!started)
        (*shared)(std::unexpected(started.error()));
}

void handle_updater_call(const UpdaterSettings& settings, std::string_view command,
                         const json::Value& args, ReplySink reply,
                         std::shared_ptr<const AppHandle> app) {
    handle_updater_call_with(settings, process_update_table(), command, args, std::move(reply),
                             std::move(app));
}

} // namespace veltrane
