#pragma once
// A completion or event handler of the SDK's interfaces over a function, for test hosts: every
// handler's Invoke takes two arguments (an HRESULT and a result, or a sender and arguments).

#include <WebView2.h>

#include <atomic>
#include <functional>
#include <utility>

namespace veltrane::testing {

template <class Interface, class A, class B> class Callback final : public Interface {
  public:
    Callback(const IID& id, std::function<HRESULT(A, B)> f) : id_(id), f_(std::move(f)) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
        if (!out)
            return E_POINTER;
        if (!IsEqualIID(id, IID_IUnknown) && !IsEqualIID(id, id_)) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Invoke(A a, B b) override { return f_(a, b); }

  private:
    const IID& id_;
    std::function<HRESULT(A, B)> f_;
    std::atomic<ULONG> references_{1};
};

// The handler with one reference, which the callee's AddRef keeps; the caller releases its own.
template <class Interface, class A, class B>
Interface* callback(const IID& id, std::function<HRESULT(A, B)> f) {
    return new Callback<Interface, A, B>(id, std::move(f));
}

} // namespace veltrane::testing
