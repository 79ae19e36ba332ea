#include "paths/path_search.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "platform/log.h"

namespace orvan {

using plat::Vec3;

namespace {

// The float's bits (memcpy rather than std::bit_cast, which not every standard library has yet).
inline uint32_t Bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

// Orders like the float (for non-NaN values; -0 and +0 are equal as for `<`), slot breaks ties.
inline uint64_t Key(float f, uint32_t slot) {
  uint32_t b = Bits(f + 0.0f);
  b ^= (b & 0x80000000u) ? 0xFFFFFFFFu : 0x80000000u;
  return (uint64_t{b} << 32) | slot;
}
inline uint32_t SlotOf(uint64_t key) { return static_cast<uint32_t>(key); }

constexpr uint64_t kNoKey = ~uint64_t{0};  // above every real key: slots are below 2^30

}  // namespace

void PathSearch::Reserve(int n) {
  if (static_cast<int>(work_.size()) >= n) return;
  work_.resize(n, Work{0, 0, kUntouched, -1});
  estimateMark_.resize(n, 0);
  if (heapCap_ < static_cast<uint32_t>(n)) GrowHeap(static_cast<uint32_t>(n));
  slotNode_.resize(n);
  heapPos_.resize(n);
  freeSlots_.resize(n);
  scored_.reserve(n);
  tempG_.reserve(n);
  route_.reserve(n);
}

void PathSearch::Begin(NodeGraph& graph, int startID, int endID, int blockID, _PathSmoothing smoothing) {
  if (status_ == SearchStatus::Paused) Cancel();
  graph_ = &graph;
  smoothing_ = smoothing;
  route_.clear();
  expanded_ = 0;
  count_ = 0;
  if (!graph.Contains(startID) || !graph.Contains(endID)) {
    plat::Log::Warning(fmt::format("route search: start node {} or end node {} is not in the grid of {} nodes",
                                   startID, endID, graph.Size()));
    status_ = SearchStatus::NoRoute;
    return;
  }
  start_ = startID;
  end_ = endID;
  block_ = graph.Contains(blockID) ? blockID : -1;
  endPos_ = graph[endID].pos;
  PickEstimateMark(graph.Serial(), endPos_);
  if (startID == endID) {
    route_.push_back(graph[startID].pos);
    status_ = SearchStatus::Found;
    return;
  }
  Reserve(graph.Size());
  heapSize_ = 0;
  lowered_ = 0;
  // Diagonal grids lower scores often: there the heap keeps each slot's position and moves the
  // entry up in place; on square links lowered entries are rare and left behind instead.
  track_ = graph.Degree() > 4;
  held_ = false;
  used_ = 0;
  freeHead_ = 0;
  freeCount_ = 0;
  work_[start_].parent = -1;
  work_[start_].G = graph[start_].scoreG;
  cur_ = start_;
  status_ = SearchStatus::Paused;
}

void PathSearch::PickEstimateMark(uint64_t serial, Vec3 end) {
  const uint32_t x = Bits(end.x), y = Bits(end.y), z = Bits(end.z);
  for (const EstimateKey& k : recent_)
    if (k.mark != 0 && k.serial == serial && k.x == x && k.y == y && k.z == z) {
      mark_ = k.mark;
      return;
    }
  if (++nextMark_ == 0) {
    // After four billion pairs: forget every kept estimate and count again.
    std::fill(estimateMark_.begin(), estimateMark_.end(), 0);
    for (EstimateKey& k : recent_) k.mark = 0;
    nextMark_ = 1;
  }
  mark_ = nextMark_;
  recent_[recentNext_] = EstimateKey{serial, x, y, z, mark_};
  recentNext_ = (recentNext_ + 1) % 4;
}

SearchStatus PathSearch::Run(int scanNodeLimitPerFrame) {
  if (status_ != SearchStatus::Paused) return status_;
  const int limit = std::max(0, scanNodeLimitPerFrame);
  return track_ ? Loop<true>(limit) : Loop<false>(limit);
}

SearchStatus PathSearch::RunToEnd() {
  if (status_ != SearchStatus::Paused) return status_;
  return track_ ? Loop<true>(-1) : Loop<false>(-1);
}

template <bool kTrack>
SearchStatus PathSearch::Loop(int limit) {
  while (cur_ != end_) {
    Expand<kTrack>(cur_);
    ++expanded_;
    // The best node opened by this expansion was held back from the heap: it is often the next
    // one chosen, which then costs no heap work at all.
    uint64_t* h = heapAt_;
    // Entries left behind by a lowered score are dropped as they reach the top.
    // (Each lowered score leaves one such entry behind; with none about there is nothing to check.)
    while (lowered_ > 0 && heapSize_ > 0 && Stale(h[0])) {
      PopTop<kTrack>();
      --lowered_;
    }
    uint32_t slot;
    if (held_) {
      held_ = false;
      const uint64_t top = h[0];  // kNoKey when the heap is empty
      if (heldKey_ < top) {
        slot = SlotOf(heldKey_);
        cur_ = heldNode_;
      } else {
        slot = SlotOf(top);
        cur_ = slotNode_[slot];
        SiftDown<kTrack>(heldKey_);
      }
    } else {
      if (heapSize_ == 0) {
        Finish(SearchStatus::NoRoute);
        return status_;
      }
      slot = SlotOf(h[0]);
      cur_ = slotNode_[slot];
      PopTop<kTrack>();
    }
    uint32_t cap = static_cast<uint32_t>(freeSlots_.size());
    uint32_t at = freeHead_ + freeCount_;
    freeSlots_[at >= cap ? at - cap : at] = slot;
    ++freeCount_;
    if (limit >= 0 && ++count_ > limit) {
      count_ = 0;
      return status_;  // Paused
    }
  }
  Finish(SearchStatus::Found);
  return status_;
}

template <bool kTrack>
void PathSearch::Expand(int32_t cur) {
  const NodeGraph& g = *graph_;
  Work* work = work_.data();
  Work& wc = work[cur];
  wc.tag = kClosed;
  const float Gc = wc.G;
  const int D = g.Degree();
  const NodeGraph::Link* links = g.Links() + static_cast<size_t>(cur) * D;
  const NodeGraph::Cell* cells = g.Cells();
  bool wroteTemp = false;
  float temp = 0;
  for (int k = 0; k < D; ++k) {
    const NodeGraph::Link lk = links[k];
    const int32_t n = lk.id;
    if (n < 0) break;
    Work& w = work[n];
    const int32_t tag = w.tag;
    if (tag >= 0) {
      const float t = Gc + lk.cost;
      temp = t;
      wroteTemp = true;
      if (t < w.G) {
        w.parent = cur;
        w.G = t;
        const uint64_t key = Key(t + w.H, static_cast<uint32_t>(tag));
        if constexpr (kTrack) {
          SiftUp<true>(heapPos_[tag], key);
        } else {
          HeapPush<false>(key);
          ++lowered_;
        }
      }
    } else if (tag != kClosed) {
      const NodeGraph::Cell& cell = cells[n];
      const float gs = Gc + lk.cost;
      uint32_t& mark = estimateMark_[n];
      const float h = mark == mark_ ? w.H : Vec3::Distance(cell.pos, endPos_);
      mark = mark_;
      const float f = gs + h;
      w.G = gs;
      w.H = h;
      w.parent = cur;
      if (tag == kUntouched) scored_.push_back(n);
      if (cell.walkable && n != block_) {
        uint32_t slot;
        if (freeCount_ > 0) {
          slot = freeSlots_[freeHead_];
          if (++freeHead_ == freeSlots_.size()) freeHead_ = 0;
          --freeCount_;
        } else {
          slot = used_++;
        }
        w.tag = static_cast<int32_t>(slot);
        slotNode_[slot] = n;
        const uint64_t key = Key(f, slot);
        if (!held_) {
          held_ = true;
          heldKey_ = key;
          heldNode_ = n;
        } else if (key < heldKey_) {
          HeapPush<kTrack>(heldKey_);
          heldKey_ = key;
          heldNode_ = n;
        } else {
          HeapPush<kTrack>(key);
        }
      } else {
        w.tag = kScored;
      }
    }
  }
  if (wroteTemp) tempG_.emplace_back(cur, temp);
}

void PathSearch::GrowHeap(uint32_t need) {
  uint32_t cap = std::max<uint32_t>(need, heapCap_ * 2);
  std::vector<uint64_t> bigger(static_cast<size_t>(cap) + 16, kNoKey);
  uint64_t* at = reinterpret_cast<uint64_t*>((reinterpret_cast<uintptr_t>(bigger.data()) + 63) & ~uintptr_t{63}) + 3;
  std::copy(heapAt_, heapAt_ + heapSize_, at);
  heap_.swap(bigger);
  heapAt_ = at;
  heapCap_ = cap;
}

// True for an entry whose node has left its slot or has a lower score since.
bool PathSearch::Stale(uint64_t key) const {
  const uint32_t slot = SlotOf(key);
  const Work& w = work_[slotNode_[slot]];
  return w.tag != static_cast<int32_t>(slot) || Key(w.G + w.H, slot) != key;
}

template <bool kTrack>
void PathSearch::HeapPush(uint64_t key) {
  if (heapSize_ == heapCap_) GrowHeap(heapSize_ + 1);
  SiftUp<kTrack>(heapSize_++, key);
}

// Moves an entry with `key` up from position i until its parent is smaller.
template <bool kTrack>
void PathSearch::SiftUp(uint32_t i, uint64_t key) {
  uint64_t* h = heapAt_;
  uint32_t* pos = heapPos_.data();
  while (i > 0) {
    const uint32_t p = (i - 1) >> 2;
    const uint64_t pk = h[p];
    if (pk < key) break;
    h[i] = pk;
    if constexpr (kTrack) pos[SlotOf(pk)] = i;
    i = p;
  }
  h[i] = key;
  if constexpr (kTrack) pos[SlotOf(key)] = i;
}

template <bool kTrack>
void PathSearch::PopTop() {
  const uint32_t n = --heapSize_;
  const uint64_t last = heapAt_[n];
  heapAt_[n] = kNoKey;
  if (n > 0) SiftDown<kTrack>(last);
}

// Puts `key` into the hole at the root and moves it down to its place. Missing children read
// as kNoKey, so every group is compared whole.
template <bool kTrack>
void PathSearch::SiftDown(uint64_t key) {
  uint64_t* h = heapAt_;
  uint32_t* pos = heapPos_.data();
  const uint32_t n = heapSize_;
  uint32_t i = 0;
  for (;;) {
    const uint32_t c = 4 * i + 1;
    if (c >= n) break;
    const uint64_t k0 = h[c], k1 = h[c + 1], k2 = h[c + 2], k3 = h[c + 3];
    const uint32_t m01 = k1 < k0 ? c + 1 : c;
    const uint64_t v01 = k1 < k0 ? k1 : k0;
    const uint32_t m23 = k3 < k2 ? c + 3 : c + 2;
    const uint64_t v23 = k3 < k2 ? k3 : k2;
    const uint32_t m = v23 < v01 ? m23 : m01;
    const uint64_t mk = v23 < v01 ? v23 : v01;
    if (key < mk) break;
    h[i] = mk;
    if constexpr (kTrack) pos[SlotOf(mk)] = i;
    i = m;
  }
  h[i] = key;
  if constexpr (kTrack) pos[SlotOf(key)] = i;
}

void PathSearch::Finish(SearchStatus st) {
  if (st == SearchStatus::Found) {
    for (int32_t n = end_; n >= 0; n = (n == start_) ? -1 : work_[n].parent) route_.push_back((*graph_)[n].pos);
    std::reverse(route_.begin(), route_.end());
    SmoothPath(route_, smoothing_);
  }
  Commit();
  status_ = st;
}

void PathSearch::Commit() {
  NodeGraph& g = *graph_;
  for (int32_t n : scored_) {
    Work& w = work_[n];
    NodeTD& nd = g[n];
    nd.scoreG = w.G;
    nd.scoreH = w.H;
    nd.scoreF = w.G + w.H;  // always so in the search
    w.tag = kUntouched;
  }
  for (auto [n, t] : tempG_) g[n].tempScoreG = t;
  work_[start_].tag = kUntouched;
  scored_.clear();
  tempG_.clear();
  for (uint32_t i = 0; i < heapSize_; ++i) heapAt_[i] = kNoKey;
  heapSize_ = 0;
  held_ = false;
}

void PathSearch::Cancel() {
  if (status_ != SearchStatus::Paused) return;
  Commit();
  route_.clear();
  status_ = SearchStatus::Idle;
}

const std::vector<Vec3>& ForceSearch(NodeGraph& graph, int startID, int endID, int blockID,
                                     _PathSmoothing smoothing) {
  static PathSearch search;
  search.Begin(graph, startID, endID, blockID, smoothing);
  search.RunToEnd();
  return search.Route();
}

std::vector<Vec3>& SmoothPath(std::vector<Vec3>& p, _PathSmoothing smoothing) {
  if (smoothing == _PathSmoothing::On && p.size() > 2)
    for (size_t i = 1; i + 1 < p.size(); ++i) p[i] = (p[i - 1] + p[i] + p[i + 1]) / 3.0f;
  return p;
}

std::vector<Vec3> InvertArray(const std::vector<Vec3>& p) { return std::vector<Vec3>(p.rbegin(), p.rend()); }

}  // namespace orvan
