/*
 * Turns JSON text into object hierarchies: templates, built once and cached as inactive assets,
 * and scenes, built aside and swapped in only when nothing was wrong. A load parses the text,
 * loads the prefabs it names, builds objects with default components, fills their fields through a
 * JSON reader and then runs the load checks. Problems are gathered in a list with file and place
 * instead of being thrown, and one problem is enough to discard what the file created. The cache,
 * the chain of running loads, the provided texts and the problem lists live in one shared state. A
 * scene asked for during a frame waits for the end-of-frame hook.
 */
#include "platform/resources.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include <fmt/format.h>

#include "platform/dirs.h"
#include "platform/data_limits.h"
#include "platform/engine.h"
#include "platform/engine_internal.h"
#include "platform/fields.h"
#include "platform/log.h"

namespace plat {

using json = nlohmann::json;
namespace fs = std::filesystem;

std::string PrintableText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    // Where char is signed, a UTF-8 byte would be negative and pass for a control character in the
    // test below.
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) out += fmt::format("\\u{:04x}", u);
    else out += c;
  }
  return out;
}

namespace {

std::string Printable(std::string_view s) { return PrintableText(s); }

// A name quoted for a message, shortened when it is too long to read.
std::string Quoted(std::string_view name) {
  // Counted in bytes before escaping, so 60 control characters still take 360 characters on
  // screen.
  constexpr size_t kShown = 60;
  if (name.size() <= kShown) return "\"" + Printable(name) + "\"";
  return "\"" + Printable(name.substr(0, kShown)) + "...\"";
}

}  // namespace

// An empty location means the problem concerns the whole file or the root object, and its part is
// left out. Each part is escaped, since all of them can carry text from data.
std::string Problem::ToString() const {
  if (location.empty()) return fmt::format("{}: {}", Printable(file), Printable(message));
  return fmt::format("{}: {}: {}", Printable(file), Printable(location), Printable(message));
}

