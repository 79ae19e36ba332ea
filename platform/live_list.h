// The components of one kind that are active right now, kept as they activate and deactivate
// (a component joins in OnEnable and leaves in OnDisable), so a backend reads them without
// walking every object. Joining and leaving cost O(1); a leaving entry's place is taken by the
// last one, so the order is the same for the same sequence of activations.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace plat {

// A component's place in a LiveList. A copy (an instantiated template) starts unlisted.
class LiveListSlot {
 public:
  LiveListSlot() = default;
  LiveListSlot(const LiveListSlot&) {}
  LiveListSlot& operator=(const LiveListSlot&) { return *this; }
  bool listed() const { return index_ >= 0; }

 private:
  template <class T>
  friend class LiveList;
  int32_t index_ = -1;
};

template <class T>
class LiveList {
 public:
  // Valid until a component of this kind activates or deactivates.
  std::span<T* const> items() const { return items_; }
  size_t size() const { return items_.size(); }

  void Add(T* item, LiveListSlot& slot) {
    if (slot.listed()) return;
    slot.index_ = static_cast<int32_t>(items_.size());
    items_.push_back(item);
    slots_.push_back(&slot);
  }
  void Remove(LiveListSlot& slot) {
    if (!slot.listed()) return;
    const auto i = static_cast<size_t>(slot.index_);
    items_[i] = items_.back();
    slots_[i] = slots_.back();
    slots_[i]->index_ = static_cast<int32_t>(i);
    items_.pop_back();
    slots_.pop_back();
    slot.index_ = -1;
  }

 private:
  std::vector<T*> items_;
  std::vector<LiveListSlot*> slots_;
};

}  // namespace plat
