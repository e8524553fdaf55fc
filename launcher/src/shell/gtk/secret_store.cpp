// The refresh token in the desktop's secret service (libsecret). Every call is asynchronous with a
// deadline, so a desktop without a secret service fails the call quickly.
#include "shell/gtk/gtk_shell.hpp"

#include <libsecret/secret.h>

namespace veltrane::shell {
namespace {

// After three seconds the pending call is cancelled and reported as "the secret service did not
// answer".
constexpr guint answer_deadline_ms = 3000;
// Load, save and clear all address the single item whose "name" attribute has this value.
constexpr const char* token_name = "refresh_token";

// A static schema with one string attribute, "name". The entry with a null name ends the attribute
// list.
const SecretSchema* token_schema() {
    static const SecretSchema schema = {
        "com.veltrane.launcher.Token",
        SECRET_SCHEMA_NONE,
        {{"name", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &schema;
}

using Operation = SecretOperation;

// One is allocated per call. It passes through libsecret as the callback data, and on_finished
// deletes it. The destructor removes the deadline timer if it has not fired, so the timer cannot
// run on freed memory.
struct PendingSecret {
    std::function<void(SecretResult)> done;
    Operation operation;
    GCancellable* cancellable = g_cancellable_new();
    guint deadline = 0;
    bool late = false;

    ~PendingSecret() {
        if (deadline)
            g_source_remove(deadline);
        g_object_unref(cancellable);
    }
};

// The id is cleared because returning G_SOURCE_REMOVE already removes the source, and the
// destructor must not remove it a second time. Cancelling makes libsecret finish the call, which
// still reaches on_finished with late set.
gboolean on_deadline(gpointer data) {
    auto* pending = static_cast<PendingSecret*>(data);
    pending->deadline = 0;
    pending->late = true;
    g_cancellable_cancel(pending->cancellable);
    return G_SOURCE_REMOVE;
}

// After the deadline, the message libsecret reports (typically a cancellation) is replaced by the
// no-answer text.
std::string failure(const PendingSecret& pending, GError* error) {
    if (pending.late)
        return "the secret service did not answer";
    return error ? error->message : "unknown error";
}

// Takes ownership, so the pending state is freed right after done runs. For a load, no error and a
// null token means no item is stored, which is reported as a successful nullopt. Save and clear
// also report nullopt on success.
void on_finished(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<PendingSecret> pending(static_cast<PendingSecret*>(data));
    GError* error = nullptr;
    switch (pending->operation) {
    case Operation::load: {
        gchar* token = secret_password_lookup_finish(result, &error);
        if (error)
            pending->done(std::unexpected(failure(*pending, error)));
        else
            pending->done(token ? std::optional<std::string>(token) : std::nullopt);
        if (token)
            secret_password_free(token);
        break;
    }
    case Operation::save:
        secret_password_store_finish(result, &error);
        pending->done(error ? SecretResult(std::unexpected(failure(*pending, error)))
                            : SecretResult(std::nullopt));
        break;
    case Operation::clear:
        secret_password_clear_finish(result, &error);
        pending->done(error ? SecretResult(std::unexpected(failure(*pending, error)))
                            : SecretResult(std::nullopt));
        break;
    }
    g_clear_error(&error);
}

} // namespace

void GtkShell::secret(SecretOperation operation, const std::string& token,
                      std::function<void(SecretResult)> done) {
    // The cancellable comes from the member initializer, and the deadline is set next.
    auto* pending = new PendingSecret{std::move(done), operation};
    // The timer starts before the request, so a service that never calls back still ends the call
    // after the deadline.
    pending->deadline = g_timeout_add(answer_deadline_ms, on_deadline, pending);
    switch (operation) {
    case Operation::load:
        // The token argument is used only by save.
        secret_password_lookup(token_schema(), pending->cancellable, on_finished, pending, "name",
                               token_name, nullptr);
        break;
    case Operation::save:
        // The item goes to the default collection under this display label.
        secret_password_store(token_schema(), SECRET_COLLECTION_DEFAULT, "Veltrane refresh token",
                              token.c_str(), pending->cancellable, on_finished, pending, "name",
                              token_name, nullptr);
        break;
    case Operation::clear:
        secret_password_clear(token_schema(), pending->cancellable, on_finished, pending, "name",
                              token_name, nullptr);
        break;
    }
}

} // namespace veltrane::shell
