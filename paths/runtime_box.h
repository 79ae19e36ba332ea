// Play-time state that a component builds for itself (node grids, search state, crossings).
// Copying the component (instantiating a template) gives the copy an empty box: the copy builds
// its own state when it is set up, and never shares or aliases the original's. The deleter is
// bound when the box is filled, so a header may hold a box of a type it only declares.
#pragma once

#include <memory>
#include <utility>

namespace orvan {

template <class T>
class RuntimeBox {
 public:
  RuntimeBox() = default;
  RuntimeBox(const RuntimeBox&) {}
  RuntimeBox& operator=(const RuntimeBox&) { return *this; }
  RuntimeBox(RuntimeBox&&) noexcept = default;
  RuntimeBox& operator=(RuntimeBox&&) noexcept = default;

  T* get() const { return p_.get(); }
  T* operator->() const { return p_.get(); }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  void reset() { p_.reset(); }
  template <class... A>
  T& emplace(A&&... a) {
    p_ = Ptr(new T(std::forward<A>(a)...), [](T* t) { delete t; });
    return *p_;
  }

 private:
  using Ptr = std::unique_ptr<T, void (*)(T*)>;
  Ptr p_{nullptr, [](T*) {}};
};

}  // namespace orvan
