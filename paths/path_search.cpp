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

// Orders like the float (for non-NaN values; -0 and +0 are equal as for `<`); the low half
// breaks ties. With kSmall every score is known to be +0 or more, and such floats already order
// like their bits.
template <bool kSmall>
inline uint64_t Key(float f, uint32_t low) {
  uint32_t b = Bits(f + 0.0f);
  if constexpr (!kSmall) b ^= (b & 0x80000000u) ? 0xFFFFFFFFu : 0x80000000u;
  return (uint64_t{b} << 32) | low;
}
// kSmall: a grid of at most 2^16 nodes whose search starts from a score of +0 or more (so every
// score is). There the key's low half holds the slot above the node id, so the node chosen is
// read off the key itself; otherwise it holds the slot alone.
template <bool kSmall>
inline uint32_t Low(uint32_t slot, int32_t node) {
  return kSmall ? (slot << 16) | static_cast<uint32_t>(node) : slot;
}
template <bool kSmall>
inline uint32_t SlotOf(uint64_t key) {
  return kSmall ? static_cast<uint32_t>(key) >> 16 : static_cast<uint32_t>(key);
}
// What the heap's position table is indexed by: the node on a small grid, else the slot.
template <bool kSmall>
inline uint32_t PosOf(uint64_t key) {
  return kSmall ? static_cast<uint32_t>(key) & 0xFFFFu : static_cast<uint32_t>(key);
}

constexpr uint64_t kNoKey = ~uint64_t{0};  // above every real key: slots are below 2^30

// One step of the route smoothing (SmoothPath), in place.
inline void SmoothPoint(Vec3* p, size_t i) { p[i] = (p[i - 1] + p[i] + p[i + 1]) / 3.0f; }

}  // namespace

void PathSearch::Reserve(int n) {
  if (static_cast<int>(work_.size()) >= n) return;
  work_.resize(n, Work{0, 0, kUntouched, 0});
  parent_.resize(n, -1);
  if (heapCap_ < static_cast<uint32_t>(n)) GrowHeap(static_cast<uint32_t>(n));
  slotNode_.resize(n);
  heapPos_.resize(n);
  freeSlots_.resize(n);
  scored_.resize(n);
  tempG_.resize(n);
  route_.reserve(n);
}

void PathSearch::Begin(NodeGraph& graph, int startID, int endID, int blockID, _PathSmoothing smoothing) {
  if (status_ == SearchStatus::Paused) Cancel();
  graph_ = &graph;
  smoothing_ = smoothing;
  route_.clear();
  at_.expanded = 0;
  at_.count = 0;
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
  at_.heapSize = 0;
  at_.lowered = 0;
  // Diagonal grids lower scores often: there the heap keeps each slot's position and moves the
  // entry up in place; on square links lowered entries are rare and left behind instead.
  track_ = graph.Degree() > 4;
  at_.held = false;
  at_.used = 0;
  at_.freeHead = 0;
  at_.freeCount = 0;
  parent_[start_] = -1;
  work_[start_].G = graph[start_].scoreG;
  // Steps cost +0 or more, and so do estimates: no score falls below the start's.
  small_ = graph.Size() <= (1 << 16) && graph[start_].scoreG >= 0;
  at_.cur = start_;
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
    for (Work& w : work_) w.mark = 0;
    for (EstimateKey& k : recent_) k.mark = 0;
    nextMark_ = 1;
  }
  mark_ = nextMark_;
  recent_[recentNext_] = EstimateKey{serial, x, y, z, mark_};
  recentNext_ = (recentNext_ + 1) % 4;
}

SearchStatus PathSearch::Run(int scanNodeLimitPerFrame) {
  if (status_ != SearchStatus::Paused) return status_;
  return Dispatch(std::max(0, scanNodeLimitPerFrame));
}

SearchStatus PathSearch::RunToEnd() {
  if (status_ != SearchStatus::Paused) return status_;
  return Dispatch(-1);
}

