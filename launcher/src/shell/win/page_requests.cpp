// The page files on the shell's plain-http origin: every request under it is answered from the
// embedded files by the core's page-file responses (content types, policy, fallbacks, ranges);
// nothing reaches the network.
#include "shell/file_response.hpp"
#include "shell/win/win_shell.hpp"

#include <shlwapi.h>

namespace veltrane::shell {
namespace {

// The path of an address on the origin, without query or fragment.
std::string request_path(const std::string& uri, const std::string& origin) {
    std::string path = uri.substr(std::min(uri.size(), origin.size()));
    path = path.substr(0, path.find_first_of("?#"));
    return path.empty() ? "/" : path;
}

// Reads the Range header text for serve_page_request, which receives it unparsed; when the headers
// cannot be read or there is no Range header, the result is nullopt.
std::optional<std::string> range_of(ICoreWebView2WebResourceRequest* request) {
    Com<ICoreWebView2HttpRequestHeaders> headers;
    if (FAILED(request->get_Headers(headers.put())) || !headers)
        return std::nullopt;
    BOOL has = FALSE;
    if (FAILED(headers->Contains(L"Range", &has)) || !has)
        return std::nullopt;
    LPWSTR value = nullptr;
    if (FAILED(headers->GetHeader(L"Range", &value)) || !value)
        return std::nullopt;
    return take_co_string(value);
}

Com<ICoreWebView2WebResourceResponse> answer(WinShell& shell, const std::string& uri,
                                             const std::optional<std::string>& range) {
    Com<ICoreWebView2WebResourceResponse> out;
    // An address that is not a page address of the origin gets an empty 404 here, so it is never
    // fetched.
    if (!is_page_address(uri, shell.origin)) {
        shell.environment->CreateWebResourceResponse(nullptr, 404, L"Not Found", L"", out.put());
        return out;
    }
    auto response =
        serve_page_request(*shell.context.page_files, page_policy(shell.context.content_policy),
                           request_path(uri, shell.origin), range);
    // A path for which the page files give no response is also answered with an empty 404.
    if (!response) {
        shell.environment->CreateWebResourceResponse(nullptr, 404, L"Not Found", L"", out.put());
        return out;
    }
    // WebView2 takes the headers as one block of "Name: value" lines joined by CRLF with no
    // trailing CRLF, e.g. "Content-Type: text/html\r\nContent-Length: 5".
    std::string headers;
    for (const auto& [name, value] : response->headers) {
        if (!headers.empty())
            headers += "\r\n";
        headers.append(name).append(": ").append(value);
    }
    // The body is the slice of the embedded file from offset for length bytes, which covers range
    // replies; SHCreateMemStream copies those bytes into the stream.
    Com<IStream> body;
    *body.put() =
        SHCreateMemStream(reinterpret_cast<const BYTE*>(
                              response->file ? response->file->data() + response->offset : ""),
                          static_cast<UINT>(response->length));
    // The status, reason and headers of the page response are passed through, widened to UTF-16.
    shell.environment->CreateWebResourceResponse(body.get(), response->status,
                                                 widen(response->reason).c_str(),
                                                 widen(headers).c_str(), out.put());
    return out;
}

} // namespace

void serve_page_files(WinShell& shell) {
    shell.web_view->AddWebResourceRequestedFilter(widen(shell.origin + "/*").c_str(),
                                                  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    EventRegistrationToken token;
    shell.web_view->add_WebResourceRequested(
        Handler<ICoreWebView2WebResourceRequestedEventHandler>::make(
            IID_ICoreWebView2WebResourceRequestedEventHandler,
            [&shell](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
                Com<ICoreWebView2WebResourceRequest> request;
                // Without a request, or without an environment to build responses, the handler
                // sets no response and the runtime goes on with the request itself.
                if (FAILED(args->get_Request(request.put())) || !request || !shell.environment)
                    return S_OK;
                LPWSTR uri = nullptr;
                request->get_Uri(&uri);
                auto response = answer(shell, take_co_string(uri), range_of(request.get()));
                // If creating the response failed, out stays empty and no response is set.
                if (response)
                    args->put_Response(response.get());
                return S_OK;
            })
            .get(),
        &token);
}

} // namespace veltrane::shell
