/*
 * Carries each event from the code that raises it to its listeners through private signals,
 * telling the trace first, so a recorded event stands before whatever its handlers cause. Sinks,
 * raise operations and clearing are stamped out of one event list by macros. The trace helpers
 * write their payloads around readable unit names that are numbered on first use and dropped when
 * a creep's life ends. The rest loads the item catalogues once, finds items in them by number, and
 * wraps range and touch queries.
 */
#include "core/orvan.h"

#include <fmt/format.h>

#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "core/databases.h"
#include "core/resource_manager.h"
#include "firstperson/fps_weapon.h"
#include "platform/json_text.h"
#include "progression/ability.h"
#include "progression/perk.h"
#include "units/unit.h"
#include "units/unit_creep.h"
#include "units/unit_tower.h"

namespace orvan {

namespace {

// An empty function means tracing is off; the helpers test it before building a payload.
Orvan::TraceFn g_trace;

// The trace's unit names: numbers per template name, given in the order units first appear.
struct TraceNames {
  std::unordered_map<uint64_t, std::string> byObject;
  std::unordered_map<std::string, int> counts;
  // Generation in the upper half, index in the lower: generation 2, index 5 gives 0x200000005. The
  // widening cast must come before the shift, or the generation would be shifted out of a narrower
  // type.
  static uint64_t Key(ObjId id) { return (static_cast<uint64_t>(id.gen) << 32) | id.index; }
  // The lookup inserts an empty string for an unknown unit, which marks it as not yet named. With
  // two Walkers already counted, the next becomes "Walker#3", and later calls return that stored
  // text. The component must not be null.
  std::string& Of(const Component* c) {
    std::string& n = byObject[Key(c->objectId())];
    if (n.empty()) {
      std::string base(c->gameObject().name());
      n = fmt::format("{}#{}", base, ++counts[base]);
    }
    return n;
  }
  // The per-name counts stay, so a forgotten "Walker#3" that is named again gets a new, higher
  // number. Its last target goes too, so the new life is compared with no target.
  void Forget(const Component* c) {
    byObject.erase(Key(c->objectId()));
    targets.erase(Key(c->objectId()));
  }
  void Clear() {
    byObject.clear();
    counts.clear();
    targets.clear();
  }
  // Holds names instead of pointers, so a target object that was recycled under a new name still
  // counts as a change.
  std::unordered_map<uint64_t, std::string> targets;  // each unit's target as last traced
};
TraceNames g_names;

std::string Fixed(float v) { return fmt::format("{:.3f}", v); }

// The hub's signals: only the raise operations below can reach them.
struct Signals {
// Expands the event list into one signal member per event. The object must be defined above the
// sinks further down, which bind references to its members.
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
  // The branch is chosen at compile time by the argument's type. Doubled braces print as single
  // ones, so key "value" with 5 gives {"value":5}.
  if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int>) {
    return fmt::format("{{\"{}\":{}}}", key, v);
  } else if constexpr (std::is_same_v<T, float>) {
    return fmt::format("{{\"{}\":{:.3f}}}", key, v);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return fmt::format("{{\"{}\":{}}}", key, JsonQuote(v));
  } else if constexpr (std::is_same_v<T, RscValues>) {
    // The change and the totals after it.
    std::vector<int> total;
    // The totals are read at the moment of the raise, so whoever raises the event must have
    // changed the amounts already, as ResourceManager::Apply does.
    for (const Rsc& r : ResourceManager::GetResourceList()) total.push_back(r.value);
    return fmt::format("{{\"{}\":[{}],\"total\":[{}]}}", key, fmt::join(v, ","), fmt::join(total, ","));
  } else if constexpr (std::is_convertible_v<T, const Component*>) {
    return fmt::format("{{\"{}\":{}}}", key, Orvan::TraceName(v));
  } else {
    // Catalogue items are the last kind accepted; an event with another argument type needs its
    // own branch above before it compiles.
    static_assert(std::is_convertible_v<T, const OrvanItem*>, "no trace payload for this argument type");
    if (!v) return fmt::format("{{\"{}\":null}}", key);
    return fmt::format("{{\"{}\":{},\"id\":{}}}", key, JsonQuote(v->name), v->ID);
  }
}

}  // namespace

void Orvan::SetTrace(TraceFn fn) {
  g_trace = std::move(fn);
  g_names.Clear();  // each trace counts its units from 1
}

// Returns finished JSON: a quoted name, or the bare word null. Asking for a name can also assign
// one, so the order of calls decides the numbering.
std::string Orvan::TraceName(const Component* unit) { return unit ? JsonQuote(g_names.Of(unit)) : "null"; }

void Orvan::TraceCreepReleased(const Component* creep, int wave, int subWave) {
  if (!g_trace || !creep) return;
  g_names.Forget(creep);  // a pooled creep released again is a new creep
  g_trace("onCreepReleasedE", fmt::format("{{\"unit\":{},\"template\":{},\"wave\":{},\"subWave\":{}}}",
                                          TraceName(creep), JsonQuote(creep->gameObject().name()), wave, subWave));
}

// A hit without a known source is still reported, with "by" as null; only a missing target unit
// suppresses it.
void Orvan::TraceHit(const Component* unit, const Component* by, float shieldDamage, float hpDamage, float shieldLeft,
                     float hpLeft) {
  if (!g_trace || !unit) return;
  g_trace("onUnitDamagedE",
          fmt::format("{{\"unit\":{},\"by\":{},\"shieldDamage\":{},\"hpDamage\":{},\"shield\":{},\"hp\":{}}}",
                      TraceName(unit), TraceName(by), Fixed(shieldDamage), Fixed(hpDamage), Fixed(shieldLeft),
                      Fixed(hpLeft)));
}

