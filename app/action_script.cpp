/*
 * Turns a text script of timed player actions into game calls and mouse input. Parse checks each
 * line's form and sorts the accepted actions by time. Frame then takes the ones that are due, and
 * Perform turns each into a call on the game's managers or a click queued in the input script.
 * What depends on the level, such as a cell or a tower name, is resolved in Perform, because the
 * level must be running to answer. The resulting Outcome goes to the trace, and to the caller's
 * report when the action was impossible. Actions share the cursor next_, which moves only forward.
 */
#include "app/action_script.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

#include "backends/headless/input_script.h"
#include "core/game_control.h"
#include "core/orvan.h"
#include "paths/build_manager.h"
#include "paths/platform_td.h"
#include "platform/json_text.h"
#include "platform/resources.h"
#include "progression/ability_manager.h"
#include "progression/perk_manager.h"
#include "units/unit_tower.h"
#include "waves/spawn_manager.h"

namespace orvan::app {

namespace {

// The argument counts exclude the time and the verb. Parse enforces them, so Perform can index
// args up to minArgs without checking.
struct VerbInfo {
  const char* verb;
  int minArgs, maxArgs;
  const char* usage;
};

// A new verb needs a row here, a branch in Perform, and an entry in Parse's argument checks if it
// takes a point or a whole number.
constexpr VerbInfo kVerbs[] = {
    {"tap", 1, 1, "tap POINT"},
    {"build", 2, 2, "build TOWER POINT"},
    {"upgrade", 1, 2, "upgrade POINT [OPTION]"},
    {"sell", 1, 1, "sell POINT"},
    {"priority", 2, 2, "priority POINT Nearest|Weakest|Toughest|First|Random"},
    {"wave", 0, 0, "wave"},
    {"pause", 0, 0, "pause"},
    {"resume", 0, 0, "resume"},
    {"fast", 1, 1, "fast on|off"},
    {"ability", 2, 2, "ability N POINT"},
    {"perk", 1, 1, "perk N"},
};

// The order must match the numeric values of the tower's targetPriority, since Perform compares an
// index into this array with that value. Its loops also count to 5, the length of this array.
constexpr const char* kPriorities[] = {"Nearest", "Weakest", "Toughest", "First", "Random"};

const VerbInfo* FindVerb(const std::string& v) {
  for (const VerbInfo& i : kVerbs)
    if (v == i.verb) return &i;
  return nullptr;
}

// The whole string must be consumed, so "1.5x" fails, and so does text with no number, where
// strtod leaves end at the start. The finite test turns away "inf", "nan" and overflowing values
// such as "1e999", which would upset the sort by time.
bool ParseNumber(const std::string& s, double& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  return *end == '\0' && std::isfinite(v);
}

// Digits only, so a sign is refused and callers never see a negative result. Nine digits at most
// keeps the value at or below 999999999, which fits an int, so stoi cannot throw. On failure v is
// left as it was.
bool ParseInt(const std::string& s, int& v) {
  if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  v = std::stoi(s);
  return true;
}

// "X,Y" or "cell:I,K" or "cell:NAME:I,K".
struct Point {
  bool cell = false;
  std::string platform;  // empty: the first platform
  double x = 0, y = 0;
  int i = 0, k = 0;
};

// Splits at the first comma; in "1,2,3" the second part is "2,3", which ParseNumber refuses.
bool ParsePair(const std::string& s, double& a, double& b) {
  size_t comma = s.find(',');
  return comma != std::string::npos && ParseNumber(s.substr(0, comma), a) && ParseNumber(s.substr(comma + 1), b);
}

// Checks the form alone and needs no level, so Parse can use it before play. On failure p may be
// partly filled and only why is meaningful.
bool ParsePoint(const std::string& s, Point& p, std::string& why) {
  if (s.rfind("cell:", 0) == 0) {
    p.cell = true;
    std::string rest = s.substr(5);
    // The last colon separates the name from the numbers, so a platform name may itself contain
    // colons: "cell:A:B:3,4" gives platform "A:B" and cell 3,4.
    size_t colon = rest.rfind(':');
    if (colon != std::string::npos) {
      p.platform = rest.substr(0, colon);
      rest = rest.substr(colon + 1);
    }
    size_t comma = rest.find(',');
    if (comma == std::string::npos || !ParseInt(rest.substr(0, comma), p.i) || !ParseInt(rest.substr(comma + 1), p.k)) {
      why = fmt::format("\"{}\" is not a cell (cell:I,K or cell:PLATFORM:I,K, whole numbers from 0)", s);
      return false;
    }
    return true;
  }
  if (!ParsePair(s, p.x, p.y)) {
    why = fmt::format("\"{}\" is not a point (X,Y on the screen, or cell:I,K)", s);
    return false;
  }
  return true;
}

// The cast to unsigned char is needed because tolower is undefined for negative values, which a
// plain char can hold for non-ASCII bytes.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Where an action's point is on the screen, or why it cannot be used.
bool ScreenPoint(const Point& p, Vec3& screen, std::string& why) {
  if (!p.cell) {
    if (p.x < 0 || p.y < 0 || p.x > Screen::width() || p.y > Screen::height()) {
      why = fmt::format("the point {},{} is off the {}x{} screen", p.x, p.y, Screen::width(), Screen::height());
      return false;
    }
    screen = Vec3(static_cast<float>(p.x), static_cast<float>(p.y), 0);
    return true;
  }
  std::vector<PlatformTD*> platforms = FindObjectsOfType<PlatformTD>();
  PlatformTD* pf = nullptr;
  // The first match wins, so among platforms with the same name the later ones cannot be reached
  // by a script.
  for (PlatformTD* c : platforms)
    if (p.platform.empty() || c->gameObject().name() == p.platform) {
      pf = c;
      break;
    }
  if (!pf) {
    why = p.platform.empty() ? "the level has no build platform"
                             : fmt::format("the level has no platform \"{}\"", p.platform);
    return false;
  }
  // Adding a half before the cast rounds to the nearest whole cell count, so a size stored as
  // 3.9999 still gives 4 cells.
  int nx = static_cast<int>(pf->size.x + 0.5f), nz = static_cast<int>(pf->size.y + 0.5f);
  // Only the upper bound is tested, because ParseInt lets no negative index through.
  if (p.i >= nx || p.k >= nz) {
    why = fmt::format("cell {},{} is off the platform \"{}\" ({}x{} cells)", p.i, p.k, pf->gameObject().name(), nx, nz);
    return false;
  }
  float g = BuildManager::GetGridSize();
  Camera* cam = Camera::main();
  if (!cam || g <= 0) {
    why = !cam ? "the level has no main camera to tap through" : "the level has no build grid";
    return false;
  }
  SceneObject o = pf->gameObject();
  // The centre of the cell, measured from the platform's middle. With 10 cells of size 1, cell 3
  // lies at 3.5 - 5 = -1.5 and cell 0 at -4.5. BuildCells uses the same formula, so scripts and
  // bots aim at the same spots.
  Vec3 local((static_cast<float>(p.i) + 0.5f) * g - 0.5f * static_cast<float>(nx) * g, 0,
             (static_cast<float>(p.k) + 0.5f) * g - 0.5f * static_cast<float>(nz) * g);
  Vec3 w = o.position() + o.rotation() * local;
  // Height is set after the rotation, to the platform's top: its centre plus half its scale.
  w.y = o.position().y + 0.5f * o.lossyScale().y;
  Vec3 s = cam->WorldToScreenPoint(w);
  // A z of 0 or less means the point is behind the camera, where the projected x and y are
  // meaningless. Points on the screen's edge are accepted, as they are for X,Y points.
  if (s.z <= 0 || s.x < 0 || s.y < 0 || s.x > Screen::width() || s.y > Screen::height()) {
    why = fmt::format("cell {},{} of \"{}\" is not on the screen", p.i, p.k, pf->gameObject().name());
    return false;
  }
  screen = Vec3(s.x, s.y, 0);
  return true;
}

// Build-list index of a tower named by index, unit name or template name; -1 when none.
int FindTower(const std::string& name) {
  std::vector<Ref<UnitTower>> list = BuildManager::GetTowerList();
  int index = -1;
  // A name made of digits is taken as an index and never compared with tower names. An index past
  // the end gives -1 rather than falling through to the name search.
  if (ParseInt(name, index)) return index < static_cast<int>(list.size()) ? index : -1;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] && (Lower(list[i]->unitName) == Lower(name) || Lower(std::string(list[i]->gameObject().name())) == Lower(name)))
      return static_cast<int>(i);
  return -1;
}