namespace {

// The root is held as an id, not a pointer, so an entry whose object has been destroyed is noticed
// when the id no longer resolves. `loading` is true from the moment the text is parsed until the
// template is complete.
struct CacheEntry {
  ObjId root;
  bool loading = false;
};

struct ResState {
  std::string root;
  std::map<std::string, std::string, std::less<>> provided;
  std::map<std::string, std::string, std::less<>> providedScenes;
  std::map<std::string, CacheEntry, std::less<>> cache;
  // Replaced as a whole by each load that is reported as failed; `failedLoads` below is the list
  // that accumulates.
  std::vector<Problem> lastProblems;
  std::string activeScene;
  // One slot: a second request in the same frame replaces the first. The separate flag tells a
  // request for an empty name, which still has to be reported, from no request.
  std::string pendingScene;
  bool pending = false;
  // Templates being loaded, outermost first: each one waits for the next to finish.
  std::vector<std::string> chain;
  // While a load runs, a template that failed is not read again: its problems are kept until
  // the outermost load ends, so a broken file that many others use costs one reading.
  int loadsRunning = 0;
  std::map<std::string, std::vector<Problem>, std::less<>> failedMeanwhile;
  std::vector<Problem> failedLoads;
  std::vector<LoadCheck> loadChecks;
};

// Marks the time a load runs (loads nest: a template needs others).
struct LoadRun {
  LoadRun();
  ~LoadRun();
  LoadRun(const LoadRun&) = delete;
  LoadRun& operator=(const LoadRun&) = delete;
};

// Created on first use and never freed, so static initialisers of other files can register load
// checks before this file's own statics have run, and nothing at exit finds it destroyed.
ResState& TheResources() {
  static ResState* r = [] {
    auto* s = new ResState();
    // $ORVAN_ASSETS, then the installed game's own assets, then the build's source folder.
    const char* env = std::getenv("ORVAN_ASSETS");
    // A variable that is set but empty counts as unset. The installed folder is looked up only
    // when the variable does not decide.
    std::string installed = env && env[0] ? std::string() : Dirs::InstalledAssetDir();
#ifdef ORVAN_ASSET_DIR
    const char* built = ORVAN_ASSET_DIR;
#else
    const char* built = "assets";
#endif
    s->root = env && env[0] ? env : !installed.empty() ? installed : built;
    return s;
  }();
  return *r;
}

// Gives the "got ..." half of a type message. The distinction follows how the number was written:
// 3 is a whole number here and 3.0 a number, although ReadWhole accepts both.
const char* KindName(const json& j) {
  switch (j.type()) {
    case json::value_t::null: return "null";
    case json::value_t::object: return "an object";
    case json::value_t::array: return "a list";
    case json::value_t::string: return "a string";
    case json::value_t::boolean: return "true/false";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "a whole number";
    case json::value_t::number_float: return "a number";
    default: return "something else";
  }
}

LoadRun::LoadRun() { ++TheResources().loadsRunning; }
LoadRun::~LoadRun() {
  // The memory of failures ends with the outermost load, so the next load reads a file again and
  // sees its new content. A template inside a scene takes the count from 1 to 2 and back to 1,
  // which clears nothing.
  if (--TheResources().loadsRunning == 0) TheResources().failedMeanwhile.clear();
}

// Why `p` cannot name a file under the asset folder; empty when it can.
std::string NameProblem(std::string_view p) {
  if (p.empty()) return "the name is empty";
  if (p.size() > static_cast<size_t>(limits::kLongestName))
    return fmt::format("the name has {} characters; a name may have at most {}", p.size(), limits::kLongestName);
  if (p.find('\0') != std::string_view::npos) return "the name contains a NUL character";
  if (p.front() == '/') return "the name starts with '/'";
  if (p.find('\\') != std::string_view::npos) return "the name contains '\\'";
  size_t start = 0;
  // The bound includes p.size() so that a trailing slash is caught: for "a/" the second round
  // starts at 2, finds an empty part and refuses the name. With '..' refused as well, the name
  // cannot climb out of the folder it is appended to.
  while (start <= p.size()) {
    size_t end = p.find('/', start);
    std::string_view seg = p.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (seg.empty() || seg == "." || seg == "..") return "the name has an empty, '.' or '..' part";
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return "";
}
bool ValidName(std::string_view p) { return NameProblem(p).empty(); }

constexpr const char* kNotFound = "file not found or unreadable";

// Reads a data file: a plain file (or a link to one) of at most the largest size a data file
// may have. Devices, pipes and folders are refused before anything is read.
bool ReadFile(const std::string& path, std::string& out, std::string* why = nullptr) {
  // Each refusal goes through here. `out` is assigned only at the very end, so a failed read
  // leaves the caller's text as it was.
  auto fail = [&](std::string msg) {
    if (why) *why = std::move(msg);
    return false;
  };
  // The system would take the path as ending at the NUL and open another file than the one named.
  if (path.find('\0') != std::string::npos) return fail("the file name contains a NUL character");
  std::error_code ec;
  fs::file_status st = fs::status(path, ec);
  if (ec || st.type() == fs::file_type::not_found) return fail(kNotFound);
  if (st.type() != fs::file_type::regular) return fail("not a plain file");
  std::ifstream f(path, std::ios::binary);
  if (!f) return fail(kNotFound);
  std::string text;
  char buf[1 << 16];
  // The last read normally comes up short and puts the stream in a failed state, so the bytes it
  // did deliver are appended before the loop tests the stream again. An empty file makes one round
  // with a count of 0 and succeeds with empty text.
  while (f) {
    f.read(buf, sizeof buf);
    text.append(buf, static_cast<size_t>(f.gcount()));
    // Tested after each block, so a huge or growing file costs at most one 64 KiB block beyond the
    // limit.
    if (static_cast<long long>(text.size()) > limits::kLargestFile)
      return fail(fmt::format("the file is larger than {} MB, the largest data file", limits::kLargestFile >> 20));
  }
  if (f.bad()) return fail(kNotFound);
  out = std::move(text);
  return true;
}

// Reads a file of the asset folder, refusing one whose real location (links followed) is
// outside the folder: a shared level must not read the player's other files.
bool ReadAssetFile(const std::string& file, std::string& out, std::string* why = nullptr) {
  std::error_code ec;
  fs::path root = fs::weakly_canonical(fs::path(TheResources().root), ec);
  if (ec) {
    if (why) *why = kNotFound;
    return false;
  }
  // Unlike the weak form used for the root, this one fails when the file does not exist, and that
  // is reported as not found.
  fs::path real = fs::canonical(fs::path(file), ec);
  if (ec) {
    if (why) *why = kNotFound;
    return false;
  }
  std::string rs = root.string(), fsr = real.string();
  // Without the closing slash a neighbour with a longer name would match: "/game/assets" is also
  // the start of "/game/assets2/x.json".
  if (rs.empty() || rs.back() != '/') rs += '/';
  if (fsr.compare(0, rs.size(), rs) != 0) {
    if (why) *why = "the file is a link to a place outside the asset folder";
    return false;
  }
  // Opens the resolved path that was just compared, not the name with its links.
  return ReadFile(fsr, out, why);
}

// The first '[' or '{' of `text` that nests deeper than the limit, or npos. Syntax is left to
// the parser; this only keeps a file from nesting without end.
size_t TooDeep(const std::string& text, int limit) {
  // Counts open brackets outside strings. With a limit of 2, "[[[" gives index 2, the third
  // bracket.
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      // Skips the escaped character, so that \" does not end the string and brackets after it are
      // not counted by mistake.
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return i;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return std::string::npos;
}

// The library's document builder, keeping where the first error is instead of throwing:
// a number too large for a double is reported at its place like a syntax error.
class DocumentReader : public nlohmann::detail::json_sax_dom_parser<json> {
 public:
  // The false turns off the base class's throwing, so errors arrive in parse_error.
  explicit DocumentReader(json& root) : json_sax_dom_parser(root, false) {}
  // Returning false stops the parser, so these fields describe the first error. The position
  // counts bytes read, which puts the offending byte one before it.
  bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& ex) {
    failed = true;
    byte = position;
    lastToken = token;
    id = ex.id;
    what = ex.what();
    return false;
  }
  bool failed = false;
  size_t byte = 0;
  std::string lastToken;
  int id = 0;
  std::string what;
};

// A whole number in data: integers of either sign and numbers such as 3.0.
enum class Whole { Ok, NotWhole, TooLarge };
// Leaves `out` alone unless it returns Ok. 3 and 3.0 both give 3; 3.5 and anything that is no
// number give NotWhole.
Whole ReadWhole(const json& j, long long& out) {
  // Must come before the integer test, which is true for unsigned values too and would let one
  // above INT64_MAX wrap to a negative number.
  if (j.is_number_unsigned()) {
    uint64_t u = j.get<uint64_t>();
    if (u > static_cast<uint64_t>(INT64_MAX)) return Whole::TooLarge;
    out = static_cast<long long>(u);
    return Whole::Ok;
  }
  if (j.is_number_integer()) {
    out = j.get<int64_t>();
    return Whole::Ok;
  }
  if (j.is_number_float()) {
    double d = j.get<double>();
    if (std::floor(d) != d) return Whole::NotWhole;
    // 9e18 lies a little below 2^63, about 9.22e18, so the cast that follows is always in range.
    if (std::fabs(d) >= 9e18) return Whole::TooLarge;
    out = static_cast<long long>(d);
    return Whole::Ok;
  }
  return Whole::NotWhole;
}

// The ends of the float range stand for "no limit", as the unbounded Float above its bounded form
// passes them: 0 and FLT_MAX read "at least 0", while 0 and 5 read "from 0 to 5".
std::string BoundsText(double lo, double hi) {
  bool noLow = lo <= -FLT_MAX, noHigh = hi >= FLT_MAX;
  if (noLow && noHigh) return "any number";
  if (noHigh) return fmt::format("at least {}", lo);
  if (noLow) return fmt::format("at most {}", hi);
  return fmt::format("from {} to {}", lo, hi);
}

std::string LineCol(const std::string& text, size_t byte) {
  size_t line = 1, col = 1;
  for (size_t i = 0; i < byte && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
  return fmt::format("line {}, column {}", line, col);
}

class Loader;

// Reads one component's (or record's) fields from JSON.
class JsonReader final : public FieldVisitor {
 public:
  // The first level is the component or object itself and stays until the reader goes. The reader
  // keeps pointers into the document, which must outlive it.
  JsonReader(Loader& l, const json& j, std::string path) : L(l) { stack_.push_back({&j, std::move(path), {}, false, 0}); }
  // To be called after the fields have been described: it reports the keys that no field asked
  // for. `skipKey` names one that was read elsewhere, such as a component's "type".
  void Finish(const char* skipKey) { CheckUnknown(stack_.back(), skipKey); }

  void Bool(const char* name, bool& v) override {
    // The pattern of all the field methods: an absent key or a refused value leaves `v` as it was,
    // so a default or a value brought by a prefab remains.
    std::string p;
    if (const json* j = Take(name, p)) {
      if (j->is_boolean()) v = j->get<bool>();
      else Wrong(p, "true or false", *j);
    }
  }
  void Int(const char* name, int& v) override { BoundedInt(name, v, Bounds{INT32_MIN, INT32_MAX}); }
  void BoundedInt(const char* name, int& v, const Bounds& b) override {
    std::string p;
    const json* j = Take(name, p);
    if (!j) return;
    long long x = 0;
    // `x` counts only when the result is Ok; the tests below leave before using it otherwise. The
    // int range is tested ahead of the field's own bounds, so the final cast is exact.
    Whole w = ReadWhole(*j, x);
    if (w == Whole::NotWhole) return Wrong(p, "a whole number", *j);
    if (w == Whole::TooLarge || x < INT32_MIN || x > INT32_MAX)
      return Problem(p, fmt::format("whole number out of range: {} (whole numbers go from {} to {})", j->dump(),
                                    INT32_MIN, INT32_MAX));
    if (!b.Contains(static_cast<double>(x)))
      return Problem(p, fmt::format("{} is not allowed here: the value must be {}", x, BoundsText(b.min, b.max)));
    v = static_cast<int>(x);
  }
  void Float(const char* name, float& v) override { BoundedFloat(name, v, Bounds{-FLT_MAX, FLT_MAX}); }
  void BoundedFloat(const char* name, float& v, const Bounds& b) override {
    std::string p;
    const json* j = Take(name, p);
    if (!j) return;
    float f;
    if (!Number(*j, p, f)) return;
    // Compared after narrowing to float, so the bounds apply to the very value that is stored.
    if (!b.Contains(f))
      return Problem(p, fmt::format("{} is not allowed here: the value must be {}", f, BoundsText(b.min, b.max)));
    v = f;
  }
  void String(const char* name, std::string& v) override {
    std::string p;
    if (const json* j = Take(name, p)) {
      if (j->is_string()) v = j->get<std::string>();
      else Wrong(p, "a string", *j);
    }
  }
  void Vector2(const char* name, Vec2& v) override {
    float f[2];
    if (Numbers(name, f, 2, 2)) v = {f[0], f[1]};
  }
  void Vector3(const char* name, Vec3& v) override {
    float f[3];
    if (Numbers(name, f, 3, 3)) v = {f[0], f[1], f[2]};
  }
  void Rotation(const char* name, Quat& v) override {
    float f[3];
    // Data gives three Euler angles, while the object keeps the quaternion made from them.
    if (Numbers(name, f, 3, 3)) v = Quat::Euler(f[0], f[1], f[2]);
  }
  void Colour(const char* name, Color& v) override {
    // Alpha starts at 1, not at the field's present value: [1, 0, 0] written over a
    // half-transparent prefab colour makes it opaque.
    float f[4] = {1, 1, 1, 1};
    if (Numbers(name, f, 3, 4)) v = {f[0], f[1], f[2], f[3]};
  }
  // Takes a value by name or by number. With an EnumInfo a number must be one of the listed
  // values; without one any int will do and names are refused. A number written as 3.0 is not
  // accepted here, unlike in BoundedInt.
  void Enum(const char* name, int& v, const EnumInfo* info) override {
    std::string p;
    const json* j = Take(name, p);
    if (!j) return;
    if (j->is_number_integer() || j->is_number_unsigned()) {
      long long x = 0;
      bool fits = ReadWhole(*j, x) == Whole::Ok && x >= INT32_MIN && x <= INT32_MAX;
      if (info && (!fits || !info->NameOf(static_cast<int>(x))))
        Problem(p, fmt::format("{} is not one of the allowed values ({})", j->dump(), Allowed(info)));
      else if (!fits)
        Problem(p, fmt::format("whole number out of range: {}", j->dump()));
      else
        v = static_cast<int>(x);
      return;
    }
    if (j->is_string() && info) {
      std::string s = j->get<std::string>();
      for (int i = 0; i < info->count; ++i)
        if (s == info->names[i]) {
          v = info->values[i];
          return;
        }
      Problem(p, fmt::format("\"{}\" is not one of {}", s, Allowed(info)));
      return;
    }
    Wrong(p, info ? "a name or a whole number" : "a whole number", *j);
  }
  void Object(const char* name, ObjId& id) override;
  void ComponentRef(const char* name, Component*& ptr, ObjId& id, const ComponentType& type) override;

  // True means a level was pushed that EndRecord must pop; after false nothing was pushed and
  // EndRecord must not be called.
  bool BeginRecord(const char* name) override {
    std::string p;
    const json* j = Take(name, p);
    if (!j) return false;
    if (!j->is_object()) {
      Wrong(p, "an object", *j);
      return false;
    }
    stack_.push_back({j, p, {}, false, 0});
    return true;
  }
  void EndRecord() override {
    CheckUnknown(stack_.back(), nullptr);
    stack_.pop_back();
  }
  // On entry `count` is the capacity of a fixed-size list, on success the number of entries in the
  // data. A fixed list may be shorter than its capacity but not longer. As with records, only a
  // true result is paired with EndList.
  bool BeginList(const char* name, std::size_t& count, bool fixedSize) override {
    std::string p;
    const json* j = Take(name, p);
    if (!j) return false;
    if (!j->is_array()) {
      Wrong(p, "a list", *j);
      return false;
    }
    if (fixedSize && j->size() > count) {
      Problem(p, fmt::format("a list of at most {} entries, got {}", count, j->size()));
      return false;
    }
    count = j->size();
    stack_.push_back({j, p, {}, true, 0});
    return true;
  }
  // Chooses the entry that the next Take returns, so it has to be called before each entry is
  // read, with an index below the count BeginList gave.
  void Element(std::size_t index) override { stack_.back().index = index; }
  void EndList() override { stack_.pop_back(); }

 private:
  struct Level {
    const json* j;
    std::string path;
    std::vector<std::string> used;
    bool list;
    size_t index;
  };

  // Finds the value for the next field and its path for messages, such as "/components/0/color".
  // Inside a list the name is ignored and the current entry is returned. Inside an object the key
  // is marked as used even if its value is then refused, so one mistake is not reported a second
  // time as an unknown field.
  const json* Take(const char* name, std::string& path) {
    Level& top = stack_.back();
    if (top.list) {
      path = top.path + "/" + std::to_string(top.index);
      return &(*top.j)[top.index];
    }
    if (!name) return nullptr;
    auto it = top.j->find(name);
    if (it == top.j->end()) return nullptr;
    top.used.emplace_back(name);
    path = top.path + "/" + name;
    return &*it;
  }
  bool Numbers(const char* name, float* out, int minN, int maxN) {
    std::string p;
    const json* j = Take(name, p);
    if (!j) return false;
    // The length is checked before anything is written, so `out` needs room for maxN numbers. A
    // bad entry can leave `out` partly filled, which is why callers pass a local array and copy it
    // only on success.
    if (!j->is_array() || static_cast<int>(j->size()) < minN || static_cast<int>(j->size()) > maxN) {
      Wrong(p, minN == maxN ? fmt::format("a list of {} numbers", minN) : fmt::format("a list of {} to {} numbers", minN, maxN), *j);
      return false;
    }
    for (size_t i = 0; i < j->size(); ++i)
      if (!Number((*j)[i], p + "/" + std::to_string(i), out[i])) return false;
    return true;
  }
  // A number that fits a float (data holds single-precision values).
  bool Number(const json& j, const std::string& p, float& out) {
    if (!j.is_number()) {
      Wrong(p, "a number", j);
      return false;
    }
    double d = j.get<double>();
    // Written as a negation so that NaN is refused as well. The test is made on the double,
    // because narrowing a value beyond the float range is undefined.
    if (!(std::fabs(d) <= FLT_MAX)) {
      Problem(p, fmt::format("number out of range: {} (numbers go up to about 3.4e38 either way)", j.dump()));
      return false;
    }
    out = static_cast<float>(d);
    return true;
  }
  static std::string Allowed(const EnumInfo* info) {
    std::string s;
    for (int i = 0; i < info->count; ++i) s += (i ? ", " : "") + std::string(info->names[i]);
    return s;
  }
  void CheckUnknown(const Level& lv, const char* skipKey);
  void Wrong(const std::string& path, std::string_view want, const json& got) {
    Problem(path, fmt::format("expected {}, got {}", want, KindName(got)));
  }
  void Problem(const std::string& path, std::string msg);
  bool ResolveTarget(const json& j, const std::string& path, ObjectNode*& out);

  Loader& L;
  std::vector<Level> stack_;
};

// Loads one file: builds its objects as inactive templates, then fills their fields.
class Loader {
 public:
  // `templatePath` is the resource path when the file is a template (its root is made known to
  // the cache as soon as it exists, so fields of the templates it loads may refer to it).
  Loader(std::string file, std::vector<Problem>& problems, std::string templatePath = {})
      : file_(std::move(file)), problems_(problems), templatePath_(std::move(templatePath)) {}

  void Add(std::string location, std::string message) {
    problems_.push_back({file_, std::move(location), std::move(message)});
  }
  size_t ProblemCount() const { return problems_.size(); }

  bool Parse(const std::string& text, json& out) {
    // Comes before the parser because LoadPrefabs and Build call themselves for nested children:
    // the limit also bounds how deep those calls can go.
    if (size_t at = TooDeep(text, limits::kDeepestNesting); at != std::string::npos) {
      Add(LineCol(text, at), fmt::format("lists and objects nest more than {} deep here, the deepest a data file may nest",
                                         limits::kDeepestNesting));
      return false;
    }
    DocumentReader reader(out);
    bool ok = false;
    try {
      ok = json::sax_parse(text, &reader) && !reader.failed;
    } catch (const json::exception& e) {
      reader.failed = true;
      reader.what = e.what();
    }
    if (ok) return true;
    // Drops what was built up to the error, so the caller never sees half a document.
    out = json();
    std::string where = LineCol(text, reader.byte ? reader.byte - 1 : 0);
    if (reader.id == 406) {  // out_of_range: a number beyond a double
      Add(where, fmt::format("number out of range: {} (numbers go up to about 1.8e308 either way)", reader.lastToken));
    } else {
      // The library puts its own exception tag before the words "parse error"; the message is cut
      // to start at those words when they are found.
      size_t pos = reader.what.find("parse error");
      Add(where, "JSON syntax error: " + (pos == std::string::npos ? reader.what : reader.what.substr(pos)));
    }
    return false;
  }

  // Loads, before anything is built, the templates that objects of `j` start from, so that
  // building never waits on another file: the stack holds one file's objects at a time.
  void LoadPrefabs(const json& j) {
    if (!j.is_object()) return;
    if (auto it = j.find("prefab"); it != j.end() && it->is_string()) {
      std::string p = it->get<std::string>();
      // Invalid names and templates still loading are passed over without a word here. Build meets
      // the same name again and reports it with its place.
      if (ValidName(p) && !Loading(p)) {
        std::vector<Problem> later;  // reported when the object is built
        LoadTemplateAt(p, later);
      }
    }
    if (auto it = j.find("children"); it != j.end() && it->is_array())
      for (const json& c : *it) LoadPrefabs(c);
  }

  // Pass 1: objects, ids, components created with default values. `depth` counts the object
  // itself and its parents.
  ObjectNode* Build(const json& j, const std::string& path, ObjectNode* parent, int depth = 1) {
    if (!j.is_object()) {
      Add(path, fmt::format("expected an object, got {}", KindName(j)));
      return nullptr;
    }
    static const char* const kKeys[] = {"name", "id", "active", "layer", "tag", "position", "rotation",
                                        "scale", "components", "children", "prefab", "comment"};
    // An unknown key is noted and building goes on, as with the other mistakes below, so one load
    // can list many problems of a file.
    for (auto it = j.begin(); it != j.end(); ++it) {
      bool known = false;
      for (const char* k : kKeys) known = known || it.key() == k;
      if (!known) Add(path + "/" + it.key(), fmt::format("unknown object key \"{}\"", it.key()));
    }
    ObjectNode* n = nullptr;
    if (auto it = j.find("prefab"); it != j.end()) {
      if (!it->is_string()) {
        Add(path + "/prefab", fmt::format("expected a resource path, got {}", KindName(*it)));
      } else {
        SceneObject t = Template(it->get<std::string>(), path + "/prefab", true);
        // The object starts as a copy, so the values this file gives change the copy and not the
        // cached template.
        if (ObjectNode* tn = t.node()) n = internal::CopyHierarchy(tn, true);
      }
    }
    // Also reached when the prefab failed. The empty object lets the rest of the description be
    // checked, and the problem already noted makes the load fail in the end.
    if (!n) n = internal::NewNode("", true);
    // Noted straight away, so DestroyCreated can find the object however the load ends.
    created_.push_back(n);
    paths_.emplace(n, path);
    if (parent) {
      n->parent = parent;
      parent->children.push_back(n);
    }
    // Only a template's root has an empty path. Storing its id now lets LoadTemplate answer a
    // reference back to this template while its fields are still being filled.
    if (path.empty() && !templatePath_.empty()) {
      if (auto it = TheResources().cache.find(templatePath_); it != TheResources().cache.end()) it->second.root = n->id;
    }
    // What a prefab brings counts: its deepest child ends up that much deeper here.
    bool tooDeep = depth - 1 + Height(n) > limits::kDeepestHierarchy;
    // An object at depth 3 whose prefab is four levels tall reaches down to level 2 + 4 = 6, and
    // that is the number compared with the limit.
    if (tooDeep)
      Add(path, fmt::format("objects nest more than {} deep here (children inside children, counting those its prefab "
                            "brings), the deepest an object may nest",
                            limits::kDeepestHierarchy));
    // Like the field methods, keeps the present value when the key is absent or refused, so a
    // prefab's name and tag carry over.
    auto str = [&](const char* key, std::string& dst) {
      if (auto it = j.find(key); it != j.end()) {
        if (!it->is_string()) Add(path + "/" + key, fmt::format("expected a string, got {}", KindName(*it)));
        else if (!NameTooLong(*it, path + "/" + key)) dst = it->get<std::string>();
      }
    };
    str("name", n->name);
    str("tag", n->tag);
    if (auto it = j.find("id"); it != j.end()) {
      if (!it->is_string()) {
        Add(path + "/id", fmt::format("expected a string, got {}", KindName(*it)));
      } else if (!NameTooLong(*it, path + "/id")) {
        std::string id = it->get<std::string>();
        // On a duplicate the first object keeps the id. Ids inside a prefab's own file are not
        // entered here, so "#id" reaches only objects this file describes.
        if (!ids_.emplace(id, n).second) Add(path + "/id", fmt::format("the id \"{}\" is used twice in this file", id));
      }
    }
    if (auto it = j.find("active"); it != j.end()) {
      if (it->is_boolean()) n->activeSelf = it->get<bool>();
      else Add(path + "/active", fmt::format("expected true or false, got {}", KindName(*it)));
    }
    if (auto it = j.find("layer"); it != j.end()) {
      long long layer = -1;
      if (it->is_number_integer() && ReadWhole(*it, layer) == Whole::Ok && layer >= 0 && layer <= 31)
        n->layer = static_cast<int>(layer);
      else
        Add(path + "/layer", "expected a layer number from 0 to 31");
    }
    // Transform fields go through the same reader as component fields.
    {
      // Finish is not called on this reader: the object's keys were already compared with kKeys,
      // and it would report "name", "children" and the rest as unknown.
      JsonReader r(*this, j, path);
      Field(r, "position", n->localPosition);
      Field(r, "rotation", n->localRotation);
      Field(r, "scale", n->localScale);
    }
    if (auto it = j.find("components"); it != j.end()) {
      if (!it->is_array()) {
        Add(path + "/components", fmt::format("expected a list, got {}", KindName(*it)));
      } else {
        for (size_t i = 0; i < it->size(); ++i) BuildComponent((*it)[i], path + "/components/" + std::to_string(i), n);
      }
    }
    if (auto it = j.find("children"); it != j.end()) {
      if (!it->is_array()) {
        Add(path + "/children", fmt::format("expected a list, got {}", KindName(*it)));
      } else if (!tooDeep) {
        // Skipped for an object that is too deep, which ends the recursion at the limit.
        for (size_t i = 0; i < it->size(); ++i) Build((*it)[i], path + "/children/" + std::to_string(i), n, depth + 1);
      }
    }
    return n;
  }

  // Levels of objects from `n` down: 1 for an object without children.
  static int Height(const ObjectNode* n) {
    // Stays 0 without children, giving a height of 1.
    int h = 0;
    for (const ObjectNode* c : n->children) h = std::max(h, Height(c));
    return h + 1;
  }

  bool NameTooLong(const json& s, const std::string& where) {
    // Works on a reference to the stored string, so the value must already be known to be one; the
    // callers test that first.
    size_t len = s.get_ref<const std::string&>().size();
    if (len <= static_cast<size_t>(limits::kLongestName)) return false;
    Add(where, fmt::format("the name has {} characters; a name may have at most {}", len, limits::kLongestName));
    return true;
  }

  void BuildComponent(const json& j, const std::string& path, ObjectNode* n) {
    if (!j.is_object()) {
      Add(path, fmt::format("expected an object, got {}", KindName(j)));
      return;
    }
    auto t = j.find("type");
    if (t == j.end() || !t->is_string()) {
      Add(path, "a component needs a \"type\" naming its kind");
      return;
    }
    std::string type = t->get<std::string>();
    const ComponentType* ct = ComponentRegistry::Find(type);
    if (!ct || !ct->create) {
      Add(path + "/type", fmt::format("unknown component type \"{}\"", type));
      return;
    }
    // A component of a kind the copied template already has takes these values over its own.
    Component* c = nullptr;
    // Looks for exactly the same type. The values then go into the component the copy already has,
    // and fields not mentioned keep what the prefab gave them.
    for (auto& existing : n->components)
      if (&existing->Type() == ct) c = existing.get();
    if (!c) c = internal::AttachComponent(n, ct->create());
    // Keeps a pointer into the parsed document, which therefore has to stay alive and unchanged
    // until FillFields is done.
    pending_.push_back({c, &j, path});
  }

  // Pass 2: field values (every object and component of the file exists by now).
  void FillFields() {
    // Filling a field may load another template. That load has a Loader of its own, so this list
    // does not change during the loop.
    for (auto& p : pending_) {
      JsonReader r(*this, *p.j, p.path);
      p.c->DescribeFields(r);
      r.Finish("type");
    }
  }

  ObjectNode* Local(std::string_view id) const {
    auto it = ids_.find(id);
    return it == ids_.end() ? nullptr : it->second;
  }
  // The template at `resPath`, for the field or prefab at `where`; problems are added here.
  SceneObject Template(const std::string& resPath, const std::string& where, bool asPrefab = false);
  static bool Loading(std::string_view resPath) {
    auto it = TheResources().cache.find(resPath);
    return it != TheResources().cache.end() && it->second.loading;
  }
  static SceneObject LoadTemplateAt(std::string_view path, std::vector<Problem>& problems);

  // The registered load checks, over every object of these hierarchies.
  void RunChecks(const std::vector<ObjectNode*>& roots, bool scene);

  // Where an object of this file was described ("" for a template's root); an object that a
  // prefab brought along answers with the place of the nearest object this file described.
  std::string PathOf(ObjectNode* n) const {
    // Objects copied from a prefab have no path of their own, so the walk goes up to the nearest
    // ancestor that has one.
    for (; n; n = n->parent)
      if (auto it = paths_.find(n); it != paths_.end()) return it->second;
    return "";
  }

  void DestroyCreated() {
    // Objects with a parent hang under one of the roots in this list, so only the roots are
    // destroyed directly.
    for (ObjectNode* n : created_)
      if (!n->parent) internal::DestroyNode(n);
    created_.clear();
  }
  const std::vector<ObjectNode*>& Created() const { return created_; }
  const std::string& file() const { return file_; }

 private:
  struct PendingComponent {
    Component* c;
    const json* j;
    std::string path;
  };
  std::string file_;
  std::vector<Problem>& problems_;
  std::string templatePath_;
  std::map<std::string, ObjectNode*, std::less<>> ids_;
  std::map<const ObjectNode*, std::string> paths_;
  std::vector<PendingComponent> pending_;
  std::vector<ObjectNode*> created_;
};

void JsonReader::Problem(const std::string& path, std::string msg) { L.Add(path, std::move(msg)); }

// Turns the object and key a check names into a place in the file: the first child of a template's
// root with the key "position" becomes "/children/0/position". What it adds counts as a problem of
// the load and makes it fail.
class CheckReport final : public LoadCheckReport {
 public:
  explicit CheckReport(Loader& l) : L(l) {}
  void Add(SceneObject object, std::string_view key, std::string message) override {
    std::string at = L.PathOf(object.node());
    if (!key.empty()) at += "/" + std::string(key);
    L.Add(at, std::move(message));
  }

 private:
  Loader& L;
};

// Appends to `out`, each parent ahead of its children.
void AllObjects(ObjectNode* n, std::vector<SceneObject>& out) {
  out.emplace_back(n->id);
  for (ObjectNode* c : n->children) AllObjects(c, out);
}

// Every object within the farthest place of a level: beyond it the numbers of positions,
// distances and sizes run out (a sum of two far places is no number at all).
void CheckPlaces(const std::vector<SceneObject>& objects, LoadCheckReport& report) {
  for (const SceneObject& o : objects) {
    Vec3 p = o.position();
    // Asks for being within the limit instead of beyond it, so a NaN coordinate, for which every
    // comparison is false, is reported too.
    bool near = std::fabs(p.x) <= limits::kFarthestPlace && std::fabs(p.y) <= limits::kFarthestPlace &&
                std::fabs(p.z) <= limits::kFarthestPlace;
    if (!near)
      report.Add(o, "position",
                 fmt::format("the object is at ({}, {}, {}) in the world, farther than {} units from the centre, the "
                             "farthest place in a level",
                             p.x, p.y, p.z, limits::kFarthestPlace));
  }
}

void Loader::RunChecks(const std::vector<ObjectNode*>& roots, bool scene) {
  std::vector<SceneObject> all;
  for (ObjectNode* n : roots) AllObjects(n, all);
  CheckReport report(*this);
  // The list may already hold entries, so new problems are recognised by its growth.
  size_t before = problems_.size();
  CheckPlaces(all, report);
  // The other rules may count on finite places.
  if (problems_.size() > before) return;
  for (LoadCheck check : TheResources().loadChecks) check(all, scene, report);
}

void JsonReader::CheckUnknown(const Level& lv, const char* skipKey) {
  // Keys are compared with those Take marked as used. "comment" is allowed in every component and
  // record.
  if (!lv.j->is_object()) return;
  for (auto it = lv.j->begin(); it != lv.j->end(); ++it) {
    const std::string& k = it.key();
    if (skipKey && k == skipKey) continue;
    if (k == "comment") continue;
    bool used = false;
    for (auto& u : lv.used) used = used || u == k;
    if (!used) Problem(lv.path + "/" + k, fmt::format("unknown field \"{}\"", k));
  }
}

// Three forms: null clears the reference, "#id" means an object of this file, and other text is
// the path of a template, loaded now if need be. False means a problem was reported and the field
// should stay as it is; true with a null `out` happens only for null.
bool JsonReader::ResolveTarget(const json& j, const std::string& path, ObjectNode*& out) {
  out = nullptr;
  if (j.is_null()) return true;
  if (!j.is_string()) {
    Wrong(path, "a reference (\"#id\" or a resource path)", j);
    return false;
  }
  std::string s = j.get<std::string>();
  if (!s.empty() && s[0] == '#') {
    out = L.Local(std::string_view(s).substr(1));
    if (!out) Problem(path, fmt::format("no object with id \"{}\" in this file", s.substr(1)));
    return out != nullptr;
  }
  out = L.Template(s, path).node();
  return out != nullptr;
}

void JsonReader::Object(const char* name, ObjId& id) {
  std::string p;
  const json* j = Take(name, p);
  if (!j) return;
  ObjectNode* n;
  // Assigned only when the target was resolved, so a broken reference keeps the old id.
  if (ResolveTarget(*j, p, n)) id = n ? n->id : ObjId{};
}

void JsonReader::ComponentRef(const char* name, Component*& ptr, ObjId& id, const ComponentType& type) {
  std::string p;
  const json* j = Take(name, p);
  if (!j) return;
  ObjectNode* n;
  if (!ResolveTarget(*j, p, n)) return;
  // An explicit null clears both halves, so pointer and id never disagree.
  if (!n) {
    ptr = nullptr;
    id = {};
    return;
  }
  // The first component that fits is taken. The id stored beside the pointer is that of the object
  // holding it.
  for (auto& c : n->components)
    if (c->Type().IsA(type)) {
      ptr = c.get();
      id = n->id;
      return;
    }
  Problem(p, fmt::format("\"{}\" has no {} component", j->get<std::string>(), type.name));
}

// Only joins text. The code that goes on to read a file checks the name with NameProblem first.
std::string ResourceFile(std::string_view path) { return TheResources().root + "/Resources/" + std::string(path) + ".json"; }
std::string SceneFile(std::string_view name) { return TheResources().root + "/scenes/" + std::string(name) + ".json"; }

// Shows who waits for whom, outermost first: with a and b loading, asking for a again gives "a ->
// b -> a".
std::string ChainText(std::string_view next) {
  std::string s;
  for (const std::string& c : TheResources().chain) s += c + " -> ";
  return s + std::string(next);
}

// Reads a template file into the cache, or fails with its problems.
SceneObject ReadTemplate(std::string_view path, std::vector<Problem>& problems) {
  ResState& r = TheResources();
  std::string file = ResourceFile(path);
  std::string text, why;
  // A provided text takes precedence over a file of the same name, and the disk is not touched for
  // it.
  if (auto p = r.provided.find(path); p != r.provided.end()) {
    text = p->second;
  } else if (!ReadAssetFile(file, text, &why)) {
    problems.push_back({file, "", why});
    return {};
  }
  Loader L(file, problems, std::string(path));
  size_t before = problems.size();
  json j;
  if (!L.Parse(text, j)) return {};
  // Entered only once the text has parsed, so a syntax error leaves nothing in the cache to undo.
  // From here on other loads can see that this template is under way.
  auto& entry = r.cache[std::string(path)];
  entry.root = {};
  entry.loading = true;
  // Pushed before any nested load starts, since the length test and the chain shown in messages
  // rely on it. The pop below matches it on success and failure alike.
  r.chain.emplace_back(path);
  L.LoadPrefabs(j);
  // The root exists before its fields are read, so a template may refer to itself.
  ObjectNode* root = L.Build(j, "", nullptr);
  if (root) L.FillFields();
  // The checks see only templates whose objects and fields were all read without a problem.
  if (root && problems.size() == before) L.RunChecks({root}, false);
  r.chain.pop_back();
  // A template with any problem is dropped entirely: its objects are destroyed and its entry goes,
  // so the cache does not offer it as finished.
  if (!root || problems.size() > before) {
    L.DestroyCreated();
    r.cache.erase(std::string(path));
    return {};
  }
  r.cache[std::string(path)].loading = false;
  return SceneObject(root->id);
}

// Loads a template file into the cache. Problems are appended to `problems`.
SceneObject LoadTemplate(std::string_view path, std::vector<Problem>& problems) {
  ResState& r = TheResources();
  if (auto it = r.cache.find(path); it != r.cache.end()) {
    // A template still loading answers with its root (a field may refer to the template it
    // belongs to); before its root exists, it needs itself to load.
    if (ResolveNode(it->second.root)) return SceneObject(it->second.root);
    // The entry exists but its root does not yet, which happens while LoadPrefabs runs: a starts
    // from b and b from a.
    if (it->second.loading) {
      problems.push_back({ResourceFile(path), "", fmt::format("the templates need one another to load: {}", ChainText(path))});
      return {};
    }
    // The template was finished once but its object is gone, so the entry is forgotten and the
    // text read again.
    r.cache.erase(it);
  }
  if (std::string why = NameProblem(path); !why.empty()) {
    problems.push_back({std::string(path), "", "not a valid resource path: " + why});
    return {};
  }
  // Repeats the earlier problems without reading the file, so each place that asks gets the full
  // reason.
  if (auto f = r.failedMeanwhile.find(path); f != r.failedMeanwhile.end()) {
    problems.insert(problems.end(), f->second.begin(), f->second.end());
    return {};
  }
  // Tested before this template joins the chain, so the chain never holds more than the limit.
  if (r.chain.size() >= static_cast<size_t>(limits::kLongestTemplateChain)) {
    problems.push_back({ResourceFile(path), "",
                        fmt::format("templates need one another more than {} deep to load, the longest chain a "
                                    "template may start: {}",
                                    limits::kLongestTemplateChain, ChainText(path))});
    return {};
  }
  // Must live until the failure below has been stored. If this is the outermost load, its end
  // clears the record again.
  LoadRun run;
  // A list of its own keeps the caller's earlier problems out of what is remembered for this
  // template.
  std::vector<Problem> own;
  SceneObject t = ReadTemplate(path, own);
  if (!t) r.failedMeanwhile[std::string(path)] = own;
  problems.insert(problems.end(), own.begin(), own.end());
  return t;
}

SceneObject Loader::LoadTemplateAt(std::string_view path, std::vector<Problem>& problems) {
  return LoadTemplate(path, problems);
}

SceneObject Loader::Template(const std::string& resPath, const std::string& where, bool asPrefab) {
  if (std::string why = NameProblem(resPath); !why.empty()) {
    Add(where, fmt::format("{} is not a valid resource path: {}", Quoted(resPath), why));
    return {};
  }
  // A template still loading is only partly there: nothing can start from a copy of it.
  if (asPrefab && Loading(resPath)) {
    // This stricter rule holds for prefabs only; a field may point at a template that is still
    // loading, because it needs no more than the root's id.
    Add(where, fmt::format("\"{}\" cannot be a prefab here: the templates would start from themselves ({})", resPath,
                           ChainText(resPath)));
    return {};
  }
  std::vector<Problem> inner;
  SceneObject t = LoadTemplate(resPath, inner);
  if (!t) {
    // Matches only when the template's own file is absent, since a missing template further in is
    // worded differently. It then becomes one message at the place that asked; other failures are
    // listed after it.
    if (inner.size() == 1 && inner[0].message == kNotFound) {
      Add(where, fmt::format("missing template {} (no file {})", Quoted(resPath), ResourceFile(resPath)));
    } else {
      Add(where, fmt::format("template {} could not be loaded", Quoted(resPath)));
      for (auto& p : inner) problems_.push_back(p);
    }
  }
  return t;
}

void Report(const std::vector<Problem>& problems) {
  for (auto& p : problems) Log::Error(p.ToString());
}


// Builds a scene from text without touching the current scene. Returns the new roots.
bool BuildScene(const std::string& file, const std::string& text, std::vector<ObjectNode*>& roots,
                std::vector<Problem>& problems, Loader*& loaderOut, std::unique_ptr<Loader>& holder) {
  LoadRun run;
  // The Loader is handed to the caller because it knows the objects to destroy if the scene is
  // refused. It holds a reference to `problems`, so that list has to outlive it.
  holder = std::make_unique<Loader>(file, problems);
  Loader& L = *holder;
  loaderOut = holder.get();
  json j;
  if (!L.Parse(text, j)) return false;
  if (!j.is_object() || !j.contains("objects") || !j["objects"].is_array()) {
    L.Add("", "a scene file holds an object with an \"objects\" list");
    return false;
  }
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "objects" && it.key() != "comment") L.Add("/" + it.key(), fmt::format("unknown scene key \"{}\"", it.key()));
  const json& objs = j["objects"];
  // Done for all objects before the first is built, so the building below finds the prefabs cached
  // or their failures remembered.
  for (const json& o : objs) L.LoadPrefabs(o);
  for (size_t i = 0; i < objs.size(); ++i)
    if (ObjectNode* n = L.Build(objs[i], "/objects/" + std::to_string(i), nullptr)) roots.push_back(n);
  L.FillFields();
  // Expects to be called with an empty list: an earlier entry would skip the checks and make the
  // result false.
  if (problems.empty()) L.RunChecks(roots, true);
  return problems.empty();
}

// Build makes every object as an asset. The mark is taken off the whole hierarchy before
// activation, once the scene is accepted.
void MarkScene(ObjectNode* n) {
  n->isAsset = false;
  for (ObjectNode* c : n->children) MarkScene(c);
}

bool LoadSceneText(std::string_view name, const std::string& file, const std::string& text) {
  ResState& r = TheResources();
  std::vector<Problem> problems;
  std::vector<ObjectNode*> roots;
  Loader* L = nullptr;
  std::unique_ptr<Loader> holder;
  // The new scene is complete before the old one is touched, so a faulty file leaves the running
  // scene and its name as they were.
  if (!BuildScene(file, text, roots, problems, L, holder)) {
    if (L) L->DestroyCreated();
    r.lastProblems = problems;
    Report(problems);
    return false;
  }
  internal::DestroySceneObjects();
  r.activeScene = std::string(name);
  for (ObjectNode* n : roots) MarkScene(n);
  // Creation steps for the whole scene first, then activation, in file order.
  internal::ActivateAll(roots);
  return true;
}

}  // namespace

