// A list of handlers called synchronously in subscription order.
//
// A handler added twice runs twice; removing takes away its last occurrence. Handlers added or
// removed while the event is being raised do not change that raise. A handler added with an
// owner (a component) is tied to the owner's object: once the object is destroyed the handler
// is never called again, even if the owner forgot to remove it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/scene_object.h"

namespace plat {

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  // `key` identifies the handler for removal: usually the subscribing object (`this`).
  void Add(const void* key, Handler fn, ObjId owner = {}) {
    // Compacting on every add would make many subscribers quadratic; do it when it pays.
    if (removed_ * 2 > entries_.size() || entries_.size() == entries_.capacity()) Purge();
    entries_.push_back({key, std::make_unique<Handler>(std::move(fn)), owner, static_cast<bool>(owner), ++epoch_, kNever});
  }
  // Subscribes a component; the handler lives no longer than the component's object.
  void Add(const Component* owner, Handler fn) { Add(static_cast<const void*>(owner), std::move(fn), owner->objectId()); }

  void Remove(const void* key) {
    for (size_t i = entries_.size(); i-- > 0;) {
      Entry& e = entries_[i];
      if (e.key == key && e.removed == kNever) {
        e.removed = ++epoch_;
        ++removed_;
        break;
      }
    }
    if (removed_ * 2 > entries_.size()) Purge();
  }
  void Remove(const Component* owner) { Remove(static_cast<const void*>(owner)); }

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
  void Purge() {
    if (raising_) return;
    std::erase_if(entries_, [](const Entry& e) { return e.removed != kNever || (e.hasOwner && !ResolveNode(e.owner)); });
    removed_ = 0;
  }

  std::vector<Entry> entries_;
  uint64_t epoch_ = 0;
  int raising_ = 0;
  size_t removed_ = 0;  // entries removed (or found dead) since the last compaction
};

}  // namespace plat
