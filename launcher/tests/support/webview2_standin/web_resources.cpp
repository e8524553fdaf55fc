/*
 * Implements web resource requests and responses, their header collections, an iterator over
 * headers, and the deferral that delays a request's answer. Every COM method first logs its
 * interface and method through note, then works on plain vectors of name and value pairs whose
 * names compare case-insensitively. Strings handed to callers are CoTaskMemAlloc copies that the
 * caller frees. WebResourceRequestedArgs counts open deferrals and runs the callback given to
 * when_answered once the last deferral completes.
 */
#include "web_resources.hpp"

namespace veltrane::webview_standin {
namespace {

// Ordinal and case-insensitive, so content-type matches Content-Type; a null name never matches.
bool same_name(const std::wstring& a, const wchar_t* b) {
    return b && CompareStringOrdinal(a.c_str(), -1, b, -1, TRUE) == CSTR_EQUAL;
}

// Fails with E_POINTER on a null destination, or E_OUTOFMEMORY when the copy cannot be allocated.
HRESULT copy_out(const std::wstring& text, LPWSTR* out) {
    if (!out)
        return E_POINTER;
    *out = copy_text(text);
    return *out ? S_OK : E_OUTOFMEMORY;
}

// The value of every header of that name, joined as HTTP joins repeated headers.
std::optional<std::wstring> joined_value(const HeaderList& headers, const wchar_t* name) {
    // Accept: a and accept: b give "a, b"; when nothing matches, the optional stays empty and
    // callers report ERROR_NOT_FOUND.
    std::optional<std::wstring> value;
    for (const auto& [n, v] : headers)
        if (same_name(n, name))
            value = value ? *value + L", " + v : v;
    return value;
}

// Copies, in their order, only the pairs with the given name; GetHeaders iterates over this new
// list.
HeaderList named(const HeaderList& headers, const wchar_t* name) {
    HeaderList out;
    for (const auto& header : headers)
        if (same_name(header.first, name))
            out.push_back(header);
    return out;
}

} // namespace

// The caller frees the result with CoTaskMemFree; copying size + 1 characters includes the
// terminator. Null when the allocation fails.
LPWSTR copy_text(const std::wstring& text) {
    auto* out = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    if (out)
        std::copy(text.c_str(), text.c_str() + text.size() + 1, out);
    return out;
}

// Splits on CRLF; a last line without CRLF is still taken. Each value loses its leading spaces and
// tabs but keeps trailing ones, so "A: 1\r\nB:2" gives (A, 1) and (B, 2).
HeaderList parse_header_lines(const wchar_t* lines) {
    HeaderList headers;
    std::wstring text = lines ? lines : L"";
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(L"\r\n", at);
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring line = text.substr(at, end - at);
        // Steps past the CRLF; after the last line this goes beyond the end and ends the loop.
        at = end + 2;
        std::size_t colon = line.find(L':');
        if (colon == std::wstring::npos) {
            headers.emplace_back(line, L"\x1a(no colon)"); // kept so that the test sees it
            continue;
        }
        std::wstring value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(L" \t"));
        headers.emplace_back(line.substr(0, colon), value);
    }
    return headers;
}

// An exhausted iterator gives ERROR_INVALID_INDEX; otherwise both strings are caller-owned copies.
HRESULT HeaderIterator::GetCurrentHeader(LPWSTR* name, LPWSTR* value) {
    note("ICoreWebView2HttpHeadersCollectionIterator::GetCurrentHeader");
    if (!name || !value)
        return E_POINTER;
    if (at_ >= headers_.size())
        return HRESULT_FROM_WIN32(ERROR_INVALID_INDEX);
    *name = copy_text(headers_[at_].first);
    *value = copy_text(headers_[at_].second);
    return S_OK;
}

HRESULT HeaderIterator::get_HasCurrentHeader(BOOL* has) {
    note("ICoreWebView2HttpHeadersCollectionIterator::get_HasCurrentHeader");
    if (!has)
        return E_POINTER;
    *has = at_ < headers_.size();
    return S_OK;
}

// Stops at one past the last header and reports whether a header is now current; with one header,
// the first MoveNext gives FALSE and every later one does too.
HRESULT HeaderIterator::MoveNext(BOOL* has) {
    note("ICoreWebView2HttpHeadersCollectionIterator::MoveNext");
    if (!has)
        return E_POINTER;
    if (at_ < headers_.size())
        ++at_;
    *has = at_ < headers_.size();
    return S_OK;
}

// Repeated headers come back joined with a comma and a space, as joined_value builds them.
HRESULT RequestHeaders::GetHeader(LPCWSTR name, LPWSTR* value) {
    note("ICoreWebView2HttpRequestHeaders::GetHeader", {{"name", utf8(name)}});
    auto found = joined_value(headers_, name);
    if (!found)
        return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    return copy_out(*found, value);
}

