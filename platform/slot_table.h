// Generation-checked slots: the one table behind every handle kind of the engine (scene objects,
// routines, colliders; meshes, textures, sounds and widgets when the renderer needs them).
//
// A handle is a slot index and the generation that lived in the slot when the handle was made.
// Retiring a slot bumps its generation at once, so every old handle reads as empty from then on,
// even before the slot is freed and long after it is reused. Freed slots are reused last-freed
// first, so the same sequence of calls hands out the same indices (results stay deterministic).
// Generations start at 1 and skip 0 when they wrap, so a zero generation is "no handle".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/log.h"

namespace plat {

template <class T>
class SlotTable {
 public:
  struct Slot {
    T value{};
    uint32_t gen = 1;
    bool live = false;
  };

  // `kind` names the handles in the leak report ("scene objects", "routines", ...). Slots below
  // `firstIndex` are never handed out (a table whose index 0 must mean "none").
  explicit SlotTable(const char* kind, uint32_t firstIndex = 0) : kind_(kind), slots_(firstIndex) {}

  // A fresh slot (its value default-made when new, left as it was when reused: the owner sets
  // it). Returns the index; `generation(index)` is the handle's generation.
  uint32_t Add() {
    uint32_t index;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else {
      index = static_cast<uint32_t>(slots_.size());
      slots_.emplace_back();
    }
    slots_[index].live = true;
    ++live_;
    return index;
  }
  // Every handle to the slot reads as empty from now on; the slot keeps its value until Free.
  void Retire(uint32_t index) {
    Slot& s = slots_[index];
    if (++s.gen == 0) s.gen = 1;
  }
  // The slot can be handed out again (retire it first, or in the same breath).
  void Free(uint32_t index) {
    Slot& s = slots_[index];
    if (!s.live) return;
    s.live = false;
    --live_;
    free_.push_back(index);
  }
  void Remove(uint32_t index) {
    Retire(index);
    Free(index);
  }

  bool Matches(uint32_t index, uint32_t gen) const {
    return gen != 0 && index < slots_.size() && slots_[index].gen == gen && slots_[index].live;
  }
  uint32_t generation(uint32_t index) const { return slots_[index].gen; }
  T& operator[](uint32_t index) { return slots_[index].value; }
  const T& operator[](uint32_t index) const { return slots_[index].value; }
  bool live(uint32_t index) const { return slots_[index].live; }

  // Slots ever made (with those below firstIndex): indices run below it.
  uint32_t size() const { return static_cast<uint32_t>(slots_.size()); }
  size_t LiveCount() const { return live_; }
  void Reserve(size_t n) {
    slots_.reserve(n);
    free_.reserve(n);
  }
  // The slot array, for the inline fast path of a look-up (valid until the next Add).
  const Slot* data() const { return slots_.data(); }
  const char* kind() const { return kind_; }

  // Debug builds say which handles are still live where none should be (after a reset);
  // returns how many there are in any build.
  size_t ReportLeaks(const char* when) const {
#ifndef NDEBUG
    if (live_ > 0) Log::Warning(std::string(kind_) + ": " + std::to_string(live_) + " still live " + when);
#endif
    return live_;
  }

 private:
  const char* kind_;
  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;
  size_t live_ = 0;
};

}  // namespace plat
