// ScratchList<T>: a cleared std::vector<T> borrowed for the length of a scope, for the lists a
// step builds and drops (units in an area, a reward to pay out). A borrowed list goes back with
// its capacity kept, so once the lists have grown to what play needs, building one allocates
// nothing. Borrowing nests: a query inside another's loop gets a list of its own.
// ReserveFor: room for a known number of entries in a list that is kept.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace plat {

template <class T>
class ScratchList {
 public:
  ScratchList() {
    std::vector<std::vector<T>>& spare = Spare();
    if (!spare.empty()) {
      list_ = std::move(spare.back());
      spare.pop_back();
    }
  }
  ~ScratchList() {
    list_.clear();
    Spare().push_back(std::move(list_));
  }
  ScratchList(const ScratchList&) = delete;
  ScratchList& operator=(const ScratchList&) = delete;

  std::vector<T>& operator*() { return list_; }
  std::vector<T>* operator->() { return &list_; }
  std::vector<T>& get() { return list_; }

 private:
  // Never destroyed: a routine frame torn down at exit may still hand its list back.
  static std::vector<std::vector<T>>& Spare() {
    static auto* spare = new std::vector<std::vector<T>>();
    return *spare;
  }
  std::vector<T> list_;
};

// Makes room for `n` entries in one step, at least doubling what `list` holds: filling a kept
// list with many entries at once then takes one allocation rather than one per doubling, and a
// list that grows a little at a time still grows geometrically.
template <class T>
void ReserveFor(std::vector<T>& list, std::size_t n) {
  if (list.capacity() < n) list.reserve(std::max(n, 2 * list.capacity()));
}

}  // namespace plat