bool Resources::ReadTextFile(const std::string& path, std::string& out, std::string* why) {
  return ReadFile(path, out, why);
}
// Always returns true, so a static variable can be initialised with the call and register a check
// at start-up. Checks run in the order they were added, and the same one added twice runs twice.
bool Resources::AddLoadCheck(LoadCheck check) {
  TheResources().loadChecks.push_back(check);
  return true;
}

// Affects the files read from now on; templates already cached stay.
void Resources::SetAssetRoot(std::string dir) { TheResources().root = std::move(dir); }
const std::string& Resources::AssetRoot() { return TheResources().root; }

namespace {
// Logs every problem each time but adds it to the lasting list only once, compared by file, place
// and text, so a template asked for again and again does not make the list grow.
void NoteFailedLoad(const std::vector<Problem>& problems) {
  ResState& r = TheResources();
  r.lastProblems = problems;
  Report(problems);
  for (const Problem& p : problems) {
    bool known = false;
    for (const Problem& q : r.failedLoads)
      known = known || (q.file == p.file && q.location == p.location && q.message == p.message);
    if (!known) r.failedLoads.push_back(p);
  }
}
}  // namespace

SceneObject Resources::Load(std::string_view path) {
  std::vector<Problem> problems;
  SceneObject t = LoadTemplate(path, problems);
  if (!t) NoteFailedLoad(problems);
  return t;
}

