/*
 * Defines the COM objects for one page-resource exchange: the request a page makes, the response a
 * host builds, their header collections with an iterator over them, a deferral, and the
 * WebResourceRequested event arguments that carry the request and the response. Each object holds
 * the shared Session through ComObject and gives the name that the log shows for its calls. The
 * web view creates a request and its arguments and fires the event to the host's handlers. It then
 * uses when_answered to wait until the handlers and any deferrals they took are finished. Finally
 * it reads the response through snapshot, which does not go through the logged interface.
 */
#pragma once
// A request for a page resource, the response the host gives, their header collections, and the
// event arguments that carry them.

#include "com_object.hpp"
#include "interface_stubs.hpp"

#include <string>
#include <utility>
#include <vector>

namespace veltrane::webview_standin {

using HeaderList = std::vector<std::pair<std::wstring, std::wstring>>;

// "Name: value" lines joined by CR LF, as CreateWebResourceResponse takes them.
HeaderList parse_header_lines(const wchar_t* lines);

// Walks its own HeaderList, which it takes by value, so later changes to the collection it came
// from do not reach an iterator that already exists.
class HeaderIterator final : public ComObject<ICoreWebView2HttpHeadersCollectionIteratorStubs> {
  public:
    HeaderIterator(std::shared_ptr<Session> session, HeaderList headers)
        : ComObject(std::move(session)), headers_(std::move(headers)) {}
    HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR* name, LPWSTR* value) override;
    HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL* has) override;
    HRESULT STDMETHODCALLTYPE MoveNext(BOOL* has) override;

  private:
    std::string interface_name() const override {
        return "ICoreWebView2HttpHeadersCollectionIterator";
    }
    HeaderList headers_;
    // Index in headers_ of the current pair; it starts at the first header.
    std::size_t at_ = 0;
};

// Request headers are kept as a vector of name-value pairs rather than a map, so the order of the
// headers and any repeated names are kept.
class RequestHeaders final : public ComObject<ICoreWebView2HttpRequestHeadersStubs> {
  public:
    RequestHeaders(std::shared_ptr<Session> session, HeaderList headers)
        : ComObject(std::move(session)), headers_(std::move(headers)) {}
    HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override;
    HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR name,
                                         ICoreWebView2HttpHeadersCollectionIterator** out) override;
    HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* contains) override;
    HRESULT STDMETHODCALLTYPE SetHeader(LPCWSTR name, LPCWSTR value) override;
    HRESULT STDMETHODCALLTYPE RemoveHeader(LPCWSTR name) override;
    HRESULT STDMETHODCALLTYPE
    GetIterator(ICoreWebView2HttpHeadersCollectionIterator** out) override;

  private:
    std::string interface_name() const override { return "ICoreWebView2HttpRequestHeaders"; }
    HeaderList headers_;
};

// Unlike the request headers, this collection can only grow, through AppendHeader; there is no way
// to set or remove a header.
class ResponseHeaders final : public ComObject<ICoreWebView2HttpResponseHeadersStubs> {
  public:
    ResponseHeaders(std::shared_ptr<Session> session, HeaderList headers)
        : ComObject(std::move(session)), headers_(std::move(headers)) {}
    HRESULT STDMETHODCALLTYPE AppendHeader(LPCWSTR name, LPCWSTR value) override;
    HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* contains) override;
    HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override;
    HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR name,
                                         ICoreWebView2HttpHeadersCollectionIterator** out) override;
    HRESULT STDMETHODCALLTYPE
    GetIterator(ICoreWebView2HttpHeadersCollectionIterator** out) override;
    // Returns a reference into this object, so it is valid only while the object lives and no
    // header is appended; snapshot copies it at once.
    const HeaderList& list() const { return headers_; }

  private:
    std::string interface_name() const override { return "ICoreWebView2HttpResponseHeaders"; }
    HeaderList headers_;
};