SearchStatus PathSearch::Dispatch(int limit) {
  if (small_) {
    if (graph_->HasLinkPatterns()) return track_ ? Loop<true, true, true>(limit) : Loop<false, true, true>(limit);
    return track_ ? Loop<true, false, true>(limit) : Loop<false, false, true>(limit);
  }
  if (graph_->HasLinkPatterns()) return track_ ? Loop<true, true, false>(limit) : Loop<false, true, false>(limit);
  return track_ ? Loop<true, false, false>(limit) : Loop<false, false, false>(limit);
}

namespace {

// The heap of the open list: 4-ary, keys as made by Key, children 4i+1 .. 4i+4 of entry i. With
// kTrack, pos[PosOf(key)] follows each entry's index.

// Moves an entry with `key` up from position i until its parent is smaller.
template <bool kTrack, bool kSmall>
inline void SiftUp(uint64_t* h, uint32_t* pos, uint32_t i, uint64_t key) {
  while (i > 0) {
    const uint32_t p = (i - 1) >> 2;
    const uint64_t pk = h[p];
    if (pk < key) [[likely]] break;
    h[i] = pk;
    if constexpr (kTrack) pos[PosOf<kSmall>(pk)] = i;
    i = p;
  }
  h[i] = key;
  if constexpr (kTrack) pos[PosOf<kSmall>(key)] = i;
}

// Puts `key` into the hole at the root of a heap of n entries. Missing children read as kNoKey,
// so every group is compared whole. In a small heap the hole first goes down to a leaf, always
// taking the smallest child up, and `key` then climbs from there: the keys put back (a node just
// opened, the last entry) mostly belong near the bottom, so this saves comparing each level
// against `key` and the hard-to-guess stop on the way down. In a big heap they stop higher up,
// and going all the way down costs more than it saves.
template <bool kTrack, bool kSmall>
inline void SiftDown(uint64_t* h, uint32_t* pos, uint32_t n, uint64_t key) {
  constexpr uint32_t kSmallHeap = 256;
  const bool toLeaf = n <= kSmallHeap;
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
    if (!toLeaf && key < mk) break;
    h[i] = mk;
    if constexpr (kTrack) pos[PosOf<kSmall>(mk)] = i;
    i = m;
  }
  if (toLeaf) {
    SiftUp<kTrack, kSmall>(h, pos, i, key);
  } else {
    h[i] = key;
    if constexpr (kTrack) pos[PosOf<kSmall>(key)] = i;
  }
}

}  // namespace