SceneObject Resources::TryLoad(std::string_view path) {
  std::vector<Problem> problems;
  SceneObject t = LoadTemplate(path, problems);
  // Only the absence of the template's own file is passed over in silence. A file that exists but
  // is broken, or needs a missing template, is noted just as in Load.
  bool missing = problems.size() == 1 && problems[0].message == kNotFound && !TheResources().provided.contains(path);
  if (!t && !missing) NoteFailedLoad(problems);
  return t;
}

const std::vector<Problem>& Resources::FailedLoads() { return TheResources().failedLoads; }
void Resources::ClearFailedLoads() { TheResources().failedLoads.clear(); }

void Resources::Provide(std::string_view path, std::string text) {
  ResState& r = TheResources();
  r.provided[std::string(path)] = std::move(text);
  // The cached version has to go, or the next load would still answer with the old content.
  if (auto it = r.cache.find(path); it != r.cache.end()) {
    internal::DestroyNode(ResolveNode(it->second.root));
    r.cache.erase(it);
  }
}

void Resources::ProvideScene(std::string_view name, std::string text) { TheResources().providedScenes[std::string(name)] = std::move(text); }

// Forgets templates, provided texts and failed loads. The asset folder, the load checks, the
// active scene's name and the last problems are kept.
void Resources::Clear() {
  ResState& r = TheResources();
  for (auto& [k, e] : r.cache) internal::DestroyNode(ResolveNode(e.root));
  r.cache.clear();
  r.provided.clear();
  r.providedScenes.clear();
  r.failedLoads.clear();
  Engine::CollectDestroyed();
}