// For the message about an unknown tower. Empty slots are left out but keep their number, so each
// index shown is one that FindTower accepts.
std::string TowerNames() {
  std::string s;
  std::vector<Ref<UnitTower>> list = BuildManager::GetTowerList();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i]) s += fmt::format("{}{} {}", s.empty() ? "" : ", ", i, list[i]->unitName);
  return s.empty() ? "none" : s;
}

// The outcome of one action: done, refused by the game (its message), or impossible as written.
struct Outcome {
  // Done is the default, so returning {} means success. Frame uses these values as indexes into
  // kResult, so both must keep the same order.
  enum Kind { Done, Refused, Impossible } kind = Done;
  std::string msg;
};
Outcome Refused(std::string m) { return {Outcome::Refused, std::move(m)}; }
Outcome Impossible(std::string m) { return {Outcome::Impossible, std::move(m)}; }

// A point that cannot be resolved is impossible, while an empty spot is only refused, since a
// tower may stand there at another time. The tower pointer is to be used only when the outcome is
// Done.
Outcome TowerAt(const Point& p, UnitTower*& tower) {
  Vec3 screen;
  std::string why;
  if (!ScreenPoint(p, screen, why)) return Impossible(why);
  tower = GameControl::Select(screen);
  if (!tower || tower->IsDestroyed()) return Refused("no tower there");
  return {};
}

