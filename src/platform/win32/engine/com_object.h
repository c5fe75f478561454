// COM objects of our own handed to the engine: handlers that call a std::function, and a
// reference-counted base that answers QueryInterface for IUnknown and its interfaces.
#pragma once

#include <objidl.h>
#include <unknwn.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <utility>

namespace kru::win32 {

// Whether iid names Interface: its kIid, or for the system's stream the identifiers of
// IStream and of ISequentialStream, from which it derives.
template <class Interface>
inline bool IsInterface(REFIID iid) {
  return IsEqualIID(iid, Interface::kIid);
}
template <>
inline bool IsInterface<IStream>(REFIID iid) {
  return IsEqualIID(iid, IID_IStream) || IsEqualIID(iid, IID_ISequentialStream);
}

// IUnknown for a class deriving from the COM interfaces Interfaces... It starts with one
// reference, which its maker owns.
template <class... Interfaces>
class ComObject : public Interfaces... {
 public:
  ::HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (IsEqualIID(iid, IID_IUnknown)) *out = static_cast<First*>(this);
    ((*out == nullptr && IsInterface<Interfaces>(iid) ? (*out = static_cast<Interfaces*>(this))
                                                      : nullptr),
     ...);
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  ComObject() = default;
  virtual ~ComObject() = default;

 private:
  template <class T, class...>
  struct FirstOf {
    using type = T;
  };
  using First = typename FirstOf<Interfaces...>::type;
  std::atomic<ULONG> refs_{1};
};

// A handler interface's Invoke, forwarded to a function. Exceptions end at this frame: the
// engine's own frames are below it.
template <class Interface, class... Params>
class ComCallback final : public ComObject<Interface> {
 public:
  explicit ComCallback(std::function<::HRESULT(Params...)> function)
      : function_(std::move(function)) {}
  ::HRESULT STDMETHODCALLTYPE Invoke(Params... params) override {
    if (!function_) return S_OK;
    try {
      return function_(params...);
    } catch (...) {
      return E_UNEXPECTED;
    }
  }

 private:
  std::function<::HRESULT(Params...)> function_;
};

template <class Interface, class Method = decltype(&Interface::Invoke)>
struct CallbackOf;
template <class Interface, class... Params>
struct CallbackOf<Interface, ::HRESULT (Interface::*)(Params...)> {
  using type = ComCallback<Interface, Params...>;
};

// A new handler object with one reference, which the caller owns (release it after handing
// it to the engine, which keeps its own).
template <class Interface, class Function>
Interface* MakeCallback(Function&& function) {
  using Callback = typename CallbackOf<Interface>::type;
  return new Callback(std::forward<Function>(function));
}

// Holds one COM reference (the engine's objects and ours alike).
template <class T>
class ComRef {
 public:
  ComRef() = default;
  explicit ComRef(T* p, bool addRef = true) : p_(p) {
    if (p_ && addRef) p_->AddRef();
  }
  ComRef(const ComRef& o) : ComRef(o.p_) {}
  ComRef(ComRef&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ComRef& operator=(ComRef o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~ComRef() { reset(); }
  void reset() {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }
  T** put() {
    reset();
    return &p_;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// Takes a handler object made by MakeCallback: the result owns its one reference.
template <class T>
ComRef<T> Adopt(T* p) {
  return ComRef<T>(p, false);
}

}  // namespace kru::win32