const std::vector<Problem>& Resources::LastProblems() { return TheResources().lastProblems; }

std::vector<Problem> Resources::Check(const std::string& pathOrName) {
  std::vector<Problem> problems;
  std::string text, file = pathOrName, why = kNotFound;
  bool found = ReadFile(pathOrName, text, &why);
  // Falls back to level and resource names only when nothing is at the path itself. A path that
  // exists but is refused, a folder for instance, keeps its own reason.
  if (!found && why == kNotFound && ValidName(pathOrName)) {
    // The scene is tried first, so a name used by both a scene and a template means the scene.
    for (const std::string& f : {SceneFile(pathOrName), ResourceFile(pathOrName)}) {
      std::string whyHere;
      if (ReadAssetFile(f, text, &whyHere)) {
        file = f;
        found = true;
        break;
      }
      // A candidate that is there but cannot be used ends the search, so its reason is reported
      // instead of "not found".
      if (whyHere != kNotFound) {
        file = f;
        why = whyHere;
        break;
      }
    }
  }
  if (!found) {
    std::string bad = NameProblem(pathOrName);
    if (why == kNotFound && !bad.empty() && pathOrName.find('/') == std::string::npos)
      why = "no such file, and not a level or resource name: " + bad;
    problems.push_back({file, "", why});
    return problems;
  }
  LoadRun run;
  bool isScene = false;
  // Text that nests too deep is not probed; it takes the template branch, where Parse reports the
  // depth with its place.
  if (TooDeep(text, limits::kDeepestNesting) == std::string::npos) {
    // The false asks for no exceptions: broken text gives a value that is no object, and the
    // template branch then parses it again and reports the error.
    json probe = json::parse(text, nullptr, false);
    isScene = probe.is_object() && probe.contains("objects");
  }
  if (isScene) {
    std::vector<ObjectNode*> roots;
    Loader* L = nullptr;
    std::unique_ptr<Loader> holder;
    BuildScene(file, text, roots, problems, L, holder);
    // Destroyed on success too, since a check only wants the problems. The current scene is not
    // replaced.
    if (L) L->DestroyCreated();
  } else {
    // No template path is given, so this file gets no cache entry of its own, while the templates
    // it uses are cached as usual.
    Loader L(file, problems);
    json j;
    if (L.Parse(text, j)) {
      L.LoadPrefabs(j);
      ObjectNode* root = L.Build(j, "", nullptr);
      L.FillFields();
      if (root && problems.empty()) L.RunChecks({root}, false);
    }
    L.DestroyCreated();
  }
  Engine::CollectDestroyed();
  return problems;
}

