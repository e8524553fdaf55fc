/*
 * Answers every request on the launcher's scheme from the embedded page files. The request's path
 * and Range header go to serve_page_request, and the resulting PageResponse becomes a WebKit
 * response whose stream reads the chosen bytes directly from the shared file text. A request with
 * no servable file is finished with a not-found error instead. register_page_scheme passes the
 * shell to WebKit as the handler's data, so the shell must outlive any request the web context can
 * still make on this scheme.
 */
#include "shell/gtk/launcher_scheme.hpp"

#include "shell/file_response.hpp"

#include <libsoup/soup.h>

namespace veltrane::shell {
namespace {

// Destroy function of the GBytes: deleting the heap shared_ptr gives up this stream's share of the
// file text, which may free the text if nothing else holds it.
void free_holder(gpointer data) {
    delete static_cast<std::shared_ptr<const std::string>*>(data);
}

void on_page_request(WebKitURISchemeRequest* request, gpointer data) {
    auto& shell = *static_cast<GtkShell*>(data);
    // A null path is served as "/".
    const char* path = webkit_uri_scheme_request_get_path(request);

    // Only one Range value is read; with no header set or no Range header, the range stays empty
    // and the whole file is served.
    std::optional<std::string> range;
    if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request))
        if (const char* r = soup_message_headers_get_one(headers, "Range"))
            range = r;

    auto response = serve_page_request(*shell.context.page_files, shell_policy(shell),
                                       path ? path : "/", range);
    if (!response) {
        GError* error =
            g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no page file for %s", path ? path : "/");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }

    // The bytes stay in the provider's decoded file; the stream only keeps it alive.
    auto* holder = new std::shared_ptr<const std::string>(response->file);
    // The GBytes points into the file's own buffer without copying: for "bytes=100-149" it would
    // start at offset 100 and cover 50 bytes, and the heap holder keeps the text alive until the
    // stream lets go of the bytes.
    GBytes* bytes = g_bytes_new_with_free_func((*holder)->data() + response->offset,
                                               response->length, free_holder, holder);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);

    WebKitURISchemeResponse* answer =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(response->length));
    g_object_unref(stream);
    webkit_uri_scheme_response_set_status(answer, static_cast<guint>(response->status),
                                          response->reason.c_str());
    // The content type is set on the response as well as carried in the header set applied below.
    if (auto type = response_header(*response, "Content-Type"))
        webkit_uri_scheme_response_set_content_type(answer, type->c_str());
    // This replaces every header of the response: the set carries Content-Type as well.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : response->headers)
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    webkit_uri_scheme_response_set_http_headers(answer, headers); // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, answer);
    g_object_unref(answer);
}

} // namespace

// Recomputed on each request from the context's configured content policy.
PolicySettings shell_policy(const GtkShell& shell) {
    return page_policy(shell.context.content_policy);
}

// No destroy notify is given, so WebKit never frees the shell pointer it passes to
// on_page_request.
void register_page_scheme(GtkShell& shell) {
    webkit_web_context_register_uri_scheme(shell.web_context, page_scheme, on_page_request, &shell,
                                           nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(shell.web_context);
    // Both registrations are needed for the page to behave as a secure origin: without them module
    // scripts, fetch and local storage on this scheme are restricted.
    webkit_security_manager_register_uri_scheme_as_secure(security, page_scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, page_scheme);
}

} // namespace veltrane::shell
