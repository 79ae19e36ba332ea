// The route search done the slow, obvious way, step by step on the nodes' own fields, with the
// open list as an array of slots scanned for the smallest score. Tests and the benchmark check
// PathSearch against it; the game never uses it.
#pragma once

#include <deque>
#include <vector>

#include "paths/node_graph.h"
#include "paths/path_search.h"

namespace orvan::oracle {

struct Result {
  std::vector<plat::Vec3> route;
  bool found = false;
  int expanded = 0;  // nodes closed
  int pauses = 0;    // frames waited (timed search only)
};

// A timed search when scanNodeLimitPerFrame >= 0 (counting the frames it would wait), else an
// immediate one. Resets the graph when done, as both kinds of search do.
inline Result Search(NodeGraph& graph, NodeTD* startN, NodeTD* endN, int scanNodeLimitPerFrame,
                     _PathSmoothing smoothing) {
  Result res;
  std::vector<NodeTD*> closeList;
  std::vector<NodeTD*> openList(graph.Size(), nullptr);
  std::deque<int> emptySlotList;
  int usedSlotCount = 0;
  int scanCount = 0;
  NodeTD* current = startN;
  bool found = true;
  while (current != endN) {
    closeList.push_back(current);
    current->listState = _ListStateTD::Close;
    current->ProcessNeighbour(*endN);
    for (NodeTD* n : current->neighbourNode) {
      if (n->listState == _ListStateTD::Unassigned && n->walkable) {
        n->listState = _ListStateTD::Open;
        if (!emptySlotList.empty()) {
          openList[emptySlotList.front()] = n;
          emptySlotList.pop_front();
        } else {
          openList[usedSlotCount] = n;
          usedSlotCount += 1;
        }
      }
    }
    if (usedSlotCount < 1) {
      found = false;
      break;
    }
    int chosen = -1;
    float chosenScore = 0;
    for (int i = 0; i < usedSlotCount; ++i) {
      if (openList[i] == nullptr) continue;
      if (chosen < 0 || openList[i]->scoreF < chosenScore) {
        chosen = i;
        chosenScore = openList[i]->scoreF;
      }
    }
    if (chosen < 0) {
      found = false;
      break;
    }
    current = openList[chosen];
    openList[chosen] = nullptr;
    emptySlotList.push_back(chosen);
    if (scanNodeLimitPerFrame >= 0) {
      scanCount += 1;
      if (scanCount > scanNodeLimitPerFrame) {
        scanCount = 0;
        res.pauses += 1;
      }
    }
  }
  res.expanded = static_cast<int>(closeList.size());
  res.found = found;
  if (found) {
    std::vector<plat::Vec3> p;
    for (NodeTD* n = endN; n != nullptr; n = n->parent) p.push_back(n->pos);
    res.route = InvertArray(p);
    SmoothPath(res.route, smoothing);
  }
  graph.ResetGraph();
  return res;
}

inline Result ForceSearch(NodeGraph& graph, NodeTD* startN, NodeTD* endN, NodeTD* blockN,
                          _PathSmoothing smoothing) {
  if (blockN) blockN->walkable = false;
  Result r = Search(graph, startN, endN, -1, smoothing);
  if (blockN) blockN->walkable = true;
  return r;
}

}  // namespace orvan::oracle
