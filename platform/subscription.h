// Subscriptions that end themselves. A `Subscription` is one handler's place on an event
// (platform/event.h) and takes the handler off when it is destroyed or ended, so nobody pairs
// an add with a remove by hand. A component subscribes with `Listen(event, fn)` in OnEnable; the
// engine ends everything it listened to when it is deactivated or destroyed.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace plat {

template <class... Args>
class Sink;

class Subscription {
 public:
  Subscription() = default;
  Subscription(Subscription&& o) noexcept
      : list_(std::move(o.list_)), end_(std::exchange(o.end_, nullptr)), entry_(o.entry_) {}
  Subscription& operator=(Subscription&& o) noexcept {
    if (this != &o) {
      End();
      list_ = std::move(o.list_);
      end_ = std::exchange(o.end_, nullptr);
      entry_ = o.entry_;
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { End(); }

  // Takes the handler off its event; nothing happens when that was done already or the event
  // no longer exists. During a raise the handler still runs for that raise, as with Remove.
  void End() {
    EndFn end = std::exchange(end_, nullptr);
    if (!end) return;
    uint64_t entry = entry_;
    // Locals only from here: ending may run code that moves this value (a list it lives in grows).
    if (std::shared_ptr<void> list = std::exchange(list_, {}).lock()) end(list.get(), entry);
  }
  // False once ended, moved from or default-made (not whether the event still holds the handler:
  // the event's owner may have cleared it).
  explicit operator bool() const { return end_ != nullptr; }

 private:
  template <class... Args>
  friend class Sink;
  using EndFn = void (*)(void* list, uint64_t entry);
  Subscription(std::weak_ptr<void> list, EndFn end, uint64_t entry) : list_(std::move(list)), end_(end), entry_(entry) {}

  std::weak_ptr<void> list_;  // weak: a subscription may outlive its event
  EndFn end_ = nullptr;
  uint64_t entry_ = 0;
};

// What a component listened to; the engine ends it all when the component is deactivated.
class SubscriptionSet {
 public:
  void Add(Subscription s) { subs_.push_back(std::move(s)); }
  void EndAll() {
    // By index: ending one frees its handler, whose captures could in odd cases listen again.
    for (size_t i = 0; i < subs_.size(); ++i) subs_[i].End();
    subs_.clear();
  }
  size_t size() const { return subs_.size(); }

 private:
  std::vector<Subscription> subs_;
};

}  // namespace plat