Outcome Perform(const ScriptAction& a, plat::InputScript& taps, int frame) {
  std::string why;
  Point p;
  // The lambda parses into the shared p and returns a copy. Its parse result can be ignored
  // because Parse has dropped every script with a malformed point.
  auto point = [&](size_t i) {
    ParsePoint(a.args[i], p, why);  // checked when the script was read
    return p;
  };
  const std::string& v = a.verb;
  // Parse accepts a negative time, as it is a valid number; such an action comes due on the first
  // call of Frame and ends here.
  if (a.time < 0) return Impossible("the action comes before the level starts (time below 0)");
  if (GameControl::IsGameOver()) return Refused("the game is over");
  if (v == "tap") {
    Vec3 s;
    if (!ScreenPoint(point(0), s, why)) return Impossible(why);
    // A click as the desktop player makes it: pointer there, button down now and up next frame.
    taps.At(frame).Click({s.x, s.y});
    return {};
  }
  if (v == "build") {
    if (!BuildManager::GetInstance()) return Impossible("the level has no BuildManager");
    int index = FindTower(a.args[0]);
    if (index < 0) return Impossible(fmt::format("no tower \"{}\" in the build list ({})", a.args[0], TowerNames()));
    Vec3 s;
    if (!ScreenPoint(point(1), s, why)) return Impossible(why);
    const UnitTower* tmpl = BuildManager::GetTowerList()[static_cast<size_t>(index)].get();
    // The status in info is not tested here; the string BuildTower returns decides the outcome,
    // and an empty one means the tower was accepted. An empty list slot gives catalogID -1.
    BuildInfo info = BuildManager::CheckBuildPoint(s, tmpl ? tmpl->catalogID : -1);
    std::string msg = BuildManager::BuildTower(index, &info, -1);
    return msg.empty() ? Outcome{} : Refused(msg);
  }
  if (v == "upgrade" || v == "sell" || v == "priority") {
    UnitTower* t = nullptr;
    if (Outcome o = TowerAt(point(0), t); o.kind != Outcome::Done) return o;
    if (v == "sell") {
      if (!t->canBeSold) return Refused("this tower cannot be sold");
      if (t->IsInConstruction()) return Refused("the tower is being built or sold");
      t->Sell();
      return {};
    }
    if (v == "priority") {
      int want = -1;
      for (int i = 0; i < 5; ++i)
        if (Lower(a.args[1]) == Lower(kPriorities[i])) want = i;
      if (want < 0) return Impossible(fmt::format("no target priority \"{}\"", a.args[1]));
      // The player's button steps through the priorities; five steps at most come round.
      for (int n = 0; n < 5 && static_cast<int>(t->targetPriority) != want; ++n) t->IterateTargetPriority(1);
      return {};
    }
    int option = 0;
    if (a.args.size() > 1) ParseInt(a.args[1], option);
    if (t->IsInConstruction()) return Refused("the tower is being built or sold");
    int options = t->ReadyToBeUpgrade();
    if (options == 0) return Refused("the tower has no upgrade");
    // Options count from 0, so with two on offer 0 and 1 are valid and 2 is impossible. Without an
    // argument, option stays 0.
    if (option >= options && options > 0) return Impossible(fmt::format("upgrade option {} of {}", option, options));
    std::string msg = t->Upgrade(option);
    return msg.empty() ? Outcome{} : Refused(msg);
  }
  if (v == "wave") {
    SpawnManager* sm = SpawnManager::instance.get();
    if (!sm) return Impossible("the level has no SpawnManager");
    // Success is read from the state around the call: either a new wave number or the game's start
    // counts as a called wave. Both must be taken before Spawn.
    int before = sm->currentWaveID;
    bool started = GameControl::IsGameStarted();
    SpawnManager::Spawn();
    if (sm->currentWaveID == before && started == GameControl::IsGameStarted())
      return Refused("the next wave cannot be called now");
    return {};
  }
  if (v == "pause") {
    if (GameControl::IsGamePaused()) return Refused("the game is paused already");
    GameControl::PauseGame();
    return {};
  }
  if (v == "resume") {
    if (!GameControl::IsGamePaused()) return Refused("the game is not paused");
    GameControl::ResumeGame();
    return {};
  }
  if (v == "fast") {
    std::string on = Lower(a.args[0]);
    // Parse does not check this word, so a wrong one shows up only when the action comes due.
    if (on != "on" && on != "off") return Impossible(fmt::format("fast takes on or off, not \"{}\"", a.args[0]));
    if (GameControl::IsGamePaused()) return Refused("the game is paused");
    GameControl::FastForward(on == "on");
    return {};
  }
  if (v == "ability") {
    if (!AbilityManager::IsOn()) return Impossible("the level has no AbilityManager");
    int index = -1;
    ParseInt(a.args[0], index);
    auto& list = AbilityManager::GetAbilityList();
    if (index < 0 || static_cast<size_t>(index) >= list.size())
      return Impossible(fmt::format("no ability {} (the level has {})", a.args[0], list.size()));
    Vec3 s;
    // The point is resolved before the ability is selected, so a bad point does not leave an
    // ability waiting for a target. It is checked even for an ability that needs no target.
    if (!ScreenPoint(point(1), s, why)) return Impossible(why);
    // The ability's button, then a click on the target as the player makes it.
    std::string msg = AbilityManager::SelectAbility(index, -1);
    if (!msg.empty()) return Refused(msg);
    if (list[static_cast<size_t>(index)].requireTargetSelection) {
      // The pointer moves one frame before the click, so called at frame 100 this moves at 101 and
      // clicks at 102.
      taps.At(frame + 1).MouseMove({s.x, s.y});
      taps.At(frame + 2).Click({s.x, s.y});
    }
    return {};
  }
  if (v == "perk") {
    if (!PerkManager::IsOn()) return Impossible("the level has no PerkManager");
    int id = -1;
    ParseInt(a.args[0], id);
    std::string msg = PerkManager::PurchasePerk(id);
    return msg.empty() ? Outcome{} : Refused(msg);
  }
  // Parse refuses verbs missing from kVerbs, so a parsed script gets here only if a verb has a row
  // there but no branch above.
  return Impossible(fmt::format("unknown action \"{}\"", v));
}

}  // namespace