// Holds the URI and method as plain strings and the headers as a separate RequestHeaders COM
// object, built from the HeaderList given to the constructor.
class WebResourceRequest final : public ComObject<ICoreWebView2WebResourceRequestStubs> {
  public:
    WebResourceRequest(std::shared_ptr<Session> session, std::wstring uri, std::wstring method,
                       HeaderList headers);
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
    HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR uri) override;
    HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override;
    HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR method) override;
    HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override;
    HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) override;

  private:
    std::string interface_name() const override { return "ICoreWebView2WebResourceRequest"; }
    std::wstring uri_, method_;
    ComPtr<RequestHeaders> headers_;
};

// Built from a content stream, a status, a reason and a header list that is already split into
// pairs; the host can replace the content, the status and the reason later through the put_
// methods.
class WebResourceResponse final : public ComObject<ICoreWebView2WebResourceResponseStubs> {
  public:
    WebResourceResponse(std::shared_ptr<Session> session, IStream* content, int status,
                        std::wstring reason, HeaderList headers);
    HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override;
    HRESULT STDMETHODCALLTYPE put_Content(IStream* content) override;
    HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders** headers) override;
    HRESULT STDMETHODCALLTYPE get_StatusCode(int* status) override;
    HRESULT STDMETHODCALLTYPE put_StatusCode(int status) override;
    HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* reason) override;
    HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR reason) override;

    // What the response holds, read without calls of its interface (which the log would show as
    // the host's).
    struct Snapshot {
        // This is the response's own stream, not a copy of its bytes, so reading it moves that
        // stream's position for anyone else who reads it.
        ComPtr<IStream> content;
        int status;
        std::wstring reason;
        // A copy of the response headers as they were when snapshot ran.
        HeaderList headers;
    };
    // Builds a value that copies the status, the reason and the headers, so later puts on the
    // response do not change it; only the stream is shared.
    Snapshot snapshot() const { return {content_, status_, reason_, headers_->list()}; }

  private:
    std::string interface_name() const override { return "ICoreWebView2WebResourceResponse"; }
    ComPtr<IStream> content_;
    int status_;
    std::wstring reason_;
    ComPtr<ResponseHeaders> headers_;
};

// Holds the callback that Complete runs; the object that hands out the deferral decides what the
// callback does.
class Deferral final : public ComObject<ICoreWebView2DeferralStubs> {
  public:
    Deferral(std::shared_ptr<Session> session, std::function<void()> completed)
        : ComObject(std::move(session)), completed_(std::move(completed)) {}
    HRESULT STDMETHODCALLTYPE Complete() override;

  private:
    std::string interface_name() const override { return "ICoreWebView2Deferral"; }
    std::function<void()> completed_;
};

// open_deferrals_ counts the deferrals handed out by GetDeferral, and then_ keeps the continuation
// from when_answered, so the web view can wait for asynchronous handlers before it reads
// response_.
class WebResourceRequestedArgs final
    : public ComObject<ICoreWebView2WebResourceRequestedEventArgs2Stubs> {
  public:
    WebResourceRequestedArgs(std::shared_ptr<Session> session, ComPtr<WebResourceRequest> request,
                             COREWEBVIEW2_WEB_RESOURCE_CONTEXT context)
        : ComObject(std::move(session)), request_(std::move(request)), context_(context) {}
    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override;
    HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) override;
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override;
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override;
    HRESULT STDMETHODCALLTYPE
    get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) override;

    // Gives whatever a handler put, which may be null or a response of another implementation;
    // record_response checks both cases.
    ComPtr<ICoreWebView2WebResourceResponse> response() const { return response_; }
    // Runs `then` once the handlers are done with the request: at once, or when the last
    // deferral taken completes.
    void when_answered(std::function<void()> then);

  private:
    std::string interface_name() const override {
        return "ICoreWebView2WebResourceRequestedEventArgs";
    }
    ComPtr<WebResourceRequest> request_;
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT context_;
    // Empty until a handler sets a response through put_Response.
    ComPtr<ICoreWebView2WebResourceResponse> response_;
    // Deferrals taken and not yet completed; while this is above zero, the continuation waits in
    // then_.
    int open_deferrals_ = 0;
    // Continuation stored by when_answered, for when it cannot run at once.
    std::function<void()> then_;
};

} // namespace veltrane::webview_standin
