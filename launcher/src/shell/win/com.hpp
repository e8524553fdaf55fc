#pragma once
// The little COM the backend needs without WRL: an owning interface pointer and completion or
// event handlers made from a function. Interfaces are asked for by the SDK's IID_* constants.

#include <unknwn.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <utility>

namespace veltrane::shell {

// Owns one reference.
template <typename T> class Com {
  public:
    Com() = default;
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    Com(Com&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    Com& operator=(Com&& o) noexcept {
        if (this != &o) {
            reset();
            p_ = std::exchange(o.p_, nullptr);
        }
        return *this;
    }
    ~Com() { reset(); }

    // Takes a new reference to an object owned elsewhere.
    static Com share(T* p) {
        Com c;
        c.p_ = p;
        if (p)
            p->AddRef();
        return c;
    }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    T** put() {
        reset();
        return &p_;
    }
    void reset() {
        if (p_)
            std::exchange(p_, nullptr)->Release();
    }

    // The same object through another interface; empty where it has none.
    template <typename U> Com<U> query(const IID& iid) const {
        Com<U> out;
        if (p_)
            p_->QueryInterface(iid, reinterpret_cast<void**>(out.put()));
        return out;
    }

  private:
    T* p_ = nullptr;
};

// The interface's Invoke, forwarding to a function.
template <typename Interface, typename Method> class InvokeThrough;
template <typename Interface, typename I, typename... A>
class InvokeThrough<Interface, HRESULT (STDMETHODCALLTYPE I::*)(A...)> : public Interface {
  public:
    using Function = std::function<HRESULT(A...)>;
    HRESULT STDMETHODCALLTYPE Invoke(A... args) override { return function_(args...); }

  protected:
    explicit InvokeThrough(Function function) : function_(std::move(function)) {}
    virtual ~InvokeThrough() = default;

  private:
    Function function_;
};

// A handler interface (one Invoke) over a function; the caller holds the one reference it gets.
template <typename Interface>
class Handler final : public InvokeThrough<Interface, decltype(&Interface::Invoke)> {
    using Base = InvokeThrough<Interface, decltype(&Interface::Invoke)>;

  public:
    static Com<Interface> make(const IID& iid, typename Base::Function function) {
        Com<Interface> c;
        *c.put() = new Handler(iid, std::move(function));
        return c;
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid_)) {
            *out = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }

  private:
    Handler(const IID& iid, typename Base::Function function)
        : Base(std::move(function)), iid_(iid) {}

    IID iid_;
    std::atomic<ULONG> refs_{1};
};

} // namespace veltrane::shell