std::optional<ActionScript> ActionScript::Parse(const std::string& text, const std::string& source,
                                                std::vector<std::string>& problems) {
  ActionScript s;
  s.source_ = source;
  // The list may already hold problems from elsewhere; comparing with this count makes the result
  // depend on this script alone.
  size_t before = problems.size();
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  while (std::getline(in, raw)) {
    ++lineNo;
    std::string line = raw.substr(0, raw.find('#'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string x; words >> x;) w.push_back(x);
    if (w.empty()) continue;
    auto bad = [&](const std::string& msg) { problems.push_back(fmt::format("{}:{}: {}", source, lineNo, msg)); };
    ScriptAction a;
    a.line = lineNo;
    if (!ParseNumber(w[0], a.time)) {
      bad(fmt::format("a line starts with the time in seconds, not \"{}\"", w[0]));
      continue;
    }
    if (w.size() < 2) {
      bad("the time is not followed by an action");
      continue;
    }
    a.verb = Lower(w[1]);
    a.args.assign(w.begin() + 2, w.end());
    const VerbInfo* vi = FindVerb(a.verb);
    if (!vi) {
      std::string verbs;
      for (const VerbInfo& i : kVerbs) verbs += fmt::format("{}{}", verbs.empty() ? "" : ", ", i.verb);
      bad(fmt::format("unknown action \"{}\" (actions: {})", w[1], verbs));
      continue;
    }
    if (static_cast<int>(a.args.size()) < vi->minArgs || static_cast<int>(a.args.size()) > vi->maxArgs) {
      bad(fmt::format("\"{}\" is written {}", a.verb, vi->usage));
      continue;
    }
    // The arguments that are points, and the whole numbers.
    std::string why;
    Point p;
    bool ok = true;
    // Once ok is false later checks do nothing, so a line yields one problem at most from these
    // checks. The parsed values are discarded; Perform parses the text again.
    auto needPoint = [&](size_t i) {
      if (ok && !ParsePoint(a.args[i], p, why)) bad(why), ok = false;
    };
    auto needInt = [&](size_t i) {
      int n;
      if (ok && !ParseInt(a.args[i], n)) bad(fmt::format("\"{}\" is not a whole number from 0", a.args[i])), ok = false;
    };
    if (a.verb == "tap" || a.verb == "upgrade" || a.verb == "sell" || a.verb == "priority") needPoint(0);
    if (a.verb == "build" || a.verb == "ability") needPoint(1);
    if (a.verb == "ability" || a.verb == "perk") needInt(0);
    if (a.verb == "upgrade" && a.args.size() > 1) needInt(1);
    if (!ok) continue;
    for (const std::string& x : w) a.text += (a.text.empty() ? "" : " ") + x;
    s.actions_.push_back(std::move(a));
  }
  if (problems.size() != before) return std::nullopt;
  // A stable sort keeps actions with equal times in the order of their lines.
  std::stable_sort(s.actions_.begin(), s.actions_.end(),
                   [](const ScriptAction& x, const ScriptAction& y) { return x.time < y.time; });
  return s;
}

std::optional<ActionScript> ActionScript::Load(const std::string& file, std::vector<std::string>& problems) {
  std::string text;
  if (!plat::Resources::ReadTextFile(file, text)) {
    problems.push_back(fmt::format("{}: cannot read the script", file));
    return std::nullopt;
  }
  return Parse(text, file, problems);
}

void ActionScript::Frame(plat::InputScript& taps, int frame, const std::function<void(const std::string&)>& report) {
  // Game time stands still at time scale 0, so real time is added or a scripted resume would never
  // come due. With a pause at 8 and a resume at 10, the resume runs after two real seconds. The
  // sum is never reset, so afterwards the clock stays 2 ahead of game time.
  if (Time::timeScale() == 0) pausedFor_ += Time::unscaledDeltaTime();
  const double clock = Time::timeAsDouble() + pausedFor_;
  // Several actions may run in one frame. The cursor moves before the action is performed, so a
  // refused action is not tried again.
  while (next_ < actions_.size() && actions_[next_].time <= clock) {
    const ScriptAction& a = actions_[next_++];
    Outcome o = Perform(a, taps, frame);
    static constexpr const char* kResult[] = {"done", "refused", "impossible"};
    // The object is left open so that msg can be added; the closing brace comes with the Trace
    // call. Doubled braces are fmt's way to print one.
    std::string payload = fmt::format("{{\"line\":{},\"action\":{},\"result\":\"{}\"", a.line, plat::JsonQuote(a.text),
                                      kResult[o.kind]);
    if (!o.msg.empty()) payload += fmt::format(",\"msg\":{}", plat::JsonQuote(o.msg));
    Orvan::Trace("scriptAction", payload + "}");
    if (o.kind == Outcome::Impossible && report) report(fmt::format("{}:{}: {}: {}", source_, a.line, a.text, o.msg));
  }
}

}  // namespace orvan::app