// The whole search step by step, with everything it changes held in locals (so in registers)
// and written back when it pauses or ends.
template <bool kTrack, bool kShared, bool kSmall>
SearchStatus PathSearch::Loop(int limit) {
  const NodeGraph& g = *graph_;
  const int D = g.Degree();
  const NodeGraph::Link* const links = g.Links();
  const uint16_t* const patternOf = g.PatternOf();
  const NodeGraph::LinkPattern* const patterns = g.Patterns();
  const Vec3* const positions = g.Positions();
  const uint8_t* const walkable = g.Walkable();
  Work* const work = work_.data();
  int32_t* const parent = parent_.data();
  int32_t* const slotNode = slotNode_.data();
  uint32_t* const freeSlots = freeSlots_.data();
  const uint32_t freeCap = static_cast<uint32_t>(freeSlots_.size());
  uint32_t* const pos = heapPos_.data();
  int32_t* const scored = scored_.data();
  std::pair<int32_t, float>* const tempG = tempG_.data();
  const uint32_t mark = mark_;
  const Vec3 endPos = endPos_;
  const int32_t end = end_, block = block_;

  uint64_t* h = heapAt_;
  uint32_t heapCap = heapCap_;
  uint32_t heapSize = at_.heapSize, lowered = at_.lowered;
  uint32_t freeHead = at_.freeHead, freeCount = at_.freeCount, used = at_.used;
  uint32_t scoredCount = at_.scoredCount, tempCount = at_.tempCount;
  bool held = at_.held;
  uint64_t heldKey = at_.heldKey;
  int32_t heldNode = at_.heldNode;
  int32_t cur = at_.cur;
  int count = at_.count, expanded = at_.expanded;

  auto push = [&](uint64_t key) {
    if (heapSize == heapCap) {
      at_.heapSize = heapSize;
      GrowHeap(heapSize + 1);
      h = heapAt_;
      heapCap = heapCap_;
    }
    SiftUp<kTrack, kSmall>(h, pos, heapSize++, key);
  };
  auto popTop = [&]() {
    const uint32_t n = --heapSize;
    const uint64_t last = h[n];
    h[n] = kNoKey;
    if (n > 0) SiftDown<kTrack, kSmall>(h, pos, n, last);
  };
  // True for an entry whose node has left its slot or has a lower score since.
  auto stale = [&](uint64_t key) {
    const uint32_t slot = SlotOf<kSmall>(key);
    const int32_t n = kSmall ? static_cast<int32_t>(key & 0xFFFFu) : slotNode[slot];
    const Work& w = work[n];
    return w.tag != static_cast<int32_t>(slot) || Key<kSmall>(w.G + w.H, Low<kSmall>(slot, n)) != key;
  };
  auto save = [&]() {
    at_ = Progress{.cur = cur, .count = count, .expanded = expanded, .heapSize = heapSize, .lowered = lowered,
                   .held = held, .heldKey = heldKey, .heldNode = heldNode, .freeHead = freeHead,
                   .freeCount = freeCount, .used = used, .scoredCount = scoredCount, .tempCount = tempCount};
  };


  while (cur != end) {
    // Close the chosen node and score its neighbours.
    {
      Work& wc = work[cur];
      wc.tag = kClosed;
      const float Gc = wc.G;
      bool wroteTemp = false;
      float temp = 0;
      auto visit = [&](int32_t n, float cost) {
        Work& w = work[n];
        const int32_t tag = w.tag;
        if (tag >= 0) {
          const float t = Gc + cost;
          temp = t;
          wroteTemp = true;
          if (t < w.G) {
            parent[n] = cur;
            w.G = t;
            const uint64_t key = Key<kSmall>(t + w.H, Low<kSmall>(static_cast<uint32_t>(tag), n));
            if constexpr (kTrack) {
              SiftUp<true, kSmall>(h, pos, pos[kSmall ? static_cast<uint32_t>(n) : static_cast<uint32_t>(tag)], key);
            } else {
              push(key);
              ++lowered;
            }
          }
        } else if (tag != kClosed) {
          const float gs = Gc + cost;
          const float hs = w.mark == mark ? w.H : Vec3::Distance(positions[n], endPos);
          w.mark = mark;
          const float f = gs + hs;
          w.G = gs;
          w.H = hs;
          parent[n] = cur;
          if (tag == kUntouched) scored[scoredCount++] = n;
          if (walkable[n] && n != block) {
            uint32_t slot;
            if (freeCount > 0) {
              slot = freeSlots[freeHead];
              if (++freeHead == freeCap) freeHead = 0;
              --freeCount;
            } else {
              slot = used++;
            }
            w.tag = static_cast<int32_t>(slot);
            if constexpr (!kSmall) slotNode[slot] = n;
            const uint64_t key = Key<kSmall>(f, Low<kSmall>(slot, n));
            if (!held) {
              held = true;
              heldKey = key;
              heldNode = n;
            } else if (key < heldKey) {
              push(heldKey);
              heldKey = key;
              heldNode = n;
            } else {
              push(key);
            }
          } else {
            w.tag = kScored;
          }
        }
      };
      if constexpr (kShared) {
        const NodeGraph::LinkPattern& pt = patterns[patternOf[cur]];
        // Unrolled, the links of a node are looked at as one straight run (8-connected grids
        // gain a few per cent).
        const int count = pt.count;
        if (count > 8) __builtin_unreachable();  // a node has eight links at most
#pragma GCC unroll 8
        for (int k = 0; k < count; ++k) visit(cur + pt.off[k], pt.cost[k]);
      } else {
        const NodeGraph::Link* lk = links + static_cast<size_t>(cur) * D;
        for (int k = 0; k < D && lk[k].id >= 0; ++k) visit(lk[k].id, lk[k].cost);
      }
      if (wroteTemp) tempG[tempCount++] = {cur, temp};
    }
    ++expanded;
    // Entries left behind by a lowered score are dropped as they reach the top.
    // (Each lowered score leaves one such entry behind; with none about there is nothing to check.)
    while (lowered > 0 && heapSize > 0 && stale(h[0])) {
      popTop();
      --lowered;
    }
    // The best node opened by this expansion was held back from the heap: it is often the next
    // one chosen, which then costs no heap work at all.
    uint32_t slot;
    if (held) {
      held = false;
      const uint64_t top = h[0];  // kNoKey when the heap is empty
      if (heldKey < top) [[unlikely]] {
        slot = SlotOf<kSmall>(heldKey);
        cur = heldNode;
      } else {
        slot = SlotOf<kSmall>(top);
        cur = kSmall ? static_cast<int32_t>(top & 0xFFFFu) : slotNode[slot];
        SiftDown<kTrack, kSmall>(h, pos, heapSize, heldKey);
      }
    } else {
      if (heapSize == 0) {
        save();
        Finish(SearchStatus::NoRoute);
        return status_;
      }
      slot = SlotOf<kSmall>(h[0]);
      cur = kSmall ? static_cast<int32_t>(h[0] & 0xFFFFu) : slotNode[slot];
      popTop();
    }
    const uint32_t at = freeHead + freeCount;
    freeSlots[at >= freeCap ? at - freeCap : at] = slot;
    ++freeCount;
    if (limit >= 0 && ++count > limit) {
      count = 0;
      save();
      return status_;  // Paused
    }
  }
  save();
  Finish(SearchStatus::Found);
  return status_;
}

