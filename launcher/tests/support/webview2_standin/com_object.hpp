#pragma once
// Reference counting and QueryInterface for the stand-in's objects, over the IID constants of
// WebView2.h, and a small owning pointer (there is no WRL with mingw-w64).

#include "session.hpp"

#include <WebView2.h>

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

namespace veltrane::webview_standin {

std::string iid_text(REFIID id);

template <class T> class ComPtr {
  public:
    ComPtr() = default;
    ComPtr(T* p) : p_(p) {
        if (p_)
            p_->AddRef();
    }
    ComPtr(const ComPtr& o) : ComPtr(o.p_) {}
    ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    ComPtr& operator=(ComPtr o) {
        std::swap(p_, o.p_);
        return *this;
    }
    ~ComPtr() {
        if (p_)
            p_->Release();
    }
    // Takes over a reference the caller already holds.
    static ComPtr adopt(T* p) {
        ComPtr r;
        r.p_ = p;
        return r;
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // Hands a new reference to an out parameter of T or of an interface T derives from.
    template <class I = T> HRESULT copy_to(I** out) const {
        if (!out)
            return E_POINTER;
        *out = p_;
        if (p_)
            p_->AddRef();
        return S_OK;
    }

  private:
    T* p_ = nullptr;
};

// One object answering every interface of its stubs' chain. Made with one reference, which
// make() hands to a ComPtr.
template <class Stubs> class ComObject : public Stubs {
  public:
    explicit ComObject(std::shared_ptr<Session> session) : session_(std::move(session)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        bool known = IsEqualIID(id, IID_IUnknown);
        for (const IID* chain_id : Stubs::interface_ids)
            known = known || IsEqualIID(id, *chain_id);
        if (!known) {
            session_->record({{"call", interface_name() + "::QueryInterface"},
                              {"iid", iid_text(id)},
                              {"result", "E_NOINTERFACE"}});
            return E_NOINTERFACE;
        }
        *out = static_cast<Stubs*>(this);
        this->AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

  protected:
    virtual ~ComObject() = default;
    virtual std::string interface_name() const = 0;
    void unimplemented(const char* method) override {
        session_->record({{"call", method}, {"result", "E_NOTIMPL"}});
    }
    // The call of one served method, with its arguments.
    void note(const char* method, nlohmann::json arguments = nlohmann::json::object()) {
        arguments["call"] = method;
        session_->record(std::move(arguments));
    }

    std::shared_ptr<Session> session_;

  private:
    std::atomic<ULONG> references_{1};
};

template <class T, class... Args> ComPtr<T> make(Args&&... args) {
    return ComPtr<T>::adopt(new T(std::forward<Args>(args)...));
}

// The handlers of one event, in the order they were added.
template <class Handler> class EventHandlers {
  public:
    HRESULT add(Session& session, Handler* handler, EventRegistrationToken* token) {
        if (!handler || !token)
            return E_POINTER;
        token->value = session.next_token();
        list_.emplace_back(token->value, ComPtr<Handler>(handler));
        return S_OK;
    }
    HRESULT remove(EventRegistrationToken token) {
        std::erase_if(list_, [&](const auto& entry) { return entry.first == token.value; });
        return S_OK;
    }
    bool empty() const { return list_.empty(); }
    // Every handler sees the same arguments; one added or removed meanwhile does not change this
    // round.
    template <class Sender, class Args> std::size_t fire(Sender* sender, Args* args) {
        auto round = list_;
        for (auto& [token, handler] : round)
            handler->Invoke(sender, args);
        return round.size();
    }

  private:
    std::vector<std::pair<std::int64_t, ComPtr<Handler>>> list_;
};

} // namespace veltrane::webview_standin