HRESULT RequestHeaders::GetHeaders(LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator** out) {
    note("ICoreWebView2HttpRequestHeaders::GetHeaders", {{"name", utf8(name)}});
    // named builds a fresh list, so the iterator's pairs are separate from headers_.
    return make<HeaderIterator>(session_, named(headers_, name)).copy_to(out);
}

HRESULT RequestHeaders::Contains(LPCWSTR name, BOOL* contains) {
    note("ICoreWebView2HttpRequestHeaders::Contains", {{"name", utf8(name)}});
    if (!contains)
        return E_POINTER;
    *contains = joined_value(headers_, name).has_value();
    return S_OK;
}

// Removes every existing header of that name, in any case, and appends one new pair, so the
// replaced header moves to the end.
HRESULT RequestHeaders::SetHeader(LPCWSTR name, LPCWSTR value) {
    note("ICoreWebView2HttpRequestHeaders::SetHeader",
         {{"name", utf8(name)}, {"value", utf8(value)}});
    if (!name || !value)
        return E_INVALIDARG;
    std::erase_if(headers_, [&](const auto& h) { return same_name(h.first, name); });
    headers_.emplace_back(name, value);
    return S_OK;
}

HRESULT RequestHeaders::RemoveHeader(LPCWSTR name) {
    note("ICoreWebView2HttpRequestHeaders::RemoveHeader", {{"name", utf8(name)}});
    std::erase_if(headers_, [&](const auto& h) { return same_name(h.first, name); });
    return S_OK;
}

HRESULT RequestHeaders::GetIterator(ICoreWebView2HttpHeadersCollectionIterator** out) {
    note("ICoreWebView2HttpRequestHeaders::GetIterator");
    return make<HeaderIterator>(session_, headers_).copy_to(out);
}

// Unlike SetHeader on requests, this never removes anything: repeated appends keep every value,
// and GetHeader joins them.
HRESULT ResponseHeaders::AppendHeader(LPCWSTR name, LPCWSTR value) {
    note("ICoreWebView2HttpResponseHeaders::AppendHeader",
         {{"name", utf8(name)}, {"value", utf8(value)}});
    if (!name || !value)
        return E_INVALIDARG;
    headers_.emplace_back(name, value);
    return S_OK;
}

HRESULT ResponseHeaders::Contains(LPCWSTR name, BOOL* contains) {
    note("ICoreWebView2HttpResponseHeaders::Contains", {{"name", utf8(name)}});
    if (!contains)
        return E_POINTER;
    *contains = joined_value(headers_, name).has_value();
    return S_OK;
}

HRESULT ResponseHeaders::GetHeader(LPCWSTR name, LPWSTR* value) {
    note("ICoreWebView2HttpResponseHeaders::GetHeader", {{"name", utf8(name)}});
    auto found = joined_value(headers_, name);
    if (!found)
        return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    return copy_out(*found, value);
}

HRESULT ResponseHeaders::GetHeaders(LPCWSTR name,
                                    ICoreWebView2HttpHeadersCollectionIterator** out) {
    note("ICoreWebView2HttpResponseHeaders::GetHeaders", {{"name", utf8(name)}});
    return make<HeaderIterator>(session_, named(headers_, name)).copy_to(out);
}

HRESULT ResponseHeaders::GetIterator(ICoreWebView2HttpHeadersCollectionIterator** out) {
    note("ICoreWebView2HttpResponseHeaders::GetIterator");
    return make<HeaderIterator>(session_, headers_).copy_to(out);
}

// The headers live in one RequestHeaders object, so get_Headers hands out the same collection each
// time, and changes made through it show in later calls.
WebResourceRequest::WebResourceRequest(std::shared_ptr<Session> session, std::wstring uri,
                                       std::wstring method, HeaderList headers)
    : ComObject(session), uri_(std::move(uri)), method_(std::move(method)),
      headers_(make<RequestHeaders>(session, std::move(headers))) {}

HRESULT WebResourceRequest::get_Uri(LPWSTR* uri) {
    note("ICoreWebView2WebResourceRequest::get_Uri");
    return copy_out(uri_, uri);
}

HRESULT WebResourceRequest::put_Uri(LPCWSTR uri) {
    note("ICoreWebView2WebResourceRequest::put_Uri", {{"uri", utf8(uri)}});
    // A null uri clears the address to an empty string instead of failing; put_Method and
    // put_ReasonPhrase do the same.
    uri_ = uri ? uri : L"";
    return S_OK;
}

HRESULT WebResourceRequest::get_Method(LPWSTR* method) {
    note("ICoreWebView2WebResourceRequest::get_Method");
    return copy_out(method_, method);
}

HRESULT WebResourceRequest::put_Method(LPCWSTR method) {
    note("ICoreWebView2WebResourceRequest::put_Method", {{"method", utf8(method)}});
    method_ = method ? method : L"";
    return S_OK;
}

