#include "core/orvan.h"

#include <fmt/format.h>

#include <type_traits>

#include "core/databases.h"
#include "firstperson/fps_weapon.h"
#include "platform/json_text.h"
#include "progression/ability.h"
#include "progression/perk.h"
#include "units/unit.h"
#include "units/unit_creep.h"
#include "units/unit_tower.h"

namespace orvan {

namespace {

Orvan::TraceFn g_trace;

// The hub's signals: only the raise operations below can reach them.
struct Signals {
#define ORV_HUB_EVENT(event, OnEvent, Arg, key) Signal<Arg> event;
#define ORV_HUB_EVENT0(event, OnEvent) Signal<> event;
#include "core/hub_events.def"
#undef ORV_HUB_EVENT
#undef ORV_HUB_EVENT0
};
Signals g_signals;

// The trace payload of an event's argument under its key.
template <class T>
std::string Payload(const char* key, const T& v) {
  if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int>) {
    return fmt::format("{{\"{}\":{}}}", key, v);
  } else if constexpr (std::is_same_v<T, float>) {
    return fmt::format("{{\"{}\":{:.3f}}}", key, v);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return fmt::format("{{\"{}\":{}}}", key, JsonQuote(v));
  } else if constexpr (std::is_same_v<T, RscValues>) {
    return fmt::format("{{\"{}\":[{}]}}", key, fmt::join(v, ","));
  } else if constexpr (std::is_convertible_v<T, const Component*>) {
    if (!v) return fmt::format("{{\"{}\":null}}", key);
    return fmt::format("{{\"{}\":{},\"id\":{}}}", key, JsonQuote(v->gameObject().name()), v->objectId().index);
  } else {
    static_assert(std::is_convertible_v<T, const OrvanItem*>, "no trace payload for this argument type");
    if (!v) return fmt::format("{{\"{}\":null}}", key);
    return fmt::format("{{\"{}\":{},\"id\":{}}}", key, JsonQuote(v->name), v->ID);
  }
}

}  // namespace

void Orvan::SetTrace(TraceFn fn) { g_trace = std::move(fn); }
bool Orvan::Tracing() { return static_cast<bool>(g_trace); }
void Orvan::Trace(std::string_view event, const std::string& payload) {
  if (g_trace) g_trace(event, payload);
}

// Each event: its sink, and its raise operation, which reports to the trace before raising.
#define ORV_HUB_EVENT(event, OnEvent, Arg, key)       \
  Sink<Arg>& Orvan::event = g_signals.event;          \
  void Orvan::OnEvent(Arg key) {                      \
    if (g_trace) g_trace(#event, Payload(#key, key)); \
    g_signals.event.Raise(key);                       \
  }
#define ORV_HUB_EVENT0(event, OnEvent)    \
  Sink<>& Orvan::event = g_signals.event; \
  void Orvan::OnEvent() {                 \
    if (g_trace) g_trace(#event, "{}");   \
    g_signals.event.Raise();              \
  }
#include "core/hub_events.def"
#undef ORV_HUB_EVENT
#undef ORV_HUB_EVENT0

void Orvan::ClearAllHandlers() {
#define ORV_HUB_EVENT(event, OnEvent, Arg, key) g_signals.event.Clear();
#define ORV_HUB_EVENT0(event, OnEvent) g_signals.event.Clear();
#include "core/hub_events.def"
#undef ORV_HUB_EVENT
#undef ORV_HUB_EVENT0
}

// A new run starts with no listeners and no trace.
ORV_ON_ENGINE_RESET("hub", [] {
  Orvan::ClearAllHandlers();
  Orvan::SetTrace(nullptr);
});

void Orvan::InitDB() {
  if (init) return;
  init = true;
  towerDBList = TowerDB::Load();
  abilityDBList.clear();
  for (Ability& a : AbilityDB::Load()) abilityDBList.push_back(&a);
  perkDBList.clear();
  for (Perk& p : PerkDB::Load()) perkDBList.push_back(&p);
  fpsWeaponDBList = FPSWeaponDB::Load();
}

void Orvan::ResetDB() {
  init = false;
  towerDBList.clear();
  abilityDBList.clear();
  perkDBList.clear();
  fpsWeaponDBList.clear();
}
// The lists point into catalogue templates, which Engine::Reset destroys.
ORV_ON_ENGINE_RESET("item databases", &Orvan::ResetDB);

UnitTower* Orvan::GetDBTower(int catalogID) {
  for (auto& t : towerDBList)
    if (t && t->catalogID == catalogID) return t.get();
  return nullptr;
}
FPSWeapon* Orvan::GetDBFpsWeapon(int catalogID) {
  for (auto& w : fpsWeaponDBList)
    if (w && w->catalogID == catalogID) return w.get();
  return nullptr;
}
Ability* Orvan::GetDBAbility(int id) {
  for (Ability* a : abilityDBList)
    if (a && a->ID == id) return a;
  return nullptr;
}
Perk* Orvan::GetDBPerk(int id) {
  for (Perk* p : perkDBList)
    if (p && p->ID == id) return p;
  return nullptr;
}

std::vector<Unit*> Orvan::GetUnitInRange(Vec3 pos, float range, LayerSet mask) { return GetUnitInRange(pos, range, 0, mask); }
std::vector<Unit*> Orvan::GetUnitInRange(Vec3 pos, float range, float minRange, LayerSet mask) {
  std::vector<Unit*> out;
  GetUnitInRange(pos, range, minRange, mask, out);
  return out;
}

}  // namespace orvan

namespace orvan {

Vec3 Orvan::GetTouchPosition(int pointerID) {
  const Touch* t = Input::FindTouch(pointerID);
  return t ? Vec3{t->position.x, t->position.y, 0} : Vec3{0, -50, 0};
}
bool Orvan::IsTouchStarting(int pointerID) {
  const Touch* t = Input::FindTouch(pointerID);
  return t && t->phase == TouchPhase::Began;
}
bool Orvan::IsTouchEnding(int pointerID) {
  const Touch* t = Input::FindTouch(pointerID);
  return t && t->phase == TouchPhase::Ended;
}

}  // namespace orvan
