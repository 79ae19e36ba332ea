// Events: lists of handlers called synchronously in subscription order.
//
// An event has two faces. The `Signal` can raise; the class whose event it is keeps it private.
// Everybody else gets the `Sink`, which can only subscribe: `Subscribe` returns a `Subscription`
// that ends itself (platform/subscription.h), a component uses `Listen(event, fn)` in OnEnable,
// and `Add(key, fn)` / `Remove(key)` remain for handlers removed by a key.
//
// A handler added twice runs twice; removing by key takes away its last occurrence. Handlers
// added or removed while the event is being raised do not change that raise. A handler added
// with an owner (a component, or a subscription made by `Listen`) is tied to the owner's object:
// once the object is destroyed the handler is never called again, even if nobody removed it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/scene_object.h"
#include "platform/subscription.h"

namespace plat {

namespace detail {

template <class... Args>
class HandlerList {
 public:
  using Handler = std::function<void(Args...)>;

  // Returns the entry's number, which identifies it for RemoveEntry.
  uint64_t Add(const void* key, Handler fn, ObjId owner) {
    // Compacting on every add would make many subscribers quadratic; do it when it pays.
    if (removed_ * 2 > entries_.size() || entries_.size() == entries_.capacity()) Purge();
    std::unique_ptr<Handler> holder;
    if (spare_.empty()) {
      holder = std::make_unique<Handler>(std::move(fn));
    } else {
      holder = std::move(spare_.back());
      spare_.pop_back();
      *holder = std::move(fn);
    }
    entries_.push_back({key, std::move(holder), owner, static_cast<bool>(owner), ++epoch_, kNever});
    return epoch_;
  }

  void Remove(const void* key) {
    if (!key) return;  // subscriptions have no key: only they end themselves
    for (size_t i = entries_.size(); i-- > 0;) {
      if (entries_[i].key == key && entries_[i].removed == kNever) {
        MarkRemoved(entries_[i]);
        break;
      }
    }
    if (removed_ * 2 > entries_.size()) Purge();
  }

  void RemoveEntry(uint64_t added) {
    // Entries stay in the order they were added, so their numbers are sorted.
    auto it = std::lower_bound(entries_.begin(), entries_.end(), added,
                               [](const Entry& e, uint64_t n) { return e.added < n; });
    if (it != entries_.end() && it->added == added && it->removed == kNever) MarkRemoved(*it);
    if (removed_ * 2 > entries_.size()) Purge();
  }

  void Raise(Args... args) {
    if (entries_.empty()) return;
    uint64_t start = epoch_;
    ++raising_;
    size_t n = entries_.size();
    for (size_t i = 0; i < n && i < entries_.size(); ++i) {
      // Copy the pieces needed: a handler may add entries and move the vector.
      Entry& e = entries_[i];
      if (e.added > start || e.removed <= start) continue;
      if (e.hasOwner && !ResolveNode(e.owner)) {
        ++removed_;  // a gone owner: compact later
        continue;
      }
      // The handler object itself stays put even if a handler adds entries and the list grows.
      Handler* h = e.fn.get();
      if (*h) (*h)(args...);
    }
    --raising_;
    if (removed_ > 0) Purge();
  }

  size_t HandlerCount() const {
    size_t n = 0;
    for (auto& e : entries_)
      if (e.removed == kNever && (!e.hasOwner || ResolveNode(e.owner))) ++n;
    return n;
  }

  void Clear() {
    if (raising_) {
      for (auto& e : entries_) e.removed = std::min(e.removed, ++epoch_);
      removed_ = entries_.size();
    } else {
      entries_.clear();
      removed_ = 0;
    }
  }

 private:
  static constexpr uint64_t kNever = ~uint64_t{0};
  struct Entry {
    const void* key;
    std::unique_ptr<Handler> fn;
    ObjId owner;
    bool hasOwner;
    uint64_t added;
    uint64_t removed;
  };
  void MarkRemoved(Entry& e) {
    e.removed = ++epoch_;
    ++removed_;
  }
  void Purge() {
    if (raising_) return;
    auto gone = [](const Entry& e) { return e.removed != kNever || (e.hasOwner && !ResolveNode(e.owner)); };
    // The holders of ended handlers are kept for the next ones: a component that listens
    // again each time it is enabled (a pooled creep) then costs no allocation.
    for (Entry& e : entries_)
      if (gone(e) && e.fn) {
        *e.fn = nullptr;
        spare_.push_back(std::move(e.fn));
      }
    std::erase_if(entries_, [](const Entry& e) { return !e.fn; });
    removed_ = 0;
  }

  std::vector<Entry> entries_;
  std::vector<std::unique_ptr<Handler>> spare_;
  uint64_t epoch_ = 0;
  int raising_ = 0;
  size_t removed_ = 0;  // entries removed (or found dead) since the last compaction
};

}  // namespace detail

// The listening face of an event: subscribe and unsubscribe, never raise.
template <class... Args>
class Sink {
 public:
  using Handler = std::function<void(Args...)>;

  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;

  // The handler runs on every raise until the returned value is ended or destroyed. With an
  // owner it is also never called once the owner's object is destroyed.
  [[nodiscard]] Subscription Subscribe(Handler fn, ObjId owner = {}) {
    uint64_t entry = List().Add(nullptr, std::move(fn), owner);
    return Subscription(list_, &EndEntry, entry);
  }

  // `key` identifies the handler for removal: usually the subscribing object (`this`).
  void Add(const void* key, Handler fn, ObjId owner = {}) { List().Add(key, std::move(fn), owner); }
  // Subscribes a component; the handler lives no longer than the component's object.
  void Add(const Component* owner, Handler fn) { Add(static_cast<const void*>(owner), std::move(fn), owner->objectId()); }
  void Remove(const void* key) {
    if (list_) list_->Remove(key);
  }
  void Remove(const Component* owner) { Remove(static_cast<const void*>(owner)); }

  size_t HandlerCount() const { return list_ ? list_->HandlerCount() : 0; }

 protected:
  constexpr Sink() = default;
  ~Sink() = default;

  // Made on the first subscription and shared with the subscriptions (weakly), so one that
  // outlives its event ends quietly.
  std::shared_ptr<detail::HandlerList<Args...>> list_;

 private:
  detail::HandlerList<Args...>& List() {
    if (!list_) list_ = std::make_shared<detail::HandlerList<Args...>>();
    return *list_;
  }
  static void EndEntry(void* list, uint64_t entry) { static_cast<detail::HandlerList<Args...>*>(list)->RemoveEntry(entry); }
};

// The raising face: kept by the class whose event it is, which hands out the sink.
template <class... Args>
class Signal : public Sink<Args...> {
 public:
  constexpr Signal() = default;

  Sink<Args...>& sink() { return *this; }
  void Raise(Args... args) {
    if (this->list_) this->list_->Raise(args...);
  }
  // Removes every handler; like any removal it does not change a raise under way.
  void Clear() {
    if (this->list_) this->list_->Clear();
  }
};

template <class... Args, class Fn>
void Component::Listen(Sink<Args...>& event, Fn&& fn) {
  listening_.Add(event.Subscribe(std::forward<Fn>(fn), objectId()));
}

}  // namespace plat
