// Play-time state that a component builds for itself and that a copy does not carry (node
// grids, search state, crossings). It sits beside the field descriptions: fields are what a
// copy of a template takes over, an Uncopied member is what it leaves behind.
// Copying the component (instantiating a template) gives the copy an empty box: the copy builds
// its own state when it is set up, and never shares or aliases the original's. The deleter is
// bound when the box is filled, so a header may hold a box of a type it only declares.
#pragma once

#include <memory>
#include <utility>

namespace plat {

template <class T>
class Uncopied {
 public:
  Uncopied() = default;
  Uncopied(const Uncopied&) {}
  Uncopied& operator=(const Uncopied&) { return *this; }
  Uncopied(Uncopied&&) noexcept = default;
  Uncopied& operator=(Uncopied&&) noexcept = default;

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

}  // namespace plat