// `values` is pasted directly behind the effect's closing quote, so it has to bring its own
// leading comma. `effect` is not escaped and must hold no quotes or backslashes.
void Orvan::TraceEffect(const Component* unit, const char* effect, bool applied, const std::string& values) {
  if (!g_trace || !unit) return;
  g_trace(applied ? "onEffectAppliedE" : "onEffectEndedE",
          fmt::format("{{\"unit\":{},\"effect\":\"{}\"{}}}", TraceName(unit), effect, values));
}

void Orvan::TraceTarget(const Component* unit, const Component* target) {
  if (!g_trace || !unit) return;
  std::string name = TraceName(target);
  // A unit seen for the first time starts from "null", so reporting no target for it is silent.
  // The sequence none, Creep#1, Creep#1, none therefore writes two lines: one for the gain and one
  // for the loss.
  auto [it, added] = g_names.targets.try_emplace(TraceNames::Key(unit->objectId()), "null");
  if (it->second == name) return;
  it->second = name;
  g_trace("onTargetChangedE", fmt::format("{{\"unit\":{},\"target\":{}}}", TraceName(unit), name));
}
bool Orvan::Tracing() { return static_cast<bool>(g_trace); }
void Orvan::Trace(std::string_view event, const std::string& payload) {
  if (g_trace) g_trace(event, payload);
}

// Each event: its sink, and its raise operation, which reports to the trace before raising.
// A hit is traced with its figures where it lands (TraceHit), not here.
constexpr bool HubTraces(std::string_view event) { return event != "onUnitDamagedE"; }
// A creep that died or got through is done with its name: its pooled object comes back as
// another creep.
template <class T>
void AfterTrace(std::string_view event, const T& arg) {
  // The type test is made at compile time because arguments such as int cannot be handed to
  // Forget. It must run after the payload is built, which still needs the old name.
  if constexpr (std::is_convertible_v<T, const Component*>)
    if (arg && (event == "onCreepDestroyedE" || event == "onCreepDestinationE")) g_names.Forget(arg);
}
// The event's own identifier becomes the trace name and the parameter's identifier the JSON key,
// so renaming either in the list changes the trace output. Listeners are raised whether or not a
// trace is set.
#define ORV_HUB_EVENT(event, OnEvent, Arg, key)                            \
  Sink<Arg>& Orvan::event = g_signals.event;                               \
  void Orvan::OnEvent(Arg key) {                                           \
    if (HubTraces(#event) && g_trace) {                                    \
      g_trace(#event, Payload(#key, key));                                 \
      AfterTrace(#event, key);                                             \
    }                                                                      \
    g_signals.event.Raise(key);                                            \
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

// Going through the same event list means a newly added event is cleared without an edit here. The
// trace function is left in place.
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

// Later calls return at once, so every level after the first shares the same lists until ResetDB
// clears the flag.
void Orvan::InitDB() {
  if (init) return;
  init = true;
  towerDBList = TowerDB::Load();
  abilityDBList.clear();
  // Only addresses are stored, so the records that Load hands out must stay where they are for as
  // long as these lists are used.
  for (Ability& a : AbilityDB::Load()) abilityDBList.push_back(&a);
  perkDBList.clear();
  for (Perk& p : PerkDB::Load()) perkDBList.push_back(&p);
  fpsWeaponDBList = FPSWeaponDB::Load();
}

// Emptying the lists along with the flag makes lookups return null until the next InitDB, instead
// of pointers to destroyed templates.
void Orvan::ResetDB() {
  init = false;
  towerDBList.clear();
  abilityDBList.clear();
  perkDBList.clear();
  fpsWeaponDBList.clear();
}
// The lists point into catalogue templates, which Engine::Reset destroys.
ORV_ON_ENGINE_RESET("item databases", &Orvan::ResetDB);

// The four lookups search linearly: the first match wins if a number occurs twice, and an unknown
// number or an unloaded list gives null. Towers and weapons match on catalogID, abilities and
// perks on ID.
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

// A minimum of 0 switches the lower bound off entirely, so a unit standing exactly at `pos` is
// still returned.
std::vector<Unit*> Orvan::GetUnitInRange(Vec3 pos, float range, LayerSet mask) { return GetUnitInRange(pos, range, 0, mask); }
std::vector<Unit*> Orvan::GetUnitInRange(Vec3 pos, float range, float minRange, LayerSet mask) {
  std::vector<Unit*> out;
  GetUnitInRange(pos, range, minRange, mask, out);
  return out;
}

}  // namespace orvan

namespace orvan {

// An unknown pointer yields the fixed point (0, -50, 0), so callers get no separate sign that the
// touch is gone.
Vec3 Orvan::GetTouchPosition(int pointerID) {
  const Touch* t = Input::FindTouch(pointerID);
  return t ? Vec3{t->position.x, t->position.y, 0} : Vec3{0, -50, 0};
}
// A touch that cannot be found counts as neither starting nor ending, here and in IsTouchEnding.
bool Orvan::IsTouchStarting(int pointerID) {
  const Touch* t = Input::FindTouch(pointerID);
  return t && t->phase == TouchPhase::Began;
}
bool Orvan::IsTouchEnding(int pointerID) {
  const Touch* t = Input::FindTouch(pointerID);
  return t && t->phase == TouchPhase::Ended;
}

}  // namespace orvan
