/*
 * Reads the running level into plain lists that bots can score: route samples, build cells with
 * their screen points, and the towers in play. Routes pass from RoutePoints to SamplesAlong, kept
 * apart so a caller can compare routes before sampling again. Nothing is cached here, so each call
 * searches the scene afresh, and the pointers returned refer to live scene objects.
 */
#include "app/bot_world.h"

#include <algorithm>
#include <cmath>

#include "core/resource_manager.h"
#include "paths/build_manager.h"
#include "paths/path_td.h"
#include "paths/platform_td.h"
#include "units/unit_tower.h"

namespace orvan::app {

// An empty cost counts as not affordable rather than free, and -1 is the answer that means nothing
// falls short.
bool Affordable(const RscValues& cost) {
  return !cost.empty() && ResourceManager::HasSufficientResource(cost) == -1;
}

int TowerIndex(int catalogID) {
  std::vector<Ref<UnitTower>> list = BuildManager::GetTowerList();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] && list[i]->catalogID == catalogID) return static_cast<int>(i);
  return -1;
}

// Existing lists are cleared and refilled to keep their memory. The final resize drops lists left
// over from a call that found more paths.
void RoutePoints(std::vector<std::vector<Vec3>>& out) {
  size_t n = 0;
  for (PathTD* p : FindObjectsOfType<PathTD>()) {
    if (out.size() <= n) out.emplace_back();
    std::vector<Vec3>& pts = out[n++];
    pts.clear();
    for (int i = 0; i < p->GetPathWPCount(); ++i) {
      const std::vector<Vec3>& sec = p->GetWPSectionPoints(i);
      pts.insert(pts.end(), sec.begin(), sec.end());
    }
  }
  out.resize(n);
}

std::vector<Vec3> SamplesAlong(const std::vector<std::vector<Vec3>>& routes, float step) {
  std::vector<Vec3> samples;
  for (const std::vector<Vec3>& pts : routes) {
    for (size_t i = 1; i < pts.size(); ++i) {
      float d = Vec3::Distance(pts[i - 1], pts[i]);
      // A very long section (levels reach a million units) is sampled more sparsely.
      constexpr int kMostSamplesPerSection = 4000;
      // Compared as a float before the cast, since a huge ratio would not fit an int.
      float steps = d / step;
      int n = steps >= kMostSamplesPerSection ? kMostSamplesPerSection : std::max(1, static_cast<int>(steps));
      for (int k = 0; k < n; ++k) samples.push_back(Vec3::Lerp(pts[i - 1], pts[i], static_cast<float>(k) / n));
    }
    if (!pts.empty()) samples.push_back(pts.back());
  }
  return samples;
}

std::vector<Vec3> RouteSamples(float step) {
  std::vector<std::vector<Vec3>> routes;
  RoutePoints(routes);
  return SamplesAlong(routes, step);
}

std::vector<BuildCell> BuildCells() {
  std::vector<BuildCell> out;
  float g = BuildManager::GetGridSize();
  Camera* cam = Camera::main();
  if (!cam || g <= 0) return out;
  for (PlatformTD* pf : FindObjectsOfType<PlatformTD>()) {
    SceneObject o = pf->gameObject();
    int nx = static_cast<int>(pf->size.x + 0.5f), nz = static_cast<int>(pf->size.y + 0.5f);
    Vec3 pos = o.position();
    Quat rot = o.rotation();
    float top = pos.y + 0.5f * o.lossyScale().y;
    // On a huge platform the bot looks at an even spread of cells rather than every one, so a
    // level with an oversized platform stays playable.
    constexpr double kMaxCellsPerPlatform = 400;
    // A 100 by 100 platform gives sqrt(10000 / 400) = 5, so every fifth cell from cell 2 is taken,
    // 20 by 20 in all. Up to 400 cells the stride is 1.
    int stride = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(nx) * nz / kMaxCellsPerPlatform))));
    for (int k = stride / 2; k < nz; k += stride) {
      for (int i = stride / 2; i < nx; i += stride) {
        Vec3 local((static_cast<float>(i) + 0.5f) * g - 0.5f * static_cast<float>(nx) * g, 0,
                   (static_cast<float>(k) + 0.5f) * g - 0.5f * static_cast<float>(nz) * g);
        Vec3 w = pos + rot * local;
        w.y = top;
        Vec3 screen = cam->WorldToScreenPoint(w);
        if (screen.z <= 0) continue;
        out.push_back({w, Vec3(screen.x, screen.y, 0), pf});
      }
    }
  }
  return out;
}

std::vector<UnitTower*> PlayerTowers() {
  std::vector<UnitTower*> out;
  for (UnitTower* t : FindObjectsOfType<UnitTower>())
    if (!t->IsSampleTower() && !t->IsDestroyed() && t->gameObject().position().y < 9000) out.push_back(t);
  return out;
}

}  // namespace orvan::app