void PathSearch::GrowHeap(uint32_t need) {
  uint32_t cap = std::max<uint32_t>(need, heapCap_ * 2);
  std::vector<uint64_t> bigger(static_cast<size_t>(cap) + 16, kNoKey);
  uint64_t* at = reinterpret_cast<uint64_t*>((reinterpret_cast<uintptr_t>(bigger.data()) + 63) & ~uintptr_t{63}) + 3;
  std::copy(heapAt_, heapAt_ + at_.heapSize, at);
  heap_.swap(bigger);
  heapAt_ = at;
  heapCap_ = cap;
}

void PathSearch::Finish(SearchStatus st) {
  bool smooth = false;
  if (st == SearchStatus::Found) {
    const Vec3* const positions = graph_->Positions();
    for (int32_t n = end_; n >= 0; n = (n == start_) ? -1 : parent_[n]) route_.push_back(positions[n]);
    std::reverse(route_.begin(), route_.end());
    smooth = smoothing_ == _PathSmoothing::On && route_.size() > 2;
  }
  Commit(smooth);
  status_ = st;
}

void PathSearch::Commit(bool smoothRoute) {
  NodeGraph& g = *graph_;
  const uint32_t count = at_.scoredCount;
  auto writeBack = [&](uint32_t i) {
    const int32_t n = scored_[i];
    Work& w = work_[n];
    NodeTD& nd = g[n];
    nd.scoreG = w.G;
    nd.scoreH = w.H;
    nd.scoreF = w.G + w.H;  // always so in the search
    w.tag = kUntouched;
  };
  // Smoothing is one long chain (each point waits on the one before it), the write-back many
  // independent stores: done in turns, the one runs while the other waits.
  uint32_t done = 0;
  if (smoothRoute) {
    const size_t last = route_.size() - 1;
    const uint32_t share = count / static_cast<uint32_t>(last) + 1;
    for (size_t i = 1; i < last; ++i) {
      SmoothPoint(route_.data(), i);
      for (const uint32_t stop = std::min(count, done + share); done < stop; ++done) writeBack(done);
    }
  }
  for (; done < count; ++done) writeBack(done);
  for (uint32_t i = 0; i < at_.tempCount; ++i) g[tempG_[i].first].tempScoreG = tempG_[i].second;
  work_[start_].tag = kUntouched;
  at_.scoredCount = 0;
  at_.tempCount = 0;
  for (uint32_t i = 0; i < at_.heapSize; ++i) heapAt_[i] = kNoKey;
  at_.heapSize = 0;
  at_.held = false;
}

void PathSearch::Cancel() {
  if (status_ != SearchStatus::Paused) return;
  Commit(false);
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
    for (size_t i = 1; i + 1 < p.size(); ++i) SmoothPoint(p.data(), i);
  return p;
}

std::vector<Vec3> InvertArray(const std::vector<Vec3>& p) { return std::vector<Vec3>(p.rbegin(), p.rend()); }

}  // namespace orvan