HRESULT WebResourceRequest::get_Content(IStream** content) {
    note("ICoreWebView2WebResourceRequest::get_Content");
    if (!content)
        return E_POINTER;
    *content = nullptr; // a GET has no body
    return S_OK;
}

HRESULT WebResourceRequest::get_Headers(ICoreWebView2HttpRequestHeaders** headers) {
    note("ICoreWebView2WebResourceRequest::get_Headers");
    return headers_.copy_to(headers);
}

// content_ takes the given stream as it is, which may be null; status and reason keep their values
// until a put_ call changes them.
WebResourceResponse::WebResourceResponse(std::shared_ptr<Session> session, IStream* content,
                                         int status, std::wstring reason, HeaderList headers)
    : ComObject(session), content_(content), status_(status), reason_(std::move(reason)),
      headers_(make<ResponseHeaders>(session, std::move(headers))) {}

HRESULT WebResourceResponse::get_Content(IStream** content) {
    note("ICoreWebView2WebResourceResponse::get_Content");
    return content_.copy_to(content);
}

HRESULT WebResourceResponse::put_Content(IStream* content) {
    note("ICoreWebView2WebResourceResponse::put_Content");
    content_ = content;
    return S_OK;
}

HRESULT WebResourceResponse::get_Headers(ICoreWebView2HttpResponseHeaders** headers) {
    note("ICoreWebView2WebResourceResponse::get_Headers");
    return headers_.copy_to(headers);
}

HRESULT WebResourceResponse::get_StatusCode(int* status) {
    note("ICoreWebView2WebResourceResponse::get_StatusCode");
    if (!status)
        return E_POINTER;
    *status = status_;
    return S_OK;
}

HRESULT WebResourceResponse::put_StatusCode(int status) {
    note("ICoreWebView2WebResourceResponse::put_StatusCode", {{"status", status}});
    status_ = status;
    return S_OK;
}

HRESULT WebResourceResponse::get_ReasonPhrase(LPWSTR* reason) {
    note("ICoreWebView2WebResourceResponse::get_ReasonPhrase");
    return copy_out(reason_, reason);
}

HRESULT WebResourceResponse::put_ReasonPhrase(LPCWSTR reason) {
    note("ICoreWebView2WebResourceResponse::put_ReasonPhrase", {{"reason", utf8(reason)}});
    reason_ = reason ? reason : L"";
    return S_OK;
}

// The first call runs the completion; any later call returns ERROR_INVALID_STATE without running
// it again. The function is moved out and cleared before it runs, so a completion that re-enters
// finds the deferral already done.
HRESULT Deferral::Complete() {
    note("ICoreWebView2Deferral::Complete");
    if (!completed_)
        return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    auto completed = std::move(completed_);
    completed_ = nullptr;
    completed();
    return S_OK;
}

HRESULT WebResourceRequestedArgs::get_Request(ICoreWebView2WebResourceRequest** request) {
    note("ICoreWebView2WebResourceRequestedEventArgs::get_Request");
    return request_.copy_to(request);
}

HRESULT WebResourceRequestedArgs::get_Response(ICoreWebView2WebResourceResponse** response) {
    note("ICoreWebView2WebResourceRequestedEventArgs::get_Response");
    return response_.copy_to(response);
}

HRESULT WebResourceRequestedArgs::put_Response(ICoreWebView2WebResourceResponse* response) {
    note("ICoreWebView2WebResourceRequestedEventArgs::put_Response");
    response_ = response;
    return S_OK;
}

// Each deferral raises the open count. Its completion lowers the count, and when it reaches zero
// with a stored callback, runs that callback once; the exchange leaves nothing to run twice. The
// lambda holds a reference, so these arguments outlive the handler's own release.
HRESULT WebResourceRequestedArgs::GetDeferral(ICoreWebView2Deferral** deferral) {
    note("ICoreWebView2WebResourceRequestedEventArgs::GetDeferral");
    ++open_deferrals_;
    ComPtr<WebResourceRequestedArgs> self(this);
    return make<Deferral>(session_,
                          [self] {
                              if (--self->open_deferrals_ == 0 && self->then_)
                                  std::exchange(self->then_, nullptr)();
                          })
        .copy_to(deferral);
}

HRESULT WebResourceRequestedArgs::get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) {
    note("ICoreWebView2WebResourceRequestedEventArgs::get_ResourceContext");
    if (!context)
        return E_POINTER;
    *context = context_;
    return S_OK;
}

// With no deferral open the callback runs at once; otherwise it is stored and runs from the
// Complete that closes the last deferral. A later call replaces a callback that is still waiting.
void WebResourceRequestedArgs::when_answered(std::function<void()> then) {
    if (open_deferrals_ == 0)
        then();
    else
        then_ = std::move(then);
}

} // namespace veltrane::webview_standin