// During a frame the request is only noted, so objects are not destroyed while they are being
// updated. True then means accepted, not loaded; a failure shows up in LastProblems after the
// frame.
bool SceneManager::LoadScene(std::string_view name) {
  ResState& r = TheResources();
  if (Engine::InFrame()) {
    r.pending = true;
    r.pendingScene = std::string(name);
    return true;
  }
  return LoadSceneNow(name);
}

bool SceneManager::LoadSceneNow(std::string_view name) {
  ResState& r = TheResources();
  std::string text, file;
  // A provided scene is looked up before the name is checked, so its name need not be a valid file
  // name.
  if (auto p = r.providedScenes.find(name); p != r.providedScenes.end()) {
    text = p->second;
    file = std::string(name);
  } else {
    if (std::string why = NameProblem(name); !why.empty()) {
      // A name refused for its length is cut before it goes into the message.
      std::string shown = name.empty() ? std::string("(no scene name)") : std::string(name).substr(0, limits::kLongestName);
      r.lastProblems = {{shown, "", "not a valid scene name: " + why}};
      Report(r.lastProblems);
      return false;
    }
    file = SceneFile(name);
    std::string why;
    if (!ReadAssetFile(file, text, &why)) {
      std::string msg = why == kNotFound ? fmt::format("scene \"{}\" not found", name) : why;
      r.lastProblems = {{file, "", msg}};
      Report(r.lastProblems);
      return false;
    }
  }
  return LoadSceneText(name, file, text);
}

// The name doubles as the file shown in problems, as no file is involved.
bool SceneManager::LoadSceneFromString(std::string_view name, std::string_view text) {
  return LoadSceneText(name, std::string(name), std::string(text));
}

const std::string& SceneManager::ActiveSceneName() { return TheResources().activeScene; }
bool SceneManager::HasPendingLoad() { return TheResources().pending; }

void SceneManager::RunPendingLoad() {
  ResState& r = TheResources();
  if (!r.pending) return;
  // Cleared before loading, so a request made while the new scene starts up is kept and not wiped
  // out afterwards.
  r.pending = false;
  // Copied because such a request may overwrite the stored name while the load is still using it.
  std::string name = r.pendingScene;
  LoadSceneNow(name);
}

namespace {
// The variable exists for its initialiser, which installs the end-of-frame hook at start-up.
// Without the hook a scene requested during a frame would stay pending.
[[maybe_unused]] const bool g_hooked = [] {
  Engine::SetEndOfFrameHook([] { SceneManager::RunPendingLoad(); });
  return true;
}();
}  // namespace

}  // namespace plat
